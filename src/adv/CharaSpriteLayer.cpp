/*
 * Places and draws one character picture. In 2D mode, PlaceFlat turns the 3D position into a
 * screen rectangle relative to the camera. Otherwise DrawTiles draws each texture tile as a quad,
 * scaled and turned about the picture's bottom centre, with an optional mask on the second texture
 * stage.
 */
#include "adv/CharaSpriteLayer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmora {

CCharaSpriteLayer::CCharaSpriteLayer(CFrameLayer* parent, int id) : CSpriteLayer(parent, id) {
  SetName("CCharaSpriteLayer");
}

// The offset from the camera is doubled and moved to the screen centre. The picture is centred on
// x and its bottom edge sits at y plus both offsets; for example, x_ equal to cameraX and w = 200
// gives left = kScreenWidth / 2 - 100.
void CCharaSpriteLayer::PlaceFlat(float cameraX, float cameraY) {
  if (!image_) return;
  const int w = image_->Width();
  const int h = image_->Height();
  // Far-off places are held to a range that still converts to int.
  auto whole = [](float v) { return static_cast<int>(std::clamp(v, -1.0e8f, 1.0e8f)); };
  const int left = whole(x_ - cameraX) * 2 + kScreenWidth / 2 - w / 2;
  const int top = whole((y_ - cameraY) * 2 + kScreenHeight / 2 + depthYOffset_ + tableYOffset_) - h;
  SetRectXYWH(left, top, w, h);
}

void CCharaSpriteLayer::DrawTiles(const DrawContext& context) {
  if (!image_) return;
  if (IsFlat()) {
    CSpriteLayer::DrawTiles(context);
    return;
  }
  // Only blend modes 0-6 are set; any other draw type keeps the blend mode already in force.
  if (drawType_ >= 0 && drawType_ <= 6) layergfx::SetBlendMode(drawType_);
  platform::RenderTexture* maskTexture = nullptr;
  layergfx::StageSetup stages = TileStages(&maskTexture);
  // The anchor is the bottom centre of the picture; the picture is scaled
  // and turned around it, so the feet stay on the position.
  const float ax = x_;
  const float ay = y_ + depthYOffset_ + static_cast<float>(tableYOffset_);
  const float width = static_cast<float>(sourceRect_.Width());
  const float height = static_cast<float>(sourceRect_.Height());
  // The 3D picture draws at half its magnification.
  const float sx = magX_ * 0.5f;
  const float sy = magY_ * 0.5f;
  const float angle = rotation_ * 0.017453292f;
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const uint32_t colour = (static_cast<uint32_t>(context.opacity & 0xFF) << 24) | 0xFFFFFFu;
  // These scale picture pixel positions to mask coordinates; they are 0 without a mask or for a
  // picture of zero width or height.
  const float maskU = mask_ && image_->Width() > 0 ? mask_->UScale() / image_->Width() : 0;
  const float maskV = mask_ && image_->Height() > 0 ? mask_->VScale() / image_->Height() : 0;
  for (const layergfx::TileQuad& q : layergfx::TileQuads(*image_, sourceRect_)) {
    const float xs[4] = {q.x0, q.x1, q.x1, q.x0};
    const float ys[4] = {q.y0, q.y0, q.y1, q.y1};
    const float us[4] = {q.u0, q.u1, q.u1, q.u0};
    const float vs[4] = {q.v0, q.v0, q.v1, q.v1};
    const int px[4] = {q.area.left, q.area.right, q.area.right, q.area.left};
    const int py[4] = {q.area.top, q.area.top, q.area.bottom, q.area.bottom};
    layergfx::LayerVertex v[4];
    for (int i = 0; i < 4; ++i) {
      // Relative to the anchor, before scaling.
      const float dx = (xs[i] - width * 0.5f - 0.5f) * sx;
      const float dy = (ys[i] - height - 0.5f) * sy;
      v[i].x = ax + dx * c - dy * s;
      v[i].y = ay + dx * s + dy * c;
      v[i].z = z_;
      v[i].colour = colour;
      v[i].u0 = us[i];
      v[i].v0 = vs[i];
      v[i].u1 = px[i] * maskU;
      v[i].v1 = py[i] * maskV;
      // MaskThreshold wants the mask on stage 0, so the coordinate pairs swap to match the texture
      // order below.
      if (stages == layergfx::StageSetup::MaskThreshold) {
        std::swap(v[i].u0, v[i].u1);
        std::swap(v[i].v0, v[i].v1);
      }
    }
    if (stages == layergfx::StageSetup::MaskThreshold) {
      layergfx::DrawFan3D(v, 4, kIdentity, stages, maskTexture, q.texture);
    } else {
      layergfx::DrawFan3D(v, 4, kIdentity, stages, q.texture, maskTexture);
    }
  }
}

}  // namespace velmora
