// CBoundingLayer: the outline marker of the developer tools. Message 0x100
// with a2 = a layer makes it track that layer; while a layer is tracked its
// absolute rectangle is drawn as a white wireframe. Nothing in the game sets
// a tracked layer.
//
// Frame thread only. The tracked layer is not owned; when it is destroyed the
// layer manager makes the bounding layer forget it (Untrack).
#pragma once

#include "layer/ScreenLayer.h"

namespace velmora {

inline constexpr int kMsgTrackLayer = 0x100;

class CBoundingLayer : public CScreenLayer {
 public:
  CBoundingLayer(CFrameLayer* parent, int id = 998);

  int OnMessage(int code, LayerParam a1, LayerParam a2) override;
  void Draw(const DrawContext& context) override;

  CFrameLayer* GetTrackedLayer() const { return tracked_; }
  // Stops tracking `layer` (it is being destroyed).
  void Untrack(const CFrameLayer* layer) {
    if (tracked_ == layer) tracked_ = nullptr;
  }

 private:
  CFrameLayer* tracked_ = nullptr;
};

}  // namespace velmora
