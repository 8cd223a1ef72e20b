// Velmora_SD01: SD animation "SD01" (layout rows 12-22): cross-fades 16 to 15 (1) and 15, 17 to 14, 18 (2); 19-22 pulse
// with periods drawn anew (3).
//
// Frame thread only.
#pragma once

#include "adv/SDBase.h"

namespace velmora {

class Velmora_SD01 : public Velmora_SDBase {
 public:
  explicit Velmora_SD01(CFrameLayer* parent);

  int OnAction(int number) override;
  int OnPhase(CLayerPhase& phase) override;

 private:
  int periods_[4] = {1000, 1000, 1000, 1000};
};

}  // namespace velmora
