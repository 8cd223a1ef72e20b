// CCharaBaseEmotion: the small animated mark over a character's head (a
// sweat drop, a question mark, ...), child 10 of its character frame.
//
// It holds the mark's 3D position, a y-offset (half the character's depth
// lift), a scale and a toggle; subclasses own their pictures (3D sprites at
// scale 0.75) and animate them in phase 0, which restarts itself. Every
// picture stands at the mark's position plus the y-offset, except where a
// subclass says otherwise.
//
// Frame thread only.
#pragma once

#include <cstdint>

#include "layer/FrameLayer.h"

namespace velmora {

class C3DSpriteLayer;

class CCharaBaseEmotion : public CFrameLayer {
 public:
  static constexpr int kLayerId = 10;
  // The folder of the mark pictures.
  static constexpr const char* kPictureFolder = ".\\Screen.pak|Emotion|";
  static constexpr float kPictureScale = 0.75f;

  explicit CCharaBaseEmotion(CFrameLayer* parent);

  // Stores the position and places the pictures.
  virtual void SetPosition(float x, float y, float z);
  virtual void SetScale(float scale);
  virtual void SetYOffset(float offset);
  virtual void Start() { StartPhase(0); }
  virtual void Stop() { StopPhase(0); }

  float GetX() const { return x_; }
  float GetY() const { return y_; }
  float GetZ() const { return z_; }
  float GetYOffset() const { return yOffset_; }
  uint8_t GetToggle() const { return toggle_; }

 protected:
  // Puts the pictures where the current state says.
  virtual void PlacePictures() {}
  // A picture of the folder as child `id`: a 3D sprite at the mark's scale,
  // opacity 255, visible. A picture that cannot be loaded draws nothing.
  C3DSpriteLayer* AddPicture(int id, const char* fileName);
  // Puts a picture at (x, y) with the y-offset (or without it), at the mark's z.
  void PutPicture(C3DSpriteLayer* picture, float x, float y, bool withYOffset) const;
  // Milliseconds since the phase (re)started.
  static uint32_t Elapsed(const CLayerPhase& phase);

  float x_ = 0;
  float y_ = 0;
  float z_ = 0;
  float yOffset_ = 0;
  float scale_ = 1.0f;
  uint8_t toggle_ = 0;
};

// The mark of an emotion message (ADVMSG_EMO_...), or null for the kinds
// that have none (they only remove the current mark).
CCharaBaseEmotion* CreateCharaEmotion(CFrameLayer* parent, int kind);

}  // namespace velmora
