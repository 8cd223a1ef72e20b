// Velmora_SD10: SD animation "SD10" (layout rows 76-83): 77 and 78 rise in (0); 78 and 79 shake while 81 and 82 fly out
// blinking (1); 80 slides in and 83 grows (2).
//
// Frame thread only.
#pragma once

#include "adv/SDBase.h"

namespace velmora {

class Velmora_SD10 : public Velmora_SDBase {
 public:
  explicit Velmora_SD10(CFrameLayer* parent);

  int OnAction(int number) override;
  int OnPhase(CLayerPhase& phase) override;
};

}  // namespace velmora
