#include "adv/AdvStageLayer.h"

#include <cstring>

#include "platform/ByteOrder.h"

namespace velmora {

// The managers stand as plain layers of their ids until their classes come.
CAdvStageLayer::CAdvStageLayer(CFrameLayer* parent, int id, const char* name) : CRenderTargetLayer(parent, id) {
  SetName(name);
  SetEnable(true);
  backGroundManager_ = new CFrameLayer(this, kIdBackGroundManager);
  charaManager_ = new CFrameLayer(this, kIdCharaManager);
  outsideLayer_ = new CFrameLayer(this, kIdOutsideLayer);
  effectLayer_ = new CFrameLayer(this, kIdEffectLayer);
}

CAdvStageLayer::~CAdvStageLayer() = default;

int CAdvStageLayer::OnMessage(int code, LayerParam a1, LayerParam a2) {
  if (code == kMsgResetView || code == kMsgZoomTo || code == kMsgPanTo)
    return CRenderTargetLayer::OnMessage(code, a1, a2);
  return 0;
}

int CAdvStageLayer::OnCommand(int code, LayerParam a1, LayerParam a2) {
  CFrameLayer* parent = GetParent();
  return parent ? parent->SendCommand(code, a1, a2) : 0;
}

bool CAdvStageLayer::IsBusy() const { return false; }

bool CAdvStageLayer::LoadStageMask(const char* path) { return SetMask(path); }

void CAdvStageLayer::ReleasePreload() {}

void CAdvStageLayer::WriteBlock(std::vector<uint8_t>& out) const {
  for (float value : {cameraX_, cameraY_, cameraZoom_}) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    platform::PutField(out, bits, 4);
  }
  out.push_back(IsVisible() ? 1 : 0);
}

bool CAdvStageLayer::ReadBlock(std::span<const uint8_t> data, size_t& pos, bool apply) {
  if (pos > data.size() || data.size() - pos < 13) return false;
  float camera[3];
  for (int i = 0; i < 3; ++i) {
    uint32_t bits = platform::LoadLe32(data.data() + pos + 4 * i);
    std::memcpy(&camera[i], &bits, sizeof bits);
  }
  bool visible = data[pos + 12] != 0;
  pos += 13;
  if (apply) {
    cameraX_ = camera[0];
    cameraY_ = camera[1];
    cameraZoom_ = camera[2];
    SetVisible(visible);
    if (visible) SetOpacity(255);
  }
  return true;
}

}  // namespace velmora
