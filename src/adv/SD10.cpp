/*
 * Action 0 raises 77 and 78 into place. Action 1 shows 79 and 81, hides 82, and starts both a 100
 * ms shake of 78 and 79 and a looping fly-out of 81 and 82. Action 2 slides 80 in while 83 fades
 * in and grows from half to full size.
 */
#include "adv/SD10.h"

#include "layer/SpriteLayer.h"

namespace velmora {

Velmora_SD10::Velmora_SD10(CFrameLayer* parent) : Velmora_SDBase(parent) {
  SetName("Velmora_SD10");
  BuildRows(76, 83, "SD10");
  for (int id : {77, 78, 80, 81, 82, 83}) SetChildOpacity(id, 0);
  Show(79, false);
}

int Velmora_SD10::OnAction(int number) {
  switch (number) {
    case 0:
      StartPhase(0);
      break;
    case 1:
      Show(79, true);
      Show(81, true);
      Show(82, false);
      StartPhase(16);
      StartPhase(17);
      break;
    case 2:
      StartPhase(32);
      break;
    default:
      break;
  }
  return 0;
}

int Velmora_SD10::OnPhase(CLayerPhase& phase) {
  if (phase.stopped) return 0;
  int64_t t;
  switch (phase.id) {
    case 0:
      Timed(phase, 500, t);
      Slide(77, 0, 25, t, 500);
      Slide(78, 0, 50, t, 500);
      FadeIn(77, t, 500);
      FadeIn(78, t, 500);
      break;
    case 16:
      if (Every(phase, 100)) {
        Jitter(78);
        Jitter(79);
      }
      break;
    case 17: {
      // Each 500 ms loop toggles both sprites; because 81 starts shown and 82 hidden, they
      // alternate.
      if (Repeating(phase, 500, t)) {
        Blink(81);
        Blink(82);
      }
      const double s = Ease(t, 500);
      Place(81, static_cast<int>(-50 * s), static_cast<int>(10 * s));
      Place(82, static_cast<int>(50 * s), static_cast<int>(-50 * s));
      FadeIn(81, t, 500);
      FadeIn(82, t, 500);
      break;
    }
    case 32: {
      Timed(phase, 500, t);
      Slide(80, -50, -50, t, 500);
      FadeIn(80, t, 500);
      FadeIn(83, t, 500);
      // Magnification runs from 0.5 at t = 0 to exactly 1.0 at t = 500, since Ease returns 1
      // there.
      const float m = static_cast<float>(0.5 + 0.5 * Ease(t, 500));
      if (CSpriteLayer* sprite = Sprite(83)) sprite->SetMagnification(m, m);
      break;
    }
    default:
      break;
  }
  return 0;
}

}  // namespace velmora
