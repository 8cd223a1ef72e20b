/*
 * Action 0 slides 68 and 69 in with a 250 ms stagger. Action 1 shakes 69 and 70 by one shared
 * offset for half a second while 70 fades out.
 */
#include "adv/SD08.h"

#include <algorithm>

namespace velmora {

Velmora_SD08::Velmora_SD08(CFrameLayer* parent) : Velmora_SDBase(parent) {
  SetName("Velmora_SD08");
  BuildRows(67, 70, "SD08");
  for (int id : {68, 69, 70}) SetChildOpacity(id, 0);
}

int Velmora_SD08::OnAction(int number) {
  if (number == 0) StartPhase(0);
  if (number == 1) StartPhase(16);
  return 0;
}

int Velmora_SD08::OnPhase(CLayerPhase& phase) {
  if (phase.stopped) return 0;
  static constexpr int kFrom[2] = {-50, 100};
  int64_t t;
  if (phase.id == 0) {
    Timed(phase, 750, t);
    for (int k = 0; k < 2; ++k) {
      if (t < 250 * k) continue;
      const int64_t u = std::min<int64_t>(t - 250 * k, 500);
      Slide(68 + k, kFrom[k], 0, u, 500);
      FadeIn(68 + k, u, 500);
    }
  } else if (phase.id == 16) {
    // On the final tick both sprites return to their bases, so no jitter offset is left behind.
    if (Timed(phase, 500, t)) {
      Place(69, 0, 0);
      Place(70, 0, 0);
    } else {
      JitterTogether(69, 70);
    }
    FadeOut(70, t, 500);
  }
  return 0;
}

}  // namespace velmora
