/*
 * Action 0 raises 85 and 86, and action 1 fades in 91. Action 2 crossfades 86 into 87 while
 * starting an endless sway of 92 and 93. Action 3 loops a staggered rise-and-fade of 88-90.
 */
#include "adv/SD11.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora {

Velmora_SD11::Velmora_SD11(CFrameLayer* parent) : Velmora_SDBase(parent) {
  SetName("Velmora_SD11");
  BuildRows(84, 93, "SD11");
  for (int id = 85; id <= 93; ++id) SetChildOpacity(id, 0);
}

int Velmora_SD11::OnAction(int number) {
  switch (number) {
    case 0:
      StartPhase(0);
      break;
    case 1:
      StartPhase(16);
      break;
    case 2:
      StartPhase(32);
      StartPhase(33);
      break;
    case 3:
      StartPhase(48);
      break;
    default:
      break;
  }
  return 0;
}

int Velmora_SD11::OnPhase(CLayerPhase& phase) {
  if (phase.stopped) return 0;
  int64_t t;
  switch (phase.id) {
    case 0:
      Timed(phase, 500, t);
      for (int id : {85, 86}) {
        Slide(id, 0, 50, t, 500);
        FadeIn(id, t, 500);
      }
      break;
    case 16:
      Timed(phase, 500, t);
      FadeIn(91, t, 500);
      break;
    case 32:
      Timed(phase, 500, t);
      FadeOut(86, t, 500);
      FadeIn(87, t, 500);
      break;
    case 33: {
      Repeating(phase, 2000, t);
      // w1 completes one sine cycle per 2000 ms loop and w2 completes two. So 92 and 93 move in
      // opposite directions while their opacities swing between 127 and 255 in opposite sense.
      const double w1 = std::sin(2 * std::numbers::pi * static_cast<double>(t) / 2000);
      const double w2 = std::sin(4 * std::numbers::pi * static_cast<double>(t) / 2000);
      Place(92, 0, -static_cast<int>(10 * w1));
      SetChildOpacity(92, 191 - static_cast<int>(64 * w2));
      Place(93, 0, static_cast<int>(10 * w1));
      SetChildOpacity(93, 191 + static_cast<int>(64 * w2));
      break;
    }
    case 48:
      Repeating(phase, 2000, t);
      for (int k = 0; k < 3; ++k) {
        // Sprite 90 starts at 1000 ms and finishes at 2000 ms, exactly at the loop's end. After a
        // restart, the later sprites keep their last, faded state until their turn comes.
        if (t < 500 * k) continue;
        const int64_t u = std::min<int64_t>(t - 500 * k, 1000);
        Place(88 + k, 0, -static_cast<int>(50 * Ease(u, 1000)));
        FadeOut(88 + k, u, 1000);
      }
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace velmora
