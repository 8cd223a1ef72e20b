/*
 * Constructs a visible, named effect layer whose OnMessage ignores both parameters and returns 1
 * only for ADVMSG_HURRY.
 */
#include "adv/AdvEffectLayer.h"

#include "scenario/AdvMessage.h"

namespace velmora {

CAdvEffectLayer::CAdvEffectLayer(CFrameLayer* parent, int id) : CFrameLayer(parent, id) {
  SetName("CAdvEffectLayer");
  SetVisible(true);
}

int CAdvEffectLayer::OnMessage(int code, LayerParam, LayerParam) { return code == ADVMSG_HURRY ? 1 : 0; }

}  // namespace velmora
