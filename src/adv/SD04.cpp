/*
 * Drives the SD04 animation: actions 1-3 reveal pairs of children, and action 4 swaps 44 for 45
 * and shakes 43 with 45.
 */
#include "adv/SD04.h"

namespace velmora {

Velmora_SD04::Velmora_SD04(CFrameLayer* parent) : Velmora_SDBase(parent) {
  SetName("Velmora_SD04");
  BuildRows(42, 51, "SD04");
  for (int id = 45; id <= 51; ++id) Show(id, false);
}

int Velmora_SD04::OnAction(int number) {
  switch (number) {
    case 1:
    case 2:
    case 3:
      // Actions 1, 2 and 3 map to phases 0, 16 and 32.
      StartPhase((number - 1) * 16);
      break;
    case 4:
      Show(44, false);
      Show(45, true);
      for (int id = 46; id <= 51; ++id) Show(id, false);
      StartPhase(48);
      break;
    default:
      break;
  }
  return 0;
}

int Velmora_SD04::OnPhase(CLayerPhase& phase) {
  if (phase.stopped) return 0;
  int64_t t;
  if (phase.id == 0 || phase.id == 16 || phase.id == 32) {
    // id / 8 picks the pair: phase 0 gives 46 and 47, 16 gives 48 and 49, and 32 gives 50 and 51.
    const int first = 46 + phase.id / 8;
    Timed(phase, 1000, t);
    Show(first, true);
    Show(first + 1, t > 500);
  } else if (phase.id == 48) {
    // Once the 500 ms span is reported done, 43 and 45 return to offset (0, 0); until then they
    // shake together.
    if (Timed(phase, 500, t)) {
      Place(43, 0, 0);
      Place(45, 0, 0);
    } else {
      JitterTogether(43, 45);
    }
  }
  return 0;
}

}  // namespace velmora
