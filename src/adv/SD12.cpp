/*
 * Action 1 blinks 98 every 500 ms, and action 2 shows 99 and shakes it every 100 ms. Neither loop
 * ends on its own.
 */
#include "adv/SD12.h"

namespace velmora {

Velmora_SD12::Velmora_SD12(CFrameLayer* parent) : Velmora_SDBase(parent) {
  SetName("Velmora_SD12");
  BuildRows(94, 99, "SD12");
  Show(98, false);
  Show(99, false);
}

int Velmora_SD12::OnAction(int number) {
  if (number == 1) StartPhase(0);
  if (number == 2) {
    Show(99, true);
    StartPhase(16);
  }
  return 0;
}

int Velmora_SD12::OnPhase(CLayerPhase& phase) {
  if (phase.stopped) return 0;
  if (phase.id == 0 && Every(phase, 500)) Blink(98);
  if (phase.id == 16 && Every(phase, 100)) Jitter(99);
  return 0;
}

}  // namespace velmora
