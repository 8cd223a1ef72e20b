// Velmora_SD14: SD animation "SD14" (layout rows 105-110): 109 flickers at 1.5 times its size, then 110 rises in (0);
// 106-108 slide in (1).
//
// Frame thread only.
#pragma once

#include "adv/SDBase.h"

namespace velmora {

class Velmora_SD14 : public Velmora_SDBase {
 public:
  explicit Velmora_SD14(CFrameLayer* parent);

  int OnAction(int number) override;
  int OnPhase(CLayerPhase& phase) override;
};

}  // namespace velmora
