// Velmora_SD06: SD animation "SD06" (layout rows 56-64): 57-60 slide in one after another, then 61-64 pulse (0).
//
// Frame thread only.
#pragma once

#include "adv/SDBase.h"

namespace velmora {

class Velmora_SD06 : public Velmora_SDBase {
 public:
  explicit Velmora_SD06(CFrameLayer* parent);

  int OnAction(int number) override;
  int OnPhase(CLayerPhase& phase) override;
};

}  // namespace velmora
