// Picture cases drawn the same way on every backend: each scene draws into
// its own render target through a CGraphicsDevice and returns the part of
// the picture worth comparing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/GraphicsDevice.h"

namespace velmora::test {

struct ScenePicture {
  std::vector<uint32_t> argb;  // 0xAARRGGBB, rows top to bottom
  int width = 0, height = 0;
  uint32_t At(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

// A texture filled with `argb` (width * height words), managed pool.
std::unique_ptr<platform::RenderTexture> MakeFilledTexture(platform::RenderDevice& dev, int w, int h,
                                                           const std::vector<uint32_t>& argb);
// A deterministic opaque pattern with detail in every channel.
std::vector<uint32_t> TestPattern(int w, int h);

// The seven blend modes (columns) over a destination ramp with alpha 255
// (top row) and 96 (bottom row); source alpha rises downwards in each cell.
ScenePicture DrawBlendModes(CGraphicsDevice& gd);
// A screen-filling world-space quad at z = -224 clipped by SetClipRect
// (100, 60)-(300, 200); the picture shows (90, 50)-(310, 210).
ScenePicture DrawClipRect(CGraphicsDevice& gd);
// A 128x128 picture as a world quad at z = -224 through the default camera
// (one unit = one pixel) at (448, 224) and a second one tilted and farther
// away; the picture shows (320, 160)-(704, 416).
ScenePicture DrawCamera3D(CGraphicsDevice& gd);
// A 64x48 sprite scaled (1.5, 1.25) and rotated 30 degrees about its centre
// with pre-transformed vertices, linear filtering; shows (0, 0)-(160, 128).
ScenePicture DrawRotatedSprite(CGraphicsDevice& gd);

}  // namespace velmora::test
