/*
 * Action 1 swaps sprite 53 for 54 and shakes 52 and 54 for half a second. It then chains into a
 * phase that blinks 55 every 500 ms, and that phase never ends on its own.
 */
#include "adv/SD05.h"

namespace velmora {

Velmora_SD05::Velmora_SD05(CFrameLayer* parent) : Velmora_SDBase(parent) {
  SetName("Velmora_SD05");
  BuildRows(52, 55, "SD05");
  for (int id : {54, 55}) Show(id, false);
}

int Velmora_SD05::OnAction(int number) {
  if (number == 1) {
    Show(53, false);
    Show(54, true);
    StartPhase(0);
  }
  return 0;
}

int Velmora_SD05::OnPhase(CLayerPhase& phase) {
  if (phase.stopped) return 0;
  int64_t t;
  if (phase.id == 0) {
    const bool done = Timed(phase, 500, t);
    Jitter(52);
    Jitter(54);
    if (done) StartPhase(1);
  } else if (phase.id == 1) {
    if (Every(phase, 500)) Blink(55);
  }
  return 0;
}

}  // namespace velmora
