/*
 * Drives the SD01 animation: actions set the starting opacity of children and start phases.
 * OnPhase then fades the children by the time it is given, or pulses four children each with a
 * period of its own.
 */
#include "adv/SD01.h"

namespace velmora {

Velmora_SD01::Velmora_SD01(CFrameLayer* parent) : Velmora_SDBase(parent) {
  SetName("Velmora_SD01");
  BuildRows(12, 22, "SD01");
  for (int id : {14, 15, 18, 19, 20, 21, 22}) Show(id, false);
}

int Velmora_SD01::OnAction(int number) {
  switch (number) {
    case 1:
      Set(15, 0, true);
      StartPhase(0);
      break;
    case 2:
      Set(14, 0, true);
      Set(18, 0, true);
      StartPhase(16);
      break;
    case 3:
      for (int k = 0; k < 4; ++k) {
        Set(19 + k, 0, true);
        // Gives a period of 1000-1999 ms; a draw of 4321 gives 1321.
        periods_[k] = static_cast<int>(Draw() % 1000) + 1000;
        // Phases 32-35 each drive child 19+k, and k is recovered in OnPhase as id - 32.
        StartPhase(32 + k);
      }
      break;
    default:
      break;
  }
  return 0;
}

int Velmora_SD01::OnPhase(CLayerPhase& phase) {
  if (phase.stopped) return 0;
  int64_t t;
  if (phase.id == 0) {
    Timed(phase, 500, t);
    FadeOut(16, t, 500);
    FadeIn(15, t, 500);
  } else if (phase.id == 16) {
    Timed(phase, 1000, t);
    FadeOut(15, t, 1000);
    FadeOut(17, t, 1000);
    FadeIn(14, t, 1000);
    FadeIn(18, t, 1000);
  } else if (phase.id >= 32 && phase.id < 36) {
    const int k = phase.id - 32;
    // The pulse still uses the period just finished; a redrawn period only takes effect from the
    // next restart.
    const bool restarted = Repeating(phase, periods_[k], t);
    SetChildOpacity(19 + k, Pulse(t, periods_[k]));
    // The next pulse has a period of its own.
    if (restarted) periods_[k] = static_cast<int>(Draw() % 1000) + 1000;
  }
  return 0;
}

}  // namespace velmora
