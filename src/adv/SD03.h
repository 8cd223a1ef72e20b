// Velmora_SD03: SD animation "SD03" (layout rows 34-41): 40 is revealed from its left edge, then 39 pulses (1); 41
// slides in from the left (2).
//
// Frame thread only.
#pragma once

#include "adv/SDBase.h"

namespace velmora {

class Velmora_SD03 : public Velmora_SDBase {
 public:
  explicit Velmora_SD03(CFrameLayer* parent);

  int OnAction(int number) override;
  int OnPhase(CLayerPhase& phase) override;

 private:
  LayerRect saved_{};  // child 40's source rectangle
};

}  // namespace velmora
