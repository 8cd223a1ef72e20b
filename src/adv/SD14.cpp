/*
 * Action 0 flickers 109 at 1.5 times magnification for a second, then restores its size, leaves it
 * shown and chains a 500 ms rise of 110. Action 1 slides 106-108 in from three sides.
 */
#include "adv/SD14.h"

#include "layer/SpriteLayer.h"

namespace velmora {

Velmora_SD14::Velmora_SD14(CFrameLayer* parent) : Velmora_SDBase(parent) {
  SetName("Velmora_SD14");
  BuildRows(105, 110, "SD14");
  for (int id : {106, 107, 108, 110}) SetChildOpacity(id, 0);
  Show(109, false);
}

int Velmora_SD14::OnAction(int number) {
  if (number == 0) StartPhase(0);
  if (number == 1) StartPhase(16);
  return 0;
}

int Velmora_SD14::OnPhase(CLayerPhase& phase) {
  if (phase.stopped) return 0;
  int64_t t;
  if (phase.id == 0) {
    const bool done = Timed(phase, 1000, t);
    CSpriteLayer* sprite = Sprite(109);
    if (done) {
      if (sprite) sprite->SetMagnification(1.0f, 1.0f);
      Show(109, true);
      StartPhase(1);
    } else {
      if (sprite) sprite->SetMagnification(1.5f, 1.5f);
      // An odd t/100 shows 109: it is hidden for 0-99 ms, shown for 100-199 ms, and so on through
      // 999 ms.
      Show(109, (t / 100) % 2 == 1);
    }
  } else if (phase.id == 1) {
    Timed(phase, 500, t);
    Slide(110, 0, 50, t, 500);
    FadeIn(110, t, 500);
  } else if (phase.id == 16) {
    Timed(phase, 500, t);
    Slide(106, -25, 0, t, 500);
    Slide(107, 25, 0, t, 500);
    Slide(108, 0, -25, t, 500);
    for (int id : {106, 107, 108}) FadeIn(id, t, 500);
  }
  return 0;
}

}  // namespace velmora
