// CCharaSpriteLayer: one picture of a character frame. Besides the sprite it
// holds the character's 3D position and two vertical offsets (the lift of
// the depth rule and the per-character table offset).
//
// With a magnification of exactly (1, 1) it draws as an ordinary sprite at
// the place its frame computed; otherwise it draws its picture in the
// camera space at half its magnification, its bottom centre on the 3D
// position (plus the offsets on y), so that the character stands on it.
//
// Frame thread only.
#pragma once

#include "layer/SpriteLayer.h"

namespace velmora {

class CCharaSpriteLayer : public CSpriteLayer {
 public:
  CCharaSpriteLayer(CFrameLayer* parent, int id);

  void DrawTiles(const DrawContext& context) override;

  void SetPosition3D(float x, float y, float z) {
    x_ = x;
    y_ = y;
    z_ = z;
  }
  void SetYOffsets(float depthOffset, int tableOffset) {
    depthYOffset_ = depthOffset;
    tableYOffset_ = tableOffset;
  }
  // True when the sprite draws in 2D (magnification exactly 1 on both axes).
  bool IsFlat() const { return magX_ == 1.0f && magY_ == 1.0f; }
  // Places the 2D rectangle from the 3D position and the camera.
  void PlaceFlat(float cameraX, float cameraY);

  float GetX() const { return x_; }
  float GetY() const { return y_; }
  float GetZ() const { return z_; }
  float GetDepthYOffset() const { return depthYOffset_; }
  int GetTableYOffset() const { return tableYOffset_; }

 private:
  float x_ = 512.0f;
  float y_ = 519.0f;
  float z_ = -400.0f;
  float depthYOffset_ = 0;
  int tableYOffset_ = 0;
};

}  // namespace velmora
