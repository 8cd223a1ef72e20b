// Velmora_CWaitCursor: the small swinging picture of the message window that
// tells the reader the message is complete (story-screen child, layer id 8).
//
// One CSpriteLayer child (id 0) shows ".\Screen.pak|adv|WaitCursor|waitcursor.png"
// at the layer's top left. The layer starts hidden; the story screen places
// it and shows it only while waiting for a click. Showing it reloads the
// picture's textures (broadcast 0) and starts the swing, phase 0, which
// restarts itself every kSwingMs: the picture is rotated by
// 20 * sin(2 * pi * t / kSwingMs) degrees, t the time since the phase
// (re)started. Hiding it releases the textures (broadcast 1) and stops the
// swing. A missing picture leaves the sprite empty.
//
// Frame thread only (or the window thread while the frame thread is paused).
#pragma once

#include "layer/FrameLayer.h"

namespace velmora {

class CSpriteLayer;

class Velmora_CWaitCursor : public CFrameLayer {
 public:
  static constexpr const char* kPicture = ".\\Screen.pak|adv|WaitCursor|waitcursor.png";
  static constexpr int kId = 8;
  static constexpr int kSwingPhase = 0;
  static constexpr int kSwingMs = 1000;
  static constexpr float kSwingDegrees = 20.0f;

  explicit Velmora_CWaitCursor(CFrameLayer* parent, int id = kId);

  int OnPhase(CLayerPhase& phase) override;
  int OnVisibleChanged(bool visible) override;

  CSpriteLayer* Picture() const { return picture_; }

 private:
  CSpriteLayer* picture_;  // owned as a child
};

}  // namespace velmora
