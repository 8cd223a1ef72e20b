// C3DSpriteLayer: a sprite placed in the camera space. Its owner writes the
// offsets and the depth directly and then draws it like any sprite; the
// picture is centred on (bounds left + x offset, bounds top + y offset +
// extra y offset, z) and goes through the world matrix and the camera, so
// nearer sprites appear larger. Frame thread only.
#pragma once

#include "layer/SpriteLayer.h"

namespace velmora {

class C3DSpriteLayer : public CSpriteLayer {
 public:
  C3DSpriteLayer(CFrameLayer* parent, int id);

  void DrawTiles(const DrawContext& context) override;

  // The world matrix for a centre point (row vectors, 16 floats).
  void WorldMatrix(float cx, float cy, float cz, float out[16]) const;

  float offsetX = 0;
  float offsetY = 0;
  float depthZ = 0;
  float extraOffsetY = 0;
};

}  // namespace velmora
