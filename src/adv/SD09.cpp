/*
 * Actions 0 and 1 slide 75 and 72 in over half a second. Actions 2 and 3 hide 72 and show 73, and
 * action 3 also shows 74 and shakes 73 and 74 every 100 ms.
 */
#include "adv/SD09.h"

namespace velmora {

Velmora_SD09::Velmora_SD09(CFrameLayer* parent) : Velmora_SDBase(parent) {
  SetName("Velmora_SD09");
  BuildRows(71, 75, "SD09");
  SetChildOpacity(72, 0);
  SetChildOpacity(75, 0);
  Show(73, false);
  Show(74, false);
}

int Velmora_SD09::OnAction(int number) {
  switch (number) {
    case 0:
      StartPhase(0);
      break;
    case 1:
      StartPhase(16);
      break;
    case 2:
    case 3:
      Show(72, false);
      Show(73, true);
      // Action 2 after action 3 hides 74 but does not stop phase 48, so 73 keeps shaking.
      Show(74, number == 3);
      if (number == 3) StartPhase(48);
      break;
    default:
      break;
  }
  return 0;
}

int Velmora_SD09::OnPhase(CLayerPhase& phase) {
  if (phase.stopped) return 0;
  int64_t t;
  switch (phase.id) {
    case 0:
      Timed(phase, 500, t);
      Slide(75, -100, 0, t, 500);
      FadeIn(75, t, 500);
      break;
    case 16:
      Timed(phase, 500, t);
      Slide(72, 50, 0, t, 500);
      FadeIn(72, t, 500);
      break;
    case 48:
      if (Every(phase, 100)) {
        Jitter(73);
        Jitter(74);
      }
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace velmora
