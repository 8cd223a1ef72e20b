// Velmora_SD00: SD animation "SD00" (layout rows 3-11): 9 shakes (1); 10 and 11 alternate every 500 ms (2); 8 shakes
// (3).
//
// Frame thread only.
#pragma once

#include "adv/SDBase.h"

namespace velmora {

class Velmora_SD00 : public Velmora_SDBase {
 public:
  explicit Velmora_SD00(CFrameLayer* parent);

  int OnAction(int number) override;
  int OnPhase(CLayerPhase& phase) override;

 private:
  int toggle_ = 0;
};

}  // namespace velmora
