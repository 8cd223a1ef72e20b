// Velmora_SD13: SD animation "SD13" (layout rows 100-104): 101 and 102 slide in (0); 103 and 104 alternate every 500 ms
// (1).
//
// Frame thread only.
#pragma once

#include "adv/SDBase.h"

namespace velmora {

class Velmora_SD13 : public Velmora_SDBase {
 public:
  explicit Velmora_SD13(CFrameLayer* parent);

  int OnAction(int number) override;
  int OnPhase(CLayerPhase& phase) override;
};

}  // namespace velmora
