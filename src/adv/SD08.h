// Velmora_SD08: SD animation "SD08" (layout rows 67-70): 68 and 69 slide in 250 ms apart (0); 69 and 70 shake together
// while 70 fades out (1).
//
// Frame thread only.
#pragma once

#include "adv/SDBase.h"

namespace velmora {

class Velmora_SD08 : public Velmora_SDBase {
 public:
  explicit Velmora_SD08(CFrameLayer* parent);

  int OnAction(int number) override;
  int OnPhase(CLayerPhase& phase) override;
};

}  // namespace velmora
