// Velmora_SD11: SD animation "SD11" (layout rows 84-93): 85 and 86 rise in (0); 91 fades in (1); 86 gives way to 87
// while 92 and 93 sway (2); 88-90 rise and fade in turn (3).
//
// Frame thread only.
#pragma once

#include "adv/SDBase.h"

namespace velmora {

class Velmora_SD11 : public Velmora_SDBase {
 public:
  explicit Velmora_SD11(CFrameLayer* parent);

  int OnAction(int number) override;
  int OnPhase(CLayerPhase& phase) override;
};

}  // namespace velmora
