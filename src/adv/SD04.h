// Velmora_SD04: SD animation "SD04" (layout rows 42-51): 46/47, 48/49, 50/51 appear in turn (1-3); 43 and 45 shake
// together (4).
//
// Frame thread only.
#pragma once

#include "adv/SDBase.h"

namespace velmora {

class Velmora_SD04 : public Velmora_SDBase {
 public:
  explicit Velmora_SD04(CFrameLayer* parent);

  int OnAction(int number) override;
  int OnPhase(CLayerPhase& phase) override;
};

}  // namespace velmora
