// Velmora_SD02: SD animation "SD02" (layout rows 23-33): 24-27 come in (0); 28 and 33 shake (1, 2); 29 drops in (3);
// 30-32 appear a second apart (4).
//
// Frame thread only.
#pragma once

#include "adv/SDBase.h"

namespace velmora {

class Velmora_SD02 : public Velmora_SDBase {
 public:
  explicit Velmora_SD02(CFrameLayer* parent);

  int OnAction(int number) override;
  int OnPhase(CLayerPhase& phase) override;
};

}  // namespace velmora
