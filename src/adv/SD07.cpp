/*
 * Action 1 drops sprite 66 from 50 pixels off its base into place over one second while fading it
 * from transparent to opaque.
 */
#include "adv/SD07.h"

namespace velmora {

Velmora_SD07::Velmora_SD07(CFrameLayer* parent) : Velmora_SDBase(parent) {
  SetName("Velmora_SD07");
  BuildRows(65, 66, "SD07");
  SetChildOpacity(66, 0);
}

int Velmora_SD07::OnAction(int number) {
  if (number == 1) StartPhase(0);
  return 0;
}

int Velmora_SD07::OnPhase(CLayerPhase& phase) {
  if (phase.stopped) return 0;
  int64_t t;
  if (phase.id == 0) {
    Timed(phase, 1000, t);
    Slide(66, 0, -50, t, 1000);
    FadeIn(66, t, 1000);
  }
  return 0;
}

}  // namespace velmora
