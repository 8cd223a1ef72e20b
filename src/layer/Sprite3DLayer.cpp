/*
 * Draws a sprite in camera space. WorldMatrix builds a scale-and-rotate matrix about the sprite's
 * centre. DrawTiles lays each picture tile out around that centre at depth depthZ and hands it,
 * with the matrix, to the 3D fan call.
 */
#include "layer/Sprite3DLayer.h"

#include <cmath>
#include <utility>

namespace velmora {

C3DSpriteLayer::C3DSpriteLayer(CFrameLayer* parent, int id) : CSpriteLayer(parent, id) { SetName("C3DSpriteLayer"); }

void C3DSpriteLayer::WorldMatrix(float cx, float cy, float, float out[16]) const {
  // translate(-c) * scale(mx/2, my/2, 1) * rotateZ(r) * translate(c), row vectors.
  float a = rotation_ * 0.017453292f;
  float c = std::cos(a);
  float s = std::sin(a);
  float sx = magX_ * 0.5f;
  float sy = magY_ * 0.5f;
  // Linear part: rows of scale * rotation.
  float m00 = sx * c, m01 = sx * s, m10 = -sy * s, m11 = sy * c;
  // Translation: -c * linear + c.
  float tx = -(cx * m00 + cy * m10) + cx;
  float ty = -(cx * m01 + cy * m11) + cy;
  const float m[16] = {m00, m01, 0, 0, m10, m11, 0, 0, 0, 0, 1, 0, tx, ty, 0, 1};
  for (int i = 0; i < 16; ++i) out[i] = m[i];
}

void C3DSpriteLayer::DrawTiles(const DrawContext& context) {
  if (!image_) return;
  if (drawType_ >= 0 && drawType_ <= 6) layergfx::SetBlendMode(drawType_);
  platform::RenderTexture* maskTexture = nullptr;
  layergfx::StageSetup stages = TileStages(&maskTexture);
  float cx = context.bounds.left + offsetX;
  float cy = context.bounds.top + offsetY + extraOffsetY;
  float cz = depthZ;
  float world[16];
  WorldMatrix(cx, cy, cz, world);
  // Alpha comes from the context opacity, and the colour channels stay full white.
  uint32_t colour = (static_cast<uint32_t>(context.opacity & 0xFF) << 24) | 0xFFFFFFu;
  float halfW = sourceRect_.Width() * 0.5f;
  float halfH = sourceRect_.Height() * 0.5f;
  // Picture pixels map to mask coordinates: with a 512-pixel-wide picture and a U scale of 1,
  // pixel 256 gets u 0.5.
  float maskU = mask_ && image_->Width() > 0 ? mask_->UScale() / image_->Width() : 0;
  float maskV = mask_ && image_->Height() > 0 ? mask_->VScale() / image_->Height() : 0;
  for (const layergfx::TileQuad& q : layergfx::TileQuads(*image_, sourceRect_)) {
    const float xs[4] = {q.x0, q.x1, q.x1, q.x0};
    const float ys[4] = {q.y0, q.y0, q.y1, q.y1};
    const float us[4] = {q.u0, q.u1, q.u1, q.u0};
    const float vs[4] = {q.v0, q.v0, q.v1, q.v1};
    const int px[4] = {q.area.left, q.area.right, q.area.right, q.area.left};
    const int py[4] = {q.area.top, q.area.top, q.area.bottom, q.area.bottom};
    layergfx::LayerVertex v[4];
    for (int i = 0; i < 4; ++i) {
      // Corners are centred on (cx, cy) by subtracting half the source size, with the same
      // half-pixel shift as the flat sprite.
      v[i].x = cx + xs[i] - halfW - 0.5f;
      v[i].y = cy + ys[i] - halfH - 0.5f;
      v[i].z = cz;
      v[i].colour = colour;
      v[i].u0 = us[i];
      v[i].v0 = vs[i];
      v[i].u1 = px[i] * maskU;
      v[i].v1 = py[i] * maskV;
      // For the threshold setup, the coordinate pairs and the two textures swap, because that
      // setup reads the mask on stage 0.
      if (stages == layergfx::StageSetup::MaskThreshold) {
        std::swap(v[i].u0, v[i].u1);
        std::swap(v[i].v0, v[i].v1);
      }
    }
    if (stages == layergfx::StageSetup::MaskThreshold) {
      layergfx::DrawFan3D(v, 4, world, stages, maskTexture, q.texture);
    } else {
      layergfx::DrawFan3D(v, 4, world, stages, q.texture, maskTexture);
    }
  }
}

}  // namespace velmora
