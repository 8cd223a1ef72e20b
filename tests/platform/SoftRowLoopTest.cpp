// The reference device's row loops against its general pixel-by-pixel path
// (RenderDeviceParams::softPixelByPixel): layer draws with the states the
// layers set must come out the same to the bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/AppContext.h"
#include "gfx/GraphicsDevice.h"
#include "layer/LayerGraphics.h"

namespace velmora {
namespace {

using namespace platform;
using layergfx::Filter;
using layergfx::LayerVertex;
using layergfx::StageSetup;

// Selects which two-texture stage setup the case's quad uses, or none.
enum class Mask { None, Multiply, Threshold };
// Rotated: 17 degrees about the quad's centre. Behind: an earlier quad nearer
// the eye covers the left half. Fill: no texture. PastEdges: u from -0.3 to
// 1.2 (border colour outside).
enum class Extra { None, Rotated, Behind, Fill, PastEdges };

// One draw configuration. The same case is rendered once through each path and the two results are
// compared.
struct Case {
  const char* name;
  int backWidth;  // the back buffer is backWidth x backWidth * 9 / 16
  int texW, texH;
  float left, top, right, bottom;  // the quad on the back buffer
  bool linear;
  Mask mask;
  uint32_t colour;   // diffuse of every vertex
  bool translucent;  // the picture's alpha varies (else 255)
  int blendMode;
  bool zEnable;  // the layers' default; sprites switch it off
  Extra extra;
};

// Pseudo-random pixels; alpha 255 unless `translucent`, with some fully
// transparent and fully opaque runs.
std::vector<uint32_t> Picture(int w, int h, uint32_t seed, bool translucent) {
  // The same seed always yields the same picture, so the two runs of a case sample identical
  // textures.
  std::vector<uint32_t> p(static_cast<size_t>(w) * h);
  uint32_t s = seed;
  for (size_t i = 0; i < p.size(); ++i) {
    // A linear congruential step. Each colour takes the top 24 bits of the state (s >> 8).
    s = s * 1664525u + 1013904223u;
    uint32_t a = 255;
    if (translucent) {
      // Alpha changes every 97 pixels, cycling through four bands. Indices 0–96 get alpha 0,
      // 97–193 get 255, and 194–387 take the state's top byte before the cycle repeats.
      const size_t band = (i / 97) % 4;
      a = band == 0 ? 0 : (band == 1 ? 255 : s >> 24);
    }
    p[i] = a << 24 | (s >> 8 & 0xFFFFFFu);
  }
  return p;
}

std::unique_ptr<RenderTexture> Texture(RenderDevice& dev, int w, int h, const std::vector<uint32_t>& argb) {
  auto t = dev.CreateTexture(w, h, TextureFormat::A8R8G8B8, TexturePool::Managed, TextureUsage::None);
  uint8_t* bits = nullptr;
  int pitch = 0;
  if (!t || !t->Lock(&bits, &pitch)) return nullptr;
  for (int y = 0; y < h; ++y) std::memcpy(bits + static_cast<size_t>(y) * pitch, argb.data() + y * w, w * 4);
  t->Unlock();
  return t;
}

// The quad's vertices in the order and with the coordinates a render-target
// layer gives them (half texel to 1, the mask's 0 to 1).
void QuadVertices(const Case& c, float left, float right, LayerVertex v[4]) {
  // The corners run left-top, left-bottom, right-bottom, right-top. Stage 0's u starts half a
  // texel in (0.5 / 256 ≈ 0.00195 for a width of 256) and ends at 1, and v does the same. Stage 1
  // runs from 0 to 1.
  const bool past = c.extra == Extra::PastEdges;
  const float hu = past ? -0.3f : 0.5f / c.texW, su = past ? 1.2f : 1.0f, hv = 0.5f / c.texH;
  const float xs[4] = {left, left, right, right}, ys[4] = {c.top, c.bottom, c.bottom, c.top};
  const float u0[4] = {hu, hu, su, su}, v0[4] = {hv, 1, 1, hv};
  const float u1[4] = {0, 0, 1, 1}, v1[4] = {0, 1, 1, 0};
  const float cx = (left + right) / 2, cy = (c.top + c.bottom) / 2;
  // Each corner is rotated 17 degrees about the centre. Unrotated corners take xs and ys directly,
  // so cx + dx never introduces rounding into them.
  const float a = c.extra == Extra::Rotated ? 17 * 3.14159265f / 180 : 0, ca = std::cos(a), sa = std::sin(a);
  for (int i = 0; i < 4; ++i) {
    const float dx = xs[i] - cx, dy = ys[i] - cy;
    const float x = a != 0 ? cx + dx * ca - dy * sa : xs[i], y = a != 0 ? cy + dx * sa + dy * ca : ys[i];
    // z 0.5 lies between the backdrop's 0.75 and the Behind quad's 0.25.
    v[i] = {x, y, 0.5f, 1.0f, c.colour, u0[i], v0[i], u1[i], v1[i]};
  }
}

// Draws the case on a fresh reference device and returns its back buffer.
std::vector<uint32_t> Draw(const Case& c, bool pixelByPixel) {
  // The back buffer is backWidth wide and backWidth * 9 / 16 high, so 320 gives 180. Each call
  // builds a fresh headless device, so nothing carries over between the two paths.
  GraphicsOptions options;
  options.headless = true;
  options.renderer = "soft";
  options.desktopWidth = c.backWidth;
  options.desktopHeight = c.backWidth * 9 / 16;
  options.softTuning.softPixelByPixel = pixelByPixel;
  CGraphicsDevice graphics(options);
  RenderDevice* dev = graphics.GetDevice();
  EXPECT_TRUE(dev && dev->Caps().driver == "soft");
  // Returns empty when the soft device is missing. The caller's empty check then fails instead of
  // comparing two empty buffers as equal.
  if (!dev || dev->Caps().driver != "soft") return {};
  AppContext().graphicsDevice = &graphics;
  const int bw = dev->BackBufferWidth(), bh = dev->BackBufferHeight();

  // Distinct seeds give the backdrop, picture and mask different contents. The mask is always
  // translucent, so it has transparent, opaque and partial runs.
  auto backdrop = Texture(*dev, 64, 36, Picture(64, 36, 7, false));
  auto picture = Texture(*dev, c.texW, c.texH, Picture(c.texW, c.texH, 1, c.translucent));
  auto mask = Texture(*dev, 128, 128, Picture(128, 128, 2, true));
  EXPECT_TRUE(backdrop && picture && mask);
  EXPECT_TRUE(graphics.BeginFrame());

  // A backdrop to blend onto: a small picture stretched over the screen.
  LayerVertex back[4] = {{0, 0, 0.75f, 1, 0xFFFFFFFFu, 0, 0, 0, 0},
                         {float(bw), 0, 0.75f, 1, 0xFFFFFFFFu, 1, 0, 0, 0},
                         {float(bw), float(bh), 0.75f, 1, 0xFFFFFFFFu, 1, 1, 0, 0},
                         {0, float(bh), 0.75f, 1, 0xFFFFFFFFu, 0, 1, 0, 0}};
  layergfx::SetBlendMode(0);
  layergfx::SetSamplerFilters(0, Filter::Linear, Filter::Linear, Filter::Linear);
  layergfx::DrawFan(back, 4, StageSetup::Texture, backdrop.get(), nullptr);
  if (c.extra == Extra::Behind) {
    LayerVertex front[4];
    QuadVertices(c, c.left, (c.left + c.right) / 2, front);
    // The front quad covers only the left half, up to the midpoint, at depth 0.25 and coloured
    // half-transparent red, with no texture.
    for (auto& v : front) v.z = 0.25f, v.colour = 0x80FF0000u;
    layergfx::DrawFan(front, 4, StageSetup::Colour, nullptr, nullptr);
  }

  LayerVertex v[4];
  QuadVertices(c, c.left, c.right, v);
  const Filter f = c.linear ? Filter::Linear : Filter::Point;
  layergfx::SetSamplerFilters(0, f, f, f);
  // Stage 1, which holds whichever texture comes second, is always filtered linearly.
  layergfx::SetSamplerFilters(1, Filter::Linear, Filter::Linear, Filter::Linear);
  layergfx::SetBlendMode(c.blendMode);
  layergfx::SetZEnable(c.zEnable);
  if (c.extra == Extra::Fill) {
    layergfx::DrawFan(v, 4, StageSetup::Colour, nullptr, nullptr);
  } else if (c.mask == Mask::Threshold) {
    // The threshold setup binds the mask first and the picture second. Swapping the coordinate
    // sets keeps the half-texel coordinates on the picture and the 0-to-1 coordinates on the mask.
    for (auto& vertex : v) {
      std::swap(vertex.u0, vertex.u1);
      std::swap(vertex.v0, vertex.v1);
    }
    layergfx::DrawFan(v, 4, StageSetup::MaskThreshold, mask.get(), picture.get());
  } else if (c.mask == Mask::Multiply) {
    layergfx::DrawFan(v, 4, StageSetup::MaskMultiply, picture.get(), mask.get());
  } else {
    layergfx::DrawFan(v, 4, StageSetup::Texture, picture.get(), nullptr);
  }
  // Restores the layers' default before the frame ends.
  layergfx::SetZEnable(true);
  dev->EndScene();

  std::vector<uint32_t> pixels(static_cast<size_t>(bw) * bh);
  EXPECT_TRUE(dev->ReadPixels(nullptr, {0, 0, bw, bh}, pixels.data()));
  AppContext().graphicsDevice = nullptr;
  return pixels;
}

TEST(SoftRowLoopTest, LayerDrawsMatchThePixelByPixelPath) {
  const uint32_t white = 0xFFFFFFFFu, faded = 0x80FFFFFFu, tinted = 0xC0FF8040u;
  // clang-format off
  const Case cases[] = {
    // name                                 back  texture    quad                         linear mask             colour       transl. blend z      extra
    {"render target one to one",            1024, 1024, 576, 0, 0, 1024, 576,             false, Mask::None,      white,       false,  0,    true,  Extra::None},
    {"render target scaled to 1280x720",    1280, 1024, 576, 0, 0, 1280, 720,             true,  Mask::None,      white,       false,  0,    true,  Extra::None},
    {"one to one, translucent, faded",      256,  256, 144,  0, 0, 256, 144,              false, Mask::None,      faded,       true,   0,    true,  Extra::None},
    {"scaled, translucent, tinted",         320,  256, 144,  0, 0, 320, 180,              true,  Mask::None,      tinted,      true,   0,    true,  Extra::None},
    {"scaled with point sampling",          320,  256, 144,  0, 0, 320, 180,              false, Mask::None,      white,       false,  0,    true,  Extra::None},
    {"minified",                            256,  256, 144,  10, 20, 190, 121,            true,  Mask::None,      white,       true,   0,    true,  Extra::None},
    {"zoomed past the screen's edges",      256,  256, 144,  -64, -36, 320, 180,          true,  Mask::None,      white,       false,  0,    true,  Extra::None},
    {"moved by fractions of a pixel",       256,  256, 144,  3.25f, 5.5f, 250.75f, 140.5f, false, Mask::None,     faded,       true,   0,    true,  Extra::None},
    {"mask multiplied, one to one",         256,  256, 144,  0, 0, 256, 144,              false, Mask::Multiply,  white,       false,  0,    true,  Extra::None},
    {"mask multiplied, scaled, tinted",     320,  256, 144,  0, 0, 320, 180,              true,  Mask::Multiply,  tinted,      true,   0,    true,  Extra::None},
    {"mask threshold, one to one",          256,  256, 144,  0, 0, 256, 144,              false, Mask::Threshold, faded,       false,  0,    true,  Extra::None},
    {"mask threshold, scaled",              320,  256, 144,  0, 0, 320, 180,              true,  Mask::Threshold, 0x60FFFFFFu, true,   0,    true,  Extra::None},
    {"sprite added (blend mode 4)",         256,  200, 100,  20, 10, 220, 110,            false, Mask::None,      white,       true,   4,    false, Extra::None},
    {"sprite multiplied, scaled (mode 3)",  256,  200, 100,  20, 10, 250, 125,            true,  Mask::None,      tinted,      true,   3,    false, Extra::None},
    {"sprite rotated",                      256,  200, 100,  30, 20, 230, 120,            true,  Mask::None,      white,       true,   0,    false, Extra::Rotated},
    {"fill",                                256,  16, 16,    10, 10, 200, 100,            false, Mask::None,      0x80406080u, false,  0,    true,  Extra::Fill},
    {"fill added (blend mode 1)",           256,  16, 16,    10, 10, 200, 100,            false, Mask::None,      0x80406080u, false,  1,    true,  Extra::Fill},
    {"behind a nearer quad",                256,  256, 144,  0, 0, 256, 144,              true,  Mask::None,      white,       true,   0,    true,  Extra::Behind},
    {"texture coordinates past the edges",  256,  256, 144,  0, 0, 256, 144,              true,  Mask::None,      white,       true,   0,    true,  Extra::PastEdges},
    {"past the edges, point sampled",       256,  256, 144,  0, 0, 256, 144,              false, Mask::None,      faded,       true,   0,    true,  Extra::PastEdges},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // `general` is the pixel-by-pixel path and `rows` is the row loops.
    const std::vector<uint32_t> general = Draw(c, true), rows = Draw(c, false);
    ASSERT_EQ(rows.size(), general.size());
    ASSERT_FALSE(general.empty());
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      // `first` is set only for the first mismatch, because differing++ == 0 is true just once.
      if (rows[i] != general[i] && differing++ == 0) first = i;
    }
    // Reports how many pixels differ along with the index and both hex values of the first one.
    EXPECT_EQ(differing, 0u) << "first at " << first << ": " << std::hex << rows[first] << " instead of "
                             << general[first];
  }
}

}  // namespace
}  // namespace velmora
