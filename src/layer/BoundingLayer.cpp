/*
 * Keeps the layer given by message 0x100 and, while one is set, draws its absolute rectangle as a
 * white wireframe.
 */
#include "layer/BoundingLayer.h"

#include "layer/LayerGraphics.h"

namespace velmora {

CBoundingLayer::CBoundingLayer(CFrameLayer* parent, int id) : CScreenLayer(parent, id) { SetName("CBoundingLayer"); }

int CBoundingLayer::OnMessage(int code, LayerParam, LayerParam a2) {
  // Any other code returns 0 untouched.
  if (code != kMsgTrackLayer) return 0;
  tracked_ = reinterpret_cast<CFrameLayer*>(a2);
  return 1;
}

void CBoundingLayer::Draw(const DrawContext&) {
  if (!tracked_) return;
  LayerRect r;
  tracked_->GetAbsRect(r);
  layergfx::DrawWireRect(r, 0xFFFFFFFFu);
}

}  // namespace velmora
