// Velmora_SD05: SD animation "SD05" (layout rows 52-55): 52 and 54 shake, then 55 blinks (1).
//
// Frame thread only.
#pragma once

#include "adv/SDBase.h"

namespace velmora {

class Velmora_SD05 : public Velmora_SDBase {
 public:
  explicit Velmora_SD05(CFrameLayer* parent);

  int OnAction(int number) override;
  int OnPhase(CLayerPhase& phase) override;
};

}  // namespace velmora
