/*
 * Action 0 slides 57-60 in, 125 ms apart and 500 ms each. After one second it switches to a
 * looping pulse of 61-64 with the same stagger.
 */
#include "adv/SD06.h"

#include <algorithm>

namespace velmora {

Velmora_SD06::Velmora_SD06(CFrameLayer* parent) : Velmora_SDBase(parent) {
  SetName("Velmora_SD06");
  BuildRows(56, 64, "SD06");
  for (int id = 57; id <= 64; ++id) SetChildOpacity(id, 0);
}

int Velmora_SD06::OnAction(int number) {
  if (number == 0) StartPhase(0);
  return 0;
}

int Velmora_SD06::OnPhase(CLayerPhase& phase) {
  if (phase.stopped) return 0;
  static constexpr int kFrom[4] = {-50, 50, -100, 100};
  int64_t t;
  if (phase.id == 0) {
    const bool done = Timed(phase, 1000, t);
    for (int k = 0; k < 4; ++k) {
      if (t < 125 * k) continue;
      // The clip holds each sprite at rest once its slide is done. Sprite 60 starts at 375 ms and
      // ends at 875 ms, inside the 1000 ms phase.
      const int64_t u = std::min<int64_t>(t - 125 * k, 500);
      Slide(57 + k, kFrom[k], 0, u, 500);
      FadeIn(57 + k, u, 500);
    }
    if (done) StartPhase(1);
  } else if (phase.id == 1) {
    Repeating(phase, 1000, t);
    for (int k = 0; k < 4; ++k) {
      if (t < 125 * k) continue;
      SetChildOpacity(61 + k, Pulse(std::min<int64_t>(t - 125 * k, 500), 500));
    }
  }
  return 0;
}

}  // namespace velmora
