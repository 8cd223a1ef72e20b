/*
 * Builds small rendering scenes on the device and reads their pixels back as ScenePicture values
 * for comparison. Textures are filled from ARGB arrays, and quads are drawn either pre-transformed
 * in screen space or as untransformed vertices through the device's transforms. Most scenes use
 * BeginScene to bind a fresh screen-sized target and EndScene to unbind it and close the frame,
 * reading back before EndScene; DrawBlendModes makes its own small target and restores the states
 * it changed.
 */
#include "support/GfxScenes.h"

#include <cmath>
#include <cstring>

namespace velmora::test {

using namespace platform;

// Clears the whole locked texture, whose size may exceed w by h, before copying the w by h pixels
// row by row at the locked pitch; argb must hold w * h values. Null when creation or the lock
// fails.
std::unique_ptr<RenderTexture> MakeFilledTexture(RenderDevice& dev, int w, int h, const std::vector<uint32_t>& argb) {
  auto t = dev.CreateTexture(w, h, TextureFormat::A8R8G8B8, TexturePool::Managed, TextureUsage::None);
  if (!t) return nullptr;
  uint8_t* bits;
  int pitch;
  if (!t->Lock(&bits, &pitch)) return nullptr;
  for (int y = 0; y < t->Height(); ++y) std::memset(bits + y * pitch, 0, t->Width() * 4);
  for (int y = 0; y < h; ++y) std::memcpy(bits + y * pitch, argb.data() + static_cast<size_t>(y) * w, w * 4);
  t->Unlock();
  return t;
}

std::vector<uint32_t> TestPattern(int w, int h) {
  std::vector<uint32_t> p(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Red rises across x and green down y, each reaching 255 at the last column or row; max
      // keeps a 1-pixel side from dividing by zero. Blue alternates 230 and 40 in 8-pixel squares.
      uint32_t r = (x * 255) / std::max(1, w - 1), g = (y * 255) / std::max(1, h - 1);
      uint32_t b = ((x / 8 + y / 8) & 1) ? 230 : 40;
      p[static_cast<size_t>(y) * w + x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  }
  return p;
}

namespace {

ScenePicture ReadBack(RenderDevice& dev, RenderTexture* target, int l, int t, int r, int b) {
  ScenePicture pic;
  // The rectangle excludes its right and bottom edges.
  pic.width = r - l;
  pic.height = b - t;
  pic.argb.resize(static_cast<size_t>(pic.width) * pic.height);
  dev.ReadPixels(target, {l, t, r, b}, pic.argb.data());
  return pic;
}

// Screen-space corners with rhw 1 drawn as a fan; u1 and v1 set the far texture coordinates, 1 by
// default for the whole texture.
void TlQuad(RenderDevice& dev, float l, float t, float r, float b, uint32_t color, float u1 = 1, float v1 = 1) {
  TransformedVertex v[4] = {{l, t, 0, 1, color, 0, 0, 0, 0},
                            {r, t, 0, 1, color, u1, 0, 0, 0},
                            {r, b, 0, 1, color, u1, v1, 0, 0},
                            {l, b, 0, 1, color, 0, v1, 0, 0}};
  dev.Draw(PrimitiveType::TriangleFan, v, 4);
}

// Binds a fresh logical-screen target and prepares the states layers use.
std::unique_ptr<RenderTexture> BeginScene(CGraphicsDevice& gd) {
  RenderDevice& dev = *gd.GetDevice();
  auto target = gd.MakeImageTexture(kScreenWidth, kScreenHeight, true);
  dev.SetRenderTarget(target.get());
  gd.BeginFrame();
  dev.SetTextureStage(0, TextureStage::Modulate());
  dev.SetTextureStage(1, TextureStage::Disabled());
  return target;
}

void EndScene(CGraphicsDevice& gd) {
  gd.GetDevice()->SetTexture(0, nullptr);
  gd.GetDevice()->SetRenderTarget(nullptr);
  gd.GetDevice()->EndScene();
}

}  // namespace

ScenePicture DrawBlendModes(CGraphicsDevice& gd) {
  RenderDevice& dev = *gd.GetDevice();
  // Seven 16-pixel columns, one per blend mode, each drawn over two rows: an opaque destination on
  // top and alpha 96 below.
  const int cell = 16, w = cell * 7, h = cell * 2;
  auto target = dev.CreateTexture(w, h, TextureFormat::A8R8G8B8, TexturePool::Default, TextureUsage::RenderTarget);
  if (!target) return {};
  std::vector<uint32_t> dst(w * h), src(cell * cell);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Within each cell red climbs by 16 per pixel, 0 to 240, as green falls from 255.
      uint32_t a = y < cell ? 255 : 96, v = (x % cell) * 16;
      dst[y * w + x] = a << 24 | v << 16 | (255 - v) << 8 | 0x40;
    }
  }
  for (int y = 0; y < cell; ++y) {
    // Source alpha rises by 17 per row, 0 to 255 over 16 rows, on one fixed colour.
    for (int x = 0; x < cell; ++x) src[y * cell + x] = static_cast<uint32_t>(y * 17) << 24 | 0xE0A020u;
  }
  auto dstTex = MakeFilledTexture(dev, w, h, dst);
  auto srcTex = MakeFilledTexture(dev, cell, cell, src);
  dev.SetRenderTarget(target.get());
  dev.SetZEnable(false);
  dev.SetTextureStage(0, TextureStage::Modulate());
  dev.SetSamplerFilter(0, TextureFilter::Point, TextureFilter::Point, TextureFilter::None);
  // Blending is off so the destination pattern is copied exactly before any mode is applied.
  dev.SetAlphaBlendEnable(false);
  dev.SetTexture(0, dstTex.get());
  // Corners are shifted by half a pixel so point-sampled texels fall on pixel centres.
  TlQuad(dev, -0.5f, -0.5f, w - 0.5f, h - 0.5f, 0xFFFFFFFF);
  dev.SetAlphaBlendEnable(true);
  dev.SetTexture(0, srcTex.get());
  for (int m = 0; m < 7; ++m) {
    gd.SetBlendMode(m);
    for (int row = 0; row < 2; ++row) {
      float l = m * cell - 0.5f, t = row * cell - 0.5f;
      TlQuad(dev, l, t, l + cell, t + cell, 0xFFFFFFFF);
    }
  }
  // Mode 0 and the Z test are restored so later scenes do not inherit the last mode or a disabled
  // Z test.
  gd.SetBlendMode(0);
  ScenePicture pic = ReadBack(dev, target.get(), 0, 0, w, h);
  dev.SetTexture(0, nullptr);
  dev.SetRenderTarget(nullptr);
  dev.SetZEnable(true);
  return pic;
}

ScenePicture DrawClipRect(CGraphicsDevice& gd) {
  RenderDevice& dev = *gd.GetDevice();
  auto target = BeginScene(gd);
  auto tex = MakeFilledTexture(dev, 256, 256, TestPattern(256, 256));
  dev.SetTexture(0, tex.get());
  dev.SetSamplerFilter(0, TextureFilter::Point, TextureFilter::Point, TextureFilter::None);
  // The clip spans 100..300 by 60..200; the read-back adds a 10-pixel margin on each side, and the
  // bar at y 190 to 195 runs 10 pixels past the clip left and right.
  GdRect clip{100, 60, 300, 200};
  gd.SetClipRect(&clip);
  const float z = -224;
  Vertex v[4] = {{-0.5f, -0.5f, z, 0xFFFFFFFF, 0, 0, 0, 0},
                 {1023.5f, -0.5f, z, 0xFFFFFFFF, 1, 0, 0, 0},
                 {1023.5f, 575.5f, z, 0xFFFFFFFF, 1, 1, 0, 0},
                 {-0.5f, 575.5f, z, 0xFFFFFFFF, 0, 1, 0, 0}};
  dev.Draw(PrimitiveType::TriangleFan, v, 4);
  gd.SetClipRect(nullptr);
  // Pre-transformed geometry is not clipped by the planes: a bar across.
  dev.SetTexture(0, nullptr);
  TlQuad(dev, 90, 190, 310, 195, 0xFFFF00FFu);
  ScenePicture pic = ReadBack(dev, target.get(), 90, 50, 310, 210);
  EndScene(gd);
  return pic;
}

ScenePicture DrawCamera3D(CGraphicsDevice& gd) {
  RenderDevice& dev = *gd.GetDevice();
  auto target = BeginScene(gd);
  auto tex = MakeFilledTexture(dev, 128, 128, TestPattern(128, 128));
  dev.SetTexture(0, tex.get());
  dev.SetZEnable(false);
  dev.SetSamplerFilter(0, TextureFilter::Point, TextureFilter::Point, TextureFilter::None);
  const float z = -224;
  const float l = 448 - 0.5f, t = 224 - 0.5f;
  Vertex v[4] = {{l, t, z, 0xFFFFFFFF, 0, 0, 0, 0},
                 {l + 128, t, z, 0xFFFFFFFF, 1, 0, 0, 0},
                 {l + 128, t + 128, z, 0xFFFFFFFF, 1, 1, 0, 0},
                 {l, t + 128, z, 0xFFFFFFFF, 0, 1, 0, 0}};
  dev.Draw(PrimitiveType::TriangleFan, v, 4);
  // A second copy tilted about the vertical axis through its centre, half
  // transparent, behind the plane of the first, with linear filtering.
  dev.SetSamplerFilter(0, TextureFilter::Linear, TextureFilter::Linear, TextureFilter::None);
  // The second quad's centre is (384, 288) at z -224: the first translation moves it to the
  // origin, the rotation turns it 0.6 radians about y, and the last translation returns it to
  // (384, 288) at z -124, 100 further along z.
  Matrix4 world = Matrix4::Translation(-384, -288, 224) * Matrix4::RotationAxis({0, 1, 0}, 0.6f) *
                  Matrix4::Translation(384, 288, -124);
  dev.SetTransform(TransformKind::World, world);
  Vertex w2[4] = {{320, 224, z, 0x80FFFFFF, 0, 0, 0, 0},
                  {448, 224, z, 0x80FFFFFF, 1, 0, 0, 0},
                  {448, 352, z, 0x80FFFFFF, 1, 1, 0, 0},
                  {320, 352, z, 0x80FFFFFF, 0, 1, 0, 0}};
  dev.Draw(PrimitiveType::TriangleFan, w2, 4);
  // World reset so later drawing is untransformed.
  dev.SetTransform(TransformKind::World, Matrix4::Identity());
  dev.SetZEnable(true);
  ScenePicture pic = ReadBack(dev, target.get(), 320, 160, 704, 416);
  EndScene(gd);
  return pic;
}

ScenePicture DrawRotatedSprite(CGraphicsDevice& gd) {
  RenderDevice& dev = *gd.GetDevice();
  auto target = BeginScene(gd);
  auto tex = MakeFilledTexture(dev, 64, 48, TestPattern(64, 48));
  dev.SetTexture(0, tex.get());
  dev.SetZEnable(false);
  dev.SetSamplerFilter(0, TextureFilter::Linear, TextureFilter::Linear, TextureFilter::Linear);
  gd.SetBlendMode(0);
  // Bounds (48, 40)-(112, 88); transform about their centre as sprites do.
  const float l = 48, t = 40, r = 112, b = 88, cx = (l + r) / 2, cy = (t + b) / 2;
  Matrix4 m = Matrix4::Translation(-cx, -cy, 0) * Matrix4::Scaling(1.5f, 1.25f, 1) *
              Matrix4::RotationZ(30 * 0.017453292f) * Matrix4::Translation(cx, cy, 0);
  const float corners[4][4] = {{l, t, 0, 0}, {r, t, 1, 0}, {r, b, 1, 1}, {l, b, 0, 1}};
  TransformedVertex v[4];
  for (int i = 0; i < 4; ++i) {
    // Corners are transformed on the CPU and drawn pre-transformed, offset by half a pixel like
    // the other quads.
    Vec3 p = TransformCoord(Vec3{corners[i][0], corners[i][1], 0}, m);
    v[i] = {p.x - 0.5f, p.y - 0.5f, 0, 1, 0xE0FFFFFF, corners[i][2], corners[i][3], 0, 0};
  }
  dev.Draw(PrimitiveType::TriangleFan, v, 4);
  dev.SetZEnable(true);
  ScenePicture pic = ReadBack(dev, target.get(), 0, 0, 160, 128);
  EndScene(gd);
  return pic;
}

}  // namespace velmora::test
