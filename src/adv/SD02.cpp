/*
 * Drives the SD02 animation. Actions 0-4 prepare children and start one phase each. OnPhase slides
 * and fades in, shakes, or reveals children one after another, all by the elapsed time.
 */
#include "adv/SD02.h"

namespace velmora {

Velmora_SD02::Velmora_SD02(CFrameLayer* parent) : Velmora_SDBase(parent) {
  SetName("Velmora_SD02");
  BuildRows(23, 33, "SD02");
  // Only row 23 stays visible; every other child waits for its action.
  for (int id = 24; id <= 33; ++id) Show(id, false);
}

int Velmora_SD02::OnAction(int number) {
  switch (number) {
    case 0:
      for (int id = 24; id <= 27; ++id) Set(id, 0, true);
      StartPhase(0);
      break;
    case 1:
      Set(28, 255, true);
      StartPhase(16);
      break;
    case 2:
      Set(33, 255, true);
      StartPhase(32);
      break;
    case 3:
      // Starts fully transparent so that phase 40's fade-in begins from nothing.
      Set(29, 0, true);
      StartPhase(40);
      break;
    case 4:
      for (int id : {30, 31, 32}) Set(id, 255, false);
      StartPhase(48);
      break;
    default:
      break;
  }
  return 0;
}

int Velmora_SD02::OnPhase(CLayerPhase& phase) {
  if (phase.stopped) return 0;
  int64_t t;
  switch (phase.id) {
    case 0:
      Timed(phase, 500, t);
      // The offsets run over the same 500 ms as the fade-ins; child 24 only fades, without
      // sliding.
      Slide(25, 0, 50, t, 500);
      Slide(26, 0, 100, t, 500);
      Slide(27, -50, 0, t, 500);
      for (int id = 24; id <= 27; ++id) FadeIn(id, t, 500);
      break;
    case 16:
      if (Every(phase, 100)) Jitter(28);
      break;
    case 32:
      if (Every(phase, 100)) Jitter(33);
      break;
    case 40:
      Timed(phase, 500, t);
      Slide(29, 0, -100, t, 500);
      FadeIn(29, t, 500);
      break;
    case 48:
      Timed(phase, 3000, t);
      // Thresholds one second apart: at t = 1500 only 30 shows, and 32 appears only when t reaches
      // the full 3000.
      Show(30, t >= 1000);
      Show(31, t >= 2000);
      Show(32, t >= 3000);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace velmora
