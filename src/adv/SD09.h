// Velmora_SD09: SD animation "SD09" (layout rows 71-75): 75 and 72 slide in (0, 1); 73 replaces 72 (2), with 74, both
// shaking (3).
//
// Frame thread only.
#pragma once

#include "adv/SDBase.h"

namespace velmora {

class Velmora_SD09 : public Velmora_SDBase {
 public:
  explicit Velmora_SD09(CFrameLayer* parent);

  int OnAction(int number) override;
  int OnPhase(CLayerPhase& phase) override;
};

}  // namespace velmora
