/*
 * Action 0 slides 101 and 102 in over half a second from opposite diagonal offsets. Action 1 shows
 * 103 and hides 104, then toggles both every 500 ms so one of them is visible at a time.
 */
#include "adv/SD13.h"

namespace velmora {

Velmora_SD13::Velmora_SD13(CFrameLayer* parent) : Velmora_SDBase(parent) {
  SetName("Velmora_SD13");
  BuildRows(100, 104, "SD13");
  SetChildOpacity(101, 0);
  SetChildOpacity(102, 0);
  Show(103, false);
  Show(104, false);
}

int Velmora_SD13::OnAction(int number) {
  if (number == 0) StartPhase(0);
  if (number == 1) {
    Show(103, true);
    Show(104, false);
    StartPhase(16);
  }
  return 0;
}

int Velmora_SD13::OnPhase(CLayerPhase& phase) {
  if (phase.stopped) return 0;
  int64_t t;
  if (phase.id == 0) {
    Timed(phase, 500, t);
    Slide(101, -70, 40, t, 500);
    Slide(102, 35, -20, t, 500);
    FadeIn(101, t, 500);
    FadeIn(102, t, 500);
  } else if (phase.id == 16 && Every(phase, 500)) {
    Blink(103);
    Blink(104);
  }
  return 0;
}

}  // namespace velmora
