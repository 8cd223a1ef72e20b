/*
 * Drives the SD03 animation. Action 1 uncovers child 40 by widening its source rectangle, then
 * chains into a pulse of child 39. Action 2 moves child 41 from 144 pixels left of its base back
 * to the base with easing.
 */
#include "adv/SD03.h"

#include "layer/SpriteLayer.h"

namespace velmora {

Velmora_SD03::Velmora_SD03(CFrameLayer* parent) : Velmora_SDBase(parent) {
  SetName("Velmora_SD03");
  BuildRows(34, 41, "SD03");
  for (int id : {39, 40, 41}) Show(id, false);
}

int Velmora_SD03::OnAction(int number) {
  switch (number) {
    case 1:
      Set(40, 255, true);
      if (CSpriteLayer* sprite = Sprite(40)) {
        saved_ = sprite->GetSourceRect();
        // A zero-width source rectangle hides 40, while saved_ keeps the full rectangle for phase
        // 16 to widen toward.
        sprite->SetSourceRect({0, saved_.top, 0, saved_.bottom});
      }
      Set(39, 0, true);
      StartPhase(16);
      break;
    case 2: {
      const LayerPoint base = Base(41);
      // Starts 41 at the same -144 offset that phase 32 begins from, so it does not jump on the
      // first tick.
      if (CFrameLayer* child = FindChild(41)) child->Move(base.x - 144, base.y);
      Set(41, 255, true);
      StartPhase(32);
      break;
    }
    default:
      break;
  }
  return 0;
}

int Velmora_SD03::OnPhase(CLayerPhase& phase) {
  if (phase.stopped) return 0;
  int64_t t;
  switch (phase.id) {
    case 16: {
      const bool done = Timed(phase, 500, t);
      if (CSpriteLayer* sprite = Sprite(40)) {
        // The right edge grows linearly: for a 288-pixel-wide rectangle, t = 250 gives 144.
        const int right = static_cast<int>((saved_.right - saved_.left) * t / 500);
        sprite->SetSourceRect({saved_.left, saved_.top, right, saved_.bottom});
      }
      // Only when the reveal is complete does the endless 1000 ms pulse of 39 begin.
      if (done) StartPhase(17);
      break;
    }
    case 17:
      Repeating(phase, 1000, t);
      SetChildOpacity(39, Pulse(t, 1000));
      break;
    case 32:
      Timed(phase, 500, t);
      Place(41, -144 + static_cast<int>(144 * Ease(t, 500)), 0);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace velmora
