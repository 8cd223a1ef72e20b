// Velmora_SD12: SD animation "SD12" (layout rows 94-99): 98 blinks (1); 99 appears shaking (2).
//
// Frame thread only.
#pragma once

#include "adv/SDBase.h"

namespace velmora {

class Velmora_SD12 : public Velmora_SDBase {
 public:
  explicit Velmora_SD12(CFrameLayer* parent);

  int OnAction(int number) override;
  int OnPhase(CLayerPhase& phase) override;
};

}  // namespace velmora
