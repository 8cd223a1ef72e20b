// CAdvEffectLayer: the effect layer of a story stage (its child 4). It draws
// nothing and has no children; it answers ADVMSG_HURRY with 1 and every
// other message with 0.
//
// Frame thread only.
#pragma once

#include "layer/FrameLayer.h"

namespace velmora {

class CAdvEffectLayer : public CFrameLayer {
 public:
  CAdvEffectLayer(CFrameLayer* parent, int id);

  int OnMessage(int code, LayerParam a1, LayerParam a2) override;
};

}  // namespace velmora
