// CAdvStageLayer: one of the story screen's two stages, a render-target
// layer that draws the background manager (child 0), the character manager
// (child 2), the outside layer (child 3: flashes, chips, the end mark) and
// the effect layer (child 4), with a camera and a mask over the whole stage.
//
// The story screen sends stage commands to the active stage; what the stage
// does not handle itself goes up to the story screen.
//
// Frame thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "layer/RenderTargetLayer.h"

namespace velmora {

class CAdvStageLayer : public CRenderTargetLayer {
 public:
  static constexpr int kIdBackGroundManager = 0;
  static constexpr int kIdCharaManager = 2;
  static constexpr int kIdOutsideLayer = 3;
  static constexpr int kIdEffectLayer = 4;

  CAdvStageLayer(CFrameLayer* parent, int id, const char* name);
  ~CAdvStageLayer() override;

  int OnMessage(int code, LayerParam a1, LayerParam a2) override;
  int OnCommand(int code, LayerParam a1, LayerParam a2) override;

  CFrameLayer* GetBackGroundManager() const { return backGroundManager_; }
  CFrameLayer* GetCharaManager() const { return charaManager_; }
  CFrameLayer* GetOutsideLayer() const { return outsideLayer_; }
  CFrameLayer* GetEffectLayer() const { return effectLayer_; }
  // The layer that receives the emotion messages.
  CFrameLayer* GetEmotionOwner() const { return charaManager_; }

  // A transition, fade, camera move, mask scale or chip animation runs.
  bool IsBusy() const;

  // The mask of a stage fade: loaded from a game path (empty clears it);
  // false when the picture cannot be loaded (no mask then).
  bool LoadStageMask(const char* path);
  // Whether the stage's opacity fades through its mask.
  void SetMaskFade(bool on) { maskFade_ = on; }
  bool IsMaskFade() const { return maskFade_; }

  // Drops the picture kept by the last preload.
  void ReleasePreload();

  // The stage's part of a save (little-endian). ReadBlock reads a block
  // written by WriteBlock from `data` at `pos`; with `apply` false it only
  // checks the block. A block cut short or damaged changes nothing and
  // returns false; on success `pos` moves past it.
  void WriteBlock(std::vector<uint8_t>& out) const;
  bool ReadBlock(std::span<const uint8_t> data, size_t& pos, bool apply);

 private:
  CFrameLayer* backGroundManager_ = nullptr;
  CFrameLayer* charaManager_ = nullptr;
  CFrameLayer* outsideLayer_ = nullptr;
  CFrameLayer* effectLayer_ = nullptr;
  bool maskFade_ = false;
  float cameraX_ = 512.0f;
  float cameraY_ = 288.0f;
  float cameraZoom_ = 800.0f;
};

}  // namespace velmora
