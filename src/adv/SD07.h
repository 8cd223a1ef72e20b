// Velmora_SD07: SD animation "SD07" (layout rows 65-66): 66 drops 50 pixels into place and fades in (1).
//
// Frame thread only.
#pragma once

#include "adv/SDBase.h"

namespace velmora {

class Velmora_SD07 : public Velmora_SDBase {
 public:
  explicit Velmora_SD07(CFrameLayer* parent);

  int OnAction(int number) override;
  int OnPhase(CLayerPhase& phase) override;
};

}  // namespace velmora
