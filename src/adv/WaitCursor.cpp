/*
 * Swings the one sprite child while the layer is visible. OnVisibleChanged starts and stops phase
 * kSwingPhase together with the texture broadcasts, and OnPhase turns elapsed time into an angle.
 */
#include "adv/WaitCursor.h"

#include <cmath>
#include <numbers>

#include "base/AppTime.h"
#include "layer/SpriteLayer.h"

namespace velmora {

Velmora_CWaitCursor::Velmora_CWaitCursor(CFrameLayer* parent, int id)
    : CFrameLayer(parent, id), picture_(new CSpriteLayer(this, 0)) {
  picture_->LoadImage(kPicture, true);  // hidden until shown: textures come with broadcast 0
  picture_->SetOpacity(255);
  picture_->SetVisible(true);
}

int Velmora_CWaitCursor::OnVisibleChanged(bool visible) {
  if (visible) {
    Broadcast(0, 0, 0);
    StartPhase(kSwingPhase);
  } else {
    Broadcast(1, 0, 0);
    StopPhase(kSwingPhase);
  }
  return 0;
}

int Velmora_CWaitCursor::OnPhase(CLayerPhase& phase) {
  if (phase.id != kSwingPhase) return 0;
  uint32_t elapsed = GetTimeMs() - phase.startTime;
  // Restarting the phase resets phase.startTime, so elapsed stays below kSwingMs. At 250 ms the
  // turn is pi/2 and the angle is 20 degrees. At 1000 ms it restarts at 0 degrees.
  if (elapsed >= static_cast<uint32_t>(kSwingMs)) {
    StartPhase(kSwingPhase);
    elapsed = 0;
  }
  const double turn = 2.0 * std::numbers::pi * elapsed / kSwingMs;
  picture_->SetRotation(static_cast<float>(kSwingDegrees * std::sin(turn)));
  return 0;
}

}  // namespace velmora
