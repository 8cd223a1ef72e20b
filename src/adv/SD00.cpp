/*
 * Drives the SD00 animation: actions show children and start phases, and OnPhase advances the
 * running phase on every tick until it is stopped.
 */
#include "adv/SD00.h"

namespace velmora {

Velmora_SD00::Velmora_SD00(CFrameLayer* parent) : Velmora_SDBase(parent) {
  SetName("Velmora_SD00");
  BuildRows(3, 11, "SD00");
  // Children 9-11 start hidden; actions 1 and 2 make them visible.
  for (int id : {9, 10, 11}) Show(id, false);
}

int Velmora_SD00::OnAction(int number) {
  switch (number) {
    case 1:
      Set(9, 255, true);
      StartPhase(0);
      break;
    case 2:
      Set(10, 255, true);
      Set(11, 255, false);
      StartPhase(16);
      break;
    case 3:
      // Child 8 is never hidden by the constructor, so this action only starts its phase.
      StartPhase(32);
      break;
    default:
      break;
  }
  return 0;
}

int Velmora_SD00::OnPhase(CLayerPhase& phase) {
  if (phase.stopped) return 0;
  switch (phase.id) {
    case 0:
      if (Every(phase, 100)) Jitter(9);
      break;
    case 16:
      if (Every(phase, 500)) {
        // Flips every 500 ms, so exactly one of 10 and 11 shows at a time.
        toggle_ = toggle_ ? 0 : 1;
        Show(10, toggle_ == 1);
        Show(11, toggle_ == 0);
      }
      break;
    case 32:
      if (Every(phase, 100)) Jitter(8);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace velmora
