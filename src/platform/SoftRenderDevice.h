// SoftRenderDevice: the reference rasterizer ("soft" backend). Exact and
// deterministic: the same calls give the same pixels on every machine, so
// its pictures serve as golden references, and it needs no display.
//
// [x] textures ARGB8888, XRGB8888, ARGB4444, RGB565 (sampled as 8-bit ARGB)
// [x] managed and default pool; default-pool textures block Reset
// [x] render targets ARGB8888 and XRGB8888; back buffer XRGB8888
// [x] clear of target, depth (float) and stencil (kept, never tested)
// [x] triangle lists, strips and fans; pre-transformed and untransformed
// [x] top-left fill rule, 1/256-pixel vertex snapping, pixel centres at
//     integer coordinates, perspective-correct attributes
// [x] two texture stages (select, modulate, add, add signed, add signed 2x)
// [x] point and bilinear sampling (8-bit weights); anisotropic = bilinear;
//     "none" = point; border addressing with border colour 0
// [x] blending: every factor and operation of RenderDevice.h; each product
//     c * f / 255 rounded to nearest, then added or subtracted with
//     saturation to 0..255
// [x] depth test LESSEQUAL and depth write
// [x] four user clip planes, near and far clipping, viewport scissor
// [x] wireframe fill (edges without their last pixel)
// [x] read-back; present into an SDL window (nearest scaling) or nowhere
// [x] simulated device loss
// [ ] mipmaps (one level only), dithering, stencil test, fog, culling
//
// Speed: a triangle with one diffuse colour, affine texture coordinates
// (pre-transformed with one 1/w) and one depth or no depth test, which is
// what layers draw, runs row by row: each stage samples a run of texels
// (taps worked out once per column for axis-aligned quads), then stages and
// blend go over the run, one loop per stage operation, with span loops for
// normal alpha blending (opaque and transparent stretches skip the
// arithmetic) and per pixel for other blend modes. Everything else
// goes pixel by pixel through the general stage and blend code; both give
// the same pixels (RenderDeviceParams::softPixelByPixel forces the latter).
#pragma once

#include <memory>
#include <vector>

#include "platform/RenderDevice.h"
#include "platform/RenderStateDevice.h"

namespace velmora::platform {

class SoftTexture;
namespace soft_detail {
struct ClipVertex;
struct Raster;
}  // namespace soft_detail

class SoftRenderDevice final : public RenderStateDevice {
 public:
  explicit SoftRenderDevice(const RenderDeviceParams& params);
  ~SoftRenderDevice() override;

  const RenderCaps& Caps() const override { return caps_; }
  std::unique_ptr<RenderTexture> CreateTexture(int width, int height, TextureFormat format, TexturePool pool,
                                               TextureUsage usage) override;
  bool SetRenderTarget(RenderTexture* target) override;
  RenderTexture* GetRenderTarget() const override { return target_; }
  bool Clear(unsigned flags, uint32_t color, float z, uint32_t stencil) override;
  bool BeginScene() override;
  bool EndScene() override;
  bool Draw(PrimitiveType type, const TransformedVertex* vertices, int vertexCount) override;
  bool Draw(PrimitiveType type, const Vertex* vertices, int vertexCount) override;
  bool ReadPixels(RenderTexture* target, const RenderRect& rect, uint32_t* out) override;
  bool Present(const RenderRect& source) override;
  bool PresentPart(const RenderRect& source, const RenderRect& dirty) override;
  CooperativeLevel TestCooperativeLevel() override { return level_; }
  bool Reset(int backBufferWidth, int backBufferHeight) override;
  bool SimulateDeviceLoss() override;

  // Called by a texture's destructor.
  void Forget(SoftTexture* texture);

 private:
  void ResetStates();
  SoftTexture* CurrentTarget() const;
  RenderRect PresentedArea(const RenderRect& source) const;
  template <typename V>
  bool DrawVertices(PrimitiveType type, const V* vertices, int count);
  void DrawPolygon(soft_detail::ClipVertex* poly, int count, bool transformed, const soft_detail::Raster& raster);
  void EnsureDepth(int width, int height);

  RenderCaps caps_;
  std::unique_ptr<SoftTexture> backBuffer_;
  RenderTexture* target_ = nullptr;  // null: the back buffer
  std::vector<float> depth_;
  int depthWidth_ = 0, depthHeight_ = 0;
  int defaultPoolCount_ = 0;
  CooperativeLevel level_ = CooperativeLevel::Ok;
  bool inScene_ = false;
};

}  // namespace velmora::platform
