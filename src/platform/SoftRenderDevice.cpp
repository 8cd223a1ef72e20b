/*
 * Software implementation of the render device: textures keep 32-bit ARGB words, and each draw
 * copies the recorded states into a Raster. Vertices then move to double-precision clip space,
 * each triangle is clipped against user, near, far and guard-band planes, and the polygon is
 * fanned into triangles. FillTriangle covers rows with fixed-point edge functions, and either
 * shades each pixel through Raster::Shade and Write or hands whole runs to RowShader, which must
 * give the same pixels. One float depth buffer serves every target; it only grows until Reset.
 * Default-pool textures are counted so that Reset fails while any exist.
 */
#include "platform/SoftRenderDevice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmora::platform {

namespace {

// round(x / 255) for x in 0..65025.
inline uint32_t Div255(uint32_t x) {
  // Trace: 65025 + 128 = 65153, 65153 >> 8 = 254, (65153 + 254) >> 8 = 255; x = 127 gives 0 and x
  // = 128 gives 1.
  x += 128;
  return (x + (x >> 8)) >> 8;
}

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// C++ division truncates toward zero, so an inexact negative quotient needs one less: -3 / 2 gives
// -1, corrected to -2. The result is clamped to plus or minus 2^30 so it fits an int.
int FloorDiv(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  if ((a % b) != 0 && a < 0) --q;
  return static_cast<int>(std::clamp<int64_t>(q, -(1 << 30), 1 << 30));
}

// The mirror of FloorDiv: 3 / 2 gives 1, raised to 2; negative quotients are already rounded up.
int CeilDiv(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  if ((a % b) != 0 && a > 0) ++q;
  return static_cast<int>(std::clamp<int64_t>(q, -(1 << 30), 1 << 30));
}

bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// 5 gives 8, 8 stays 8, and anything up to 1 gives 1.
int NextPowerOfTwo(int v) {
  int p = 1;
  while (p < v) p <<= 1;
  return p;
}

constexpr int kMaxTextureSize = 8192;
// Vertices farther than this from the origin (in pixels) are not drawn.
constexpr float kMaxCoordinate = 1 << 20;

}  // namespace

// ---------------------------------------------------------------------------

class SoftTexture final : public RenderTexture {
 public:
  // A8R8G8B8 starts as transparent black; every other format starts opaque black until its first
  // Unlock. The 16-bit formats also get a raw buffer of 2 bytes per pixel, which Lock hands out in
  // place of the ARGB words.
  SoftTexture(SoftRenderDevice* device, int width, int height, TextureFormat format, TexturePool pool,
              TextureUsage usage)
      : RenderTexture(width, height, format, pool, usage),
        device_(device),
        argb_(static_cast<size_t>(width) * height, format == TextureFormat::A8R8G8B8 ? 0u : 0xFF000000u) {
    if (BytesPerPixel(format) == 2) raw_.assign(static_cast<size_t>(width) * height * 2, 0);
  }
  // The back buffer is built with a null device, so only textures made by CreateTexture report
  // their end through Forget.
  ~SoftTexture() override {
    if (device_) device_->Forget(this);
  }

  bool Lock(uint8_t** bits, int* pitch) override {
    // Render targets cannot be locked, and a second Lock fails until Unlock.
    if (IsRenderTarget() || locked_) return false;
    locked_ = true;
    if (!raw_.empty()) {
      *bits = raw_.data();
      *pitch = Width() * 2;
    } else {
      *bits = reinterpret_cast<uint8_t*>(argb_.data());
      *pitch = Width() * 4;
    }
    return true;
  }

  // Only Unlock turns what the caller wrote into the ARGB words that are sampled, so a 16-bit
  // texture shows no change until then.
  void Unlock() override {
    if (!locked_) return;
    locked_ = false;
    size_t n = argb_.size();
    switch (Format()) {
      case TextureFormat::A8R8G8B8:
        break;
      case TextureFormat::X8R8G8B8:
        // Forces alpha to 255 whatever the caller wrote in the top byte.
        for (size_t i = 0; i < n; ++i) argb_[i] |= 0xFF000000u;
        break;
      case TextureFormat::A4R4G4B4:
        for (size_t i = 0; i < n; ++i) {
          // The 16-bit word is read little-endian from two bytes.
          uint32_t w = raw_[i * 2] | (raw_[i * 2 + 1] << 8);
          uint32_t a = (w >> 12) & 15, r = (w >> 8) & 15, g = (w >> 4) & 15, b = w & 15;
          // Times 17 copies the nibble into both halves of the byte: 15 gives 255 and 8 gives 136.
          argb_[i] = (a * 17) << 24 | (r * 17) << 16 | (g * 17) << 8 | (b * 17);
        }
        break;
      case TextureFormat::R5G6B5:
        for (size_t i = 0; i < n; ++i) {
          uint32_t w = raw_[i * 2] | (raw_[i * 2 + 1] << 8);
          uint32_t r = (w >> 11) & 31, g = (w >> 5) & 63, b = w & 31;
          // Bit replication widens 5 and 6 bits to 8: 31 gives 255, 16 gives 132, and 63 gives
          // 255.
          argb_[i] = 0xFF000000u | ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
        }
        break;
    }
    MarkContentChanged();
  }

  // Targets that return false here have alpha forced to 255 on every write and clear.
  bool HasAlpha() const { return Format() == TextureFormat::A8R8G8B8 || Format() == TextureFormat::A4R4G4B4; }
  uint32_t* Pixels() { return argb_.data(); }
  const uint32_t* Pixels() const { return argb_.data(); }
  void Detach() { device_ = nullptr; }

 private:
  SoftRenderDevice* device_;
  std::vector<uint32_t> argb_;  // what is sampled (and drawn into)
  std::vector<uint8_t> raw_;    // the locked form of 16-bit formats
  bool locked_ = false;
};

// ---------------------------------------------------------------------------
// Vertex data between transform and rasterization.

// Attributes: diffuse r, g, b, a (0..255), u0, v0, u1, v1.
constexpr int kAttrs = 8;

namespace soft_detail {

struct ClipVertex {
  // Homogeneous position (clip space, or screen * w for pre-transformed
  // vertices) in double precision: clip planes cut near-parallel geometry
  // and float would move the cut by a noticeable part of a pixel.
  double h[4];
  float a[kAttrs];
};

// x and y are pixels, z is in the viewport's depth range and rhw is 1/w. The attributes are not
// divided by w here.
struct ScreenVertex {
  float x, y, z, rhw;
  float a[kAttrs];
};

struct Rgba {
  int r, g, b, a;
};

inline Rgba Unpack(uint32_t c) {
  return {static_cast<int>((c >> 16) & 255), static_cast<int>((c >> 8) & 255), static_cast<int>(c & 255),
          static_cast<int>(c >> 24)};
}

inline uint32_t Pack(const Rgba& c) {
  return static_cast<uint32_t>(c.a) << 24 | static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 |
         static_cast<uint32_t>(c.b);
}

// Everything the pixel loop needs, captured once per draw call.
struct Raster {
  // Rows are `width` words apart, while the depth buffer uses depthPitch, the depth buffer's own
  // width, which can exceed the target's.
  uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  bool targetAlpha = false;
  float* depth = nullptr;
  int depthPitch = 0;
  int sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;  // scissor, exclusive end

  // A null texture samples as opaque white.
  const SoftTexture* tex[kStageCount] = {};
  TextureStage stage[kStageCount];
  TextureFilter minF[kStageCount] = {}, magF[kStageCount] = {};
  int stageCount = 0;  // stages in use (0: diffuse only)

  bool blend = false;
  BlendOp op = BlendOp::Add;
  BlendFactor src = BlendFactor::One, dst = BlendFactor::Zero;
  bool zTest = false, zWrite = false;
  bool pixelByPixel = false;  // no row loops (RenderDeviceParams::softPixelByPixel)

  // Per triangle: which filter each stage uses.
  bool linear[kStageCount] = {};

  // Where a texture coordinate samples along one axis: the texel (point), or
  // the first of two texels and the second one's weight 0..255 (bilinear).
  // Not `valid` outside the range that samples at all (border colour 0).
  struct Tap {
    // i is the texel index; f is the weight of texel i + 1 in 256ths.
    int i = 0, f = 0;
    bool valid = false;
  };

  static Tap PointTap(double u, int size) {
    // Trace: u = 0.5 over 4 texels gives texel 2. u = 1.0 gives 4, which is outside; there is no
    // wrapping or clamping, and NaN also fails the test.
    double fu = std::floor(u * size);
    if (!(fu >= 0 && fu < size)) return {};
    return {static_cast<int>(fu), 0, true};
  }

  static Tap LinearTap(double u, int size) {
    // Texel centres lie at (i + 0.5) / size. u = 0.5 over 4 texels gives x = 1.5: texel 1 and
    // weight 128. u = 0 gives texel -1 (the zero border) at half weight.
    double x = u * size - 0.5;
    if (!(x > -1 && x < size)) return {};
    double x0f = std::floor(x);
    int x0 = static_cast<int>(x0f);
    int fx = static_cast<int>(std::lround((x - x0f) * 256));
    // A weight that rounds to 256 becomes texel i + 1 at weight 0, so f stays within 0..255.
    if (fx == 256) fx = 0, ++x0;
    return {x0, fx, true};
  }

  static Tap AxisTap(bool linear, double u, int size) { return linear ? LinearTap(u, size) : PointTap(u, size); }

  // Taps from AxisTap for the texture's width and height.
  static uint32_t SampleTaps(const SoftTexture* t, bool linear, Tap tx, Tap ty) {
    // Outside the texture on either axis the result is transparent black.
    if (!tx.valid || !ty.valid) return 0;
    const int w = t->Width(), h = t->Height();
    const uint32_t* p = t->Pixels();
    if (!linear) return p[static_cast<size_t>(ty.i) * w + tx.i];
    const int x0 = tx.i, y0 = ty.i;
    const uint32_t fx = static_cast<uint32_t>(tx.f), fy = static_cast<uint32_t>(ty.f);
    auto at = [&](int xx, int yy) -> uint32_t {
      if (xx < 0 || yy < 0 || xx >= w || yy >= h) return 0;
      return p[static_cast<size_t>(yy) * w + xx];
    };
    uint32_t c00 = at(x0, y0), c10 = at(x0 + 1, y0), c01 = at(x0, y0 + 1), c11 = at(x0 + 1, y0 + 1);
    // The four weights always sum to 65536; fx = fy = 128 gives 16384 each.
    uint32_t w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w01 = (256 - fx) * fy, w11 = fx * fy;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      uint32_t s = ((c00 >> shift) & 255) * w00 + ((c10 >> shift) & 255) * w10 + ((c01 >> shift) & 255) * w01 +
                   ((c11 >> shift) & 255) * w11;
      // Adding 32768 rounds the 16.16 result: four texels of 255 give exactly 255.
      out |= ((s + 32768) >> 16) << shift;
    }
    return out;
  }

  static uint32_t Sample(const SoftTexture* t, bool linear, double u, double v) {
    // White keeps a modulating stage from changing the colour it is given.
    if (!t) return 0xFFFFFFFFu;
    return SampleTaps(t, linear, AxisTap(linear, u, t->Width()), AxisTap(linear, v, t->Height()));
  }

  // Trace: Modulate 128 by 128 gives 64; AddSigned 200 and 100 gives 172; AddSigned2x 200 and 100
  // gives 345, clamped to 255.
  static int Op(StageOp op, int a1, int a2) {
    switch (op) {
      case StageOp::SelectArg1:
        return a1;
      case StageOp::SelectArg2:
        return a2;
      case StageOp::Modulate:
        return static_cast<int>(Div255(static_cast<uint32_t>(a1 * a2)));
      case StageOp::Add:
        return std::min(255, a1 + a2);
      case StageOp::AddSigned:
        return Clamp255(a1 + a2 - 128);
      case StageOp::AddSigned2x:
        return Clamp255(2 * (a1 + a2) - 255);
      case StageOp::Disable:
        break;
    }
    return a1;
  }

  // The colour the texture stages produce for one pixel from the texel each
  // stage samples.
  Rgba ShadeTexels(const Rgba& diffuse, const uint32_t* texel) const {
    // Each stage replaces cur, so StageArg::Current reads the previous stage's result, which is
    // the diffuse colour for stage 0.
    Rgba cur = diffuse;
    for (int s = 0; s < stageCount; ++s) {
      const TextureStage& st = stage[s];
      Rgba tex = Unpack(texel[s]);
      auto arg = [&](StageArg a) -> const Rgba& {
        return a == StageArg::Texture ? tex : (a == StageArg::Diffuse ? diffuse : cur);
      };
      const Rgba& c1 = arg(st.colorArg1);
      const Rgba& c2 = arg(st.colorArg2);
      Rgba out;
      out.r = Op(st.colorOp, c1.r, c2.r);
      out.g = Op(st.colorOp, c1.g, c2.g);
      out.b = Op(st.colorOp, c1.b, c2.b);
      // With alpha disabled, the alpha of the previous stage passes through.
      out.a = st.alphaOp == StageOp::Disable ? cur.a : Op(st.alphaOp, arg(st.alphaArg1).a, arg(st.alphaArg2).a);
      cur = out;
    }
    return cur;
  }

  Rgba Shade(const Rgba& diffuse, const double* uv) const {
    uint32_t texel[kStageCount] = {};
    // Stage s takes its coordinates from uv[2s] and uv[2s + 1].
    for (int s = 0; s < stageCount; ++s) texel[s] = Sample(tex[s], linear[s], uv[s * 2], uv[s * 2 + 1]);
    return ShadeTexels(diffuse, texel);
  }

  // Factors run 0..255, standing for 0..1.
  static int Factor(BlendFactor f, int channelS, int channelD, int sa, int da) {
    switch (f) {
      case BlendFactor::Zero:
        return 0;
      case BlendFactor::One:
        return 255;
      case BlendFactor::SrcColor:
        return channelS;
      case BlendFactor::InvSrcColor:
        return 255 - channelS;
      case BlendFactor::SrcAlpha:
        return sa;
      case BlendFactor::InvSrcAlpha:
        return 255 - sa;
      case BlendFactor::DestAlpha:
        return da;
      case BlendFactor::InvDestAlpha:
        return 255 - da;
      case BlendFactor::DestColor:
        return channelD;
      case BlendFactor::InvDestColor:
        return 255 - channelD;
    }
    return 0;
  }

  // Trace for SrcAlpha and InvSrcAlpha with s = 200, sa = 128 and d = 100: ps = Div255(25600) =
  // 100, fd = 127, pd = Div255(12700) = 50, and the result is 150.
  int BlendChannel(int s, int d, int sa, int da, bool alphaChannel) const {
    // For the alpha channel the colour factors use the alpha components.
    int fs = Factor(src, alphaChannel ? sa : s, alphaChannel ? da : d, sa, da);
    int fd = Factor(dst, alphaChannel ? sa : s, alphaChannel ? da : d, sa, da);
    int ps = static_cast<int>(Div255(static_cast<uint32_t>(s * fs)));
    int pd = static_cast<int>(Div255(static_cast<uint32_t>(d * fd)));
    switch (op) {
      case BlendOp::Add:
        return std::min(255, ps + pd);
      case BlendOp::Subtract:
        return std::max(0, ps - pd);
      case BlendOp::RevSubtract:
        return std::max(0, pd - ps);
      case BlendOp::Min:
        // Min and Max ignore both factors.
        return std::min(s, d);
      case BlendOp::Max:
        return std::max(s, d);
    }
    return ps;
  }

  void Write(uint32_t* dstPixel, const Rgba& s) const {
    Rgba out = s;
    if (blend) {
      Rgba d = Unpack(*dstPixel);
      // A target without alpha counts as opaque, so DestAlpha reads 255.
      if (!targetAlpha) d.a = 255;
      out.r = BlendChannel(s.r, d.r, s.a, d.a, false);
      out.g = BlendChannel(s.g, d.g, s.a, d.a, false);
      out.b = BlendChannel(s.b, d.b, s.a, d.a, false);
      out.a = BlendChannel(s.a, d.a, s.a, d.a, true);
    }
    if (!targetAlpha) out.a = 255;
    *dstPixel = Pack(out);
  }

  // The test is less-or-equal, and NaN fails it. The depth is written only for pixels that pass.
  bool DepthPass(int x, int y, float z) const {
    if (!zTest && !zWrite) return true;
    float& d = depth[static_cast<size_t>(y) * depthPitch + x];
    if (zTest && !(z <= d)) return false;
    if (zWrite) d = z;
    return true;
  }
};

}  // namespace soft_detail

using namespace soft_detail;

// ---------------------------------------------------------------------------

SoftRenderDevice::SoftRenderDevice(const RenderDeviceParams& params) : RenderStateDevice(params) {
  // The texture limits come from the parameters, so tests can imitate cards with power-of-two or
  // square-only textures.
  caps_.maxTextureWidth = caps_.maxTextureHeight = kMaxTextureSize;
  caps_.nonPowerOfTwo = !params.softPowerOfTwoOnly;
  caps_.nonSquare = !params.softSquareOnly;
  caps_.textureMemory = params.softTextureMemory;
  caps_.name = "Velmora reference rasterizer";
  caps_.driver = "soft";
  params_.backBufferWidth = std::clamp(params_.backBufferWidth, 1, kMaxTextureSize);
  params_.backBufferHeight = std::clamp(params_.backBufferHeight, 1, kMaxTextureSize);
  // The back buffer is not counted in defaultPoolCount_, because it is not built through
  // CreateTexture.
  backBuffer_ =
      std::make_unique<SoftTexture>(nullptr, params_.backBufferWidth, params_.backBufferHeight, TextureFormat::X8R8G8B8,
                                    TexturePool::Default, TextureUsage::RenderTarget);
  ResetStates();
}

SoftRenderDevice::~SoftRenderDevice() = default;

// Unlike ResetRecordedStates, this also zeroes the clip plane equations, and it makes the back
// buffer the target again.
void SoftRenderDevice::ResetStates() {
  target_ = nullptr;
  ResetRecordedStates(params_.backBufferWidth, params_.backBufferHeight);
  for (auto& p : clipPlanes_) p = {};
  EnsureDepth(params_.backBufferWidth, params_.backBufferHeight);
}

// Each dimension keeps the largest size seen. Growing refills the whole buffer with 1.0 (far), so
// earlier depths are lost.
void SoftRenderDevice::EnsureDepth(int width, int height) {
  if (width <= depthWidth_ && height <= depthHeight_) return;
  depthWidth_ = std::max(width, depthWidth_);
  depthHeight_ = std::max(height, depthHeight_);
  depth_.assign(static_cast<size_t>(depthWidth_) * depthHeight_, 1.0f);
}

std::unique_ptr<RenderTexture> SoftRenderDevice::CreateTexture(int width, int height, TextureFormat format,
                                                               TexturePool pool, TextureUsage usage) {
  if (width <= 0 || height <= 0 || width > kMaxTextureSize || height > kMaxTextureSize) return nullptr;
  // Default-pool textures cannot be made while the device is lost; other pools still can.
  if (level_ != CooperativeLevel::Ok && pool == TexturePool::Default) return nullptr;
  if (usage == TextureUsage::RenderTarget) {
    if (format != TextureFormat::A8R8G8B8 && format != TextureFormat::X8R8G8B8) return nullptr;
    // Render targets must be 32-bit and always live in the Default pool.
    pool = TexturePool::Default;
  }
  // A card with these limits makes the texture larger, as the probes expect.
  if (!caps_.nonSquare) width = height = std::max(width, height);
  if (!caps_.nonPowerOfTwo && (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))) {
    width = NextPowerOfTwo(width);
    height = NextPowerOfTwo(height);
    if (!caps_.nonSquare) width = height = std::max(width, height);
  }
  if (width > kMaxTextureSize || height > kMaxTextureSize) return nullptr;
  auto texture = std::make_unique<SoftTexture>(this, width, height, format, pool, usage);
  // Counted so that Reset can refuse while any remain; Forget takes it off again.
  if (pool == TexturePool::Default) ++defaultPoolCount_;
  return texture;
}

// Called from the texture's destructor. If the texture was the target, drawing falls back to the
// back buffer, which also resets the viewport.
void SoftRenderDevice::Forget(SoftTexture* texture) {
  if (texture->Pool() == TexturePool::Default) --defaultPoolCount_;
  Unbind(texture);
  if (target_ == texture) SetRenderTarget(nullptr);
}

SoftTexture* SoftRenderDevice::CurrentTarget() const {
  return target_ ? static_cast<SoftTexture*>(target_) : backBuffer_.get();
}

// Switching target puts the viewport over the whole new target and grows the depth buffer to cover
// it.
bool SoftRenderDevice::SetRenderTarget(RenderTexture* target) {
  if (target && !target->IsRenderTarget()) return false;
  target_ = target;
  SoftTexture* t = CurrentTarget();
  viewport_ = {0, 0, t->Width(), t->Height(), 0, 1};
  EnsureDepth(t->Width(), t->Height());
  return true;
}

// Only the area DrawArea gives for the viewport is cleared, and the stencil value is ignored.
// Depth rows use the depth buffer's pitch.
bool SoftRenderDevice::Clear(unsigned flags, uint32_t color, float z, uint32_t /*stencil*/) {
  if (level_ != CooperativeLevel::Ok) return false;
  SoftTexture* t = CurrentTarget();
  const RenderRect area = DrawArea(viewport_, t->Width(), t->Height());
  const int x0 = area.left, y0 = area.top, x1 = area.right, y1 = area.bottom;
  // Targets without alpha keep alpha at 255.
  if (!t->HasAlpha()) color |= 0xFF000000u;
  for (int y = y0; y < y1; ++y) {
    if (flags & kClearTarget) std::fill_n(t->Pixels() + static_cast<size_t>(y) * t->Width() + x0, x1 - x0, color);
    if (flags & kClearDepth) std::fill_n(depth_.data() + static_cast<size_t>(y) * depthWidth_ + x0, x1 - x0, z);
  }
  return true;
}

bool SoftRenderDevice::BeginScene() {
  // Nested scenes and scenes on a lost device are refused.
  if (inScene_ || level_ != CooperativeLevel::Ok) return false;
  inScene_ = true;
  return true;
}

bool SoftRenderDevice::EndScene() {
  if (!inScene_) return false;
  inScene_ = false;
  return true;
}

// ---------------------------------------------------------------------------
// Rasterization.

namespace {

// A linear function of absolute pixel coordinates, so At needs no triangle-relative offset.
struct Gradient {
  double a0 = 0, dx = 0, dy = 0;  // value at the origin and its change per pixel
  double At(double x, double y) const { return a0 + dx * x + dy * y; }
};

// Anisotropic filtering is drawn as bilinear.
inline bool IsLinear(TextureFilter f) { return f == TextureFilter::Linear || f == TextureFilter::Anisotropic; }

// A span of source colours (texels, or what the stages made of them)
// modulated by a constant diffuse colour (kModulate) and written with
// blending off or normal alpha blending. Gives the same pixels as
// Raster::Shade + Raster::Write for one modulating stage.
template <bool kBlend, bool kModulate, bool kTargetAlpha>
void BlendSpan(uint32_t* __restrict dst, const uint32_t* __restrict src, int n, uint32_t dr_, uint32_t dg_,
               uint32_t db_, uint32_t da_) {
  for (int i = 0; i < n; ++i) {
    uint32_t s = src[i];
    uint32_t sr = (s >> 16) & 255, sg = (s >> 8) & 255, sb = s & 255, sa = s >> 24;
    if constexpr (kModulate) {
      sr = Div255(sr * dr_);
      sg = Div255(sg * dg_);
      sb = Div255(sb * db_);
      sa = Div255(sa * da_);
    }
    if constexpr (kBlend) {
      uint32_t d = dst[i];
      uint32_t dr = (d >> 16) & 255, dg = (d >> 8) & 255, db = d & 255;
      // Without target alpha, the destination counts as opaque.
      uint32_t da = kTargetAlpha ? d >> 24 : 255;
      uint32_t ia = 255 - sa;
      sr = std::min(255u, Div255(sr * sa) + Div255(dr * ia));
      sg = std::min(255u, Div255(sg * sa) + Div255(dg * ia));
      sb = std::min(255u, Div255(sb * sa) + Div255(db * ia));
      sa = std::min(255u, Div255(sa * sa) + Div255(da * ia));
    }
    if constexpr (!kTargetAlpha) sa = 255;
    dst[i] = sa << 24 | sr << 16 | sg << 8 | sb;
  }
}

// Normal alpha blending of unmodulated colours, two channels at a time in
// 16-bit lanes: c_s sa / 255 + c_d (255 - sa) / 255 for every channel (the
// alpha channel's factors are the same), each product rounded as Div255.
// The sum never exceeds 255: c sa / 255 rounds to at most sa.
template <bool kTargetAlpha>
void BlendSpanPairs(uint32_t* __restrict dst, const uint32_t* __restrict src, int n) {
  // A 32-bit word holds two 8-bit channels at bits 0..7 and 16..23 (blue and red, or green and
  // alpha after >> 8). Multiplying by at most 255 keeps each lane within 65025, so the lanes never
  // overlap.
  constexpr uint32_t kPair = 0x00FF00FFu, kHalf = 0x00800080u;
  auto div255 = [](uint32_t x) {  // Div255 in both lanes
    x += kHalf;
    // The same steps as Div255. The mask after the inner shift stops the low lane's high byte from
    // spilling into the high lane.
    return ((x + ((x >> 8) & kPair)) >> 8) & kPair;
  };
  for (int i = 0; i < n; ++i) {
    const uint32_t s = src[i], d = kTargetAlpha ? dst[i] : dst[i] | 0xFF000000u;
    const uint32_t sa = s >> 24, ia = 255 - sa;
    const uint32_t br = div255((s & kPair) * sa) + div255((d & kPair) * ia);
    const uint32_t ga = div255(((s >> 8) & kPair) * sa) + div255(((d >> 8) & kPair) * ia);
    // ga << 8 puts green and alpha back in place. Alpha becomes 255 when the target has none.
    dst[i] = (br | ga << 8) | (kTargetAlpha ? 0u : 0xFF000000u);
  }
}

template <bool kBlend, bool kModulate, bool kTargetAlpha>
void CopySpan(uint32_t* __restrict dst, const uint32_t* __restrict src, int n, uint32_t dr_, uint32_t dg_, uint32_t db_,
              uint32_t da_) {
  if constexpr (kBlend && !kModulate) {
    // Normal alpha blending writes opaque texels as they are and keeps the
    // target under transparent ones (x 255 / 255 is exact): chunks of either
    // kind skip the arithmetic.
    constexpr int kChunk = 64;
    for (int i = 0; i < n; i += kChunk) {
      const int m = std::min(kChunk, n - i);
      // The AND has alpha 255 only if every texel in the chunk is opaque, and the OR has alpha 0
      // only if every texel is fully transparent.
      uint32_t all = 0xFFFFFFFFu, any = 0;
      for (int k = 0; k < m; ++k) {
        all &= src[i + k];
        any |= src[i + k];
      }
      // Opaque chunks equal the source, since Div255(c * 255) = c and the target's share is 0.
      // Fully transparent chunks leave the target as it is, apart from forcing alpha.
      if ((all >> 24) == 255) {
        std::memcpy(dst + i, src + i, static_cast<size_t>(m) * 4);
      } else if ((any >> 24) == 0) {
        if constexpr (!kTargetAlpha) {
          for (int k = 0; k < m; ++k) dst[i + k] |= 0xFF000000u;
        }
      } else {
        BlendSpanPairs<kTargetAlpha>(dst + i, src + i, m);
      }
    }
  } else {
    // Modulated or unblended spans take the general loop.
    BlendSpan<kBlend, kModulate, kTargetAlpha>(dst, src, n, dr_, dg_, db_, da_);
  }
}

using SpanFn = void (*)(uint32_t*, const uint32_t*, int, uint32_t, uint32_t, uint32_t, uint32_t);

// Eight instantiations chosen at run time from the three flags.
SpanFn PickSpan(bool blend, bool modulate, bool targetAlpha) {
  if (blend) {
    if (modulate) return targetAlpha ? CopySpan<true, true, true> : CopySpan<true, true, false>;
    return targetAlpha ? CopySpan<true, false, true> : CopySpan<true, false, false>;
  }
  if (modulate) return targetAlpha ? CopySpan<false, true, true> : CopySpan<false, true, false>;
  return targetAlpha ? CopySpan<false, false, true> : CopySpan<false, false, false>;
}

// Solves the plane through three samples by Cramer's rule, with det twice the signed area, then
// extrapolates to the origin. Trace: values 0, 1, 0 at (0,0), (1,0), (0,1) give det 1, dx 1 and dy
// 0.
Gradient MakeGradient(const double x[3], const double y[3], double a0, double a1, double a2, double det) {
  Gradient g;
  double ex1 = x[1] - x[0], ey1 = y[1] - y[0], ex2 = x[2] - x[0], ey2 = y[2] - y[0];
  g.dx = ((a1 - a0) * ey2 - (a2 - a0) * ey1) / det;
  g.dy = ((a2 - a0) * ex1 - (a1 - a0) * ex2) / det;
  g.a0 = a0 - g.dx * x[0] - g.dy * y[0];
  return g;
}

// Rounds the interpolated channels and clamps them to 0..255.
Rgba DiffuseOf(const double* a) {
  auto c = [](double v) { return Clamp255(static_cast<int>(std::lround(v))); };
  return {c(a[0]), c(a[1]), c(a[2]), c(a[3])};
}

// The alpha arguments count only when the alpha operation is enabled.
bool ReadsTexture(const TextureStage& st) {
  return st.colorArg1 == StageArg::Texture || st.colorArg2 == StageArg::Texture ||
         (st.alphaOp != StageOp::Disable && (st.alphaArg1 == StageArg::Texture || st.alphaArg2 == StageArg::Texture));
}

// One texture stage over a run, colour and alpha apart so that each loop has
// one operation: the same numbers as Raster::ShadeTexels. The arguments may
// be `out` itself (the current colour): each pixel is read before it is
// written, and the colour loop leaves alpha as it was.
template <StageOp kOp>
void StageColourLoop(const uint32_t* a1, const uint32_t* a2, uint32_t* out, int n) {
  for (int i = 0; i < n; ++i) {
    const uint32_t x = a1[i], y = a2[i];
    // The colour loop keeps out's alpha byte, so an alpha pass can follow it on the same buffer.
    uint32_t c = out[i] & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      c |= static_cast<uint32_t>(
               Raster::Op(kOp, static_cast<int>((x >> shift) & 255), static_cast<int>((y >> shift) & 255)))
           << shift;
    }
    out[i] = c;
  }
}

template <StageOp kOp>
void StageAlphaLoop(const uint32_t* a1, const uint32_t* a2, uint32_t* out, int n) {
  for (int i = 0; i < n; ++i) {
    const int a = Raster::Op(kOp, static_cast<int>(a1[i] >> 24), static_cast<int>(a2[i] >> 24));
    out[i] = (out[i] & 0xFFFFFFu) | static_cast<uint32_t>(a) << 24;
  }
}

template <StageOp kOp>
void StageOpLoop(bool alpha, const uint32_t* a1, const uint32_t* a2, uint32_t* out, int n) {
  if (alpha) {
    StageAlphaLoop<kOp>(a1, a2, out, n);
  } else {
    StageColourLoop<kOp>(a1, a2, out, n);
  }
}

void StageLoop(bool alpha, StageOp op, const uint32_t* a1, const uint32_t* a2, uint32_t* out, int n) {
  switch (op) {
    case StageOp::SelectArg2:
      return StageOpLoop<StageOp::SelectArg2>(alpha, a1, a2, out, n);
    case StageOp::Modulate:
      return StageOpLoop<StageOp::Modulate>(alpha, a1, a2, out, n);
    case StageOp::Add:
      return StageOpLoop<StageOp::Add>(alpha, a1, a2, out, n);
    case StageOp::AddSigned:
      return StageOpLoop<StageOp::AddSigned>(alpha, a1, a2, out, n);
    case StageOp::AddSigned2x:
      return StageOpLoop<StageOp::AddSigned2x>(alpha, a1, a2, out, n);
    case StageOp::SelectArg1:
    // Disable falls back to the first argument, as Raster::Op does.
    case StageOp::Disable:  // as Raster::Op: the first argument
      return StageOpLoop<StageOp::SelectArg1>(alpha, a1, a2, out, n);
  }
}

// The row loop of a triangle with one diffuse colour, one depth (or no depth
// test) and affine texture coordinates: for each run of pixels that pass the
// depth test, every stage samples its texels into a buffer, then the stages
// and the blend go over the run. Where u follows x only and v follows y only
// (the usual quads), the taps of each column are worked out once per
// triangle, and bilinear filtering blends the two texel rows first and then
// along the row. Gives the same pixels as Shade + Write pixel by pixel.
class RowShader {
 public:
  // `uv`: the gradients of u0, v0, u1, v1; columns x0..x1 hold every pixel
  // of the triangle.
  RowShader(const Raster& r, const Rgba& diffuse, const Gradient* uv, const Gradient& z, int x0, int x1)
      : r_(r), diffuse_(diffuse), uv_(uv), z_(z), x0_(x0), x1_(x1) {
    // Columns x0..x1 inclusive; the width is 0 when x1 < x0.
    const size_t width = x1 >= x0 ? static_cast<size_t>(x1 - x0 + 1) : 0;
    // The span functions implement only these two blends; any other blend goes through
    // Raster::Write per pixel.
    const bool normalBlend =
        !r.blend || (r.op == BlendOp::Add && r.src == BlendFactor::SrcAlpha && r.dst == BlendFactor::InvSrcAlpha);
    bool texture = false;
    for (int s = 0; s < r.stageCount; ++s) texture = texture || ReadsTexture(r.stage[s]);
    // One stage modulating texture by diffuse uses ModulateSpan. Other stages that read textures
    // combine into a buffer first. Stages that read no texture give one colour for the whole
    // triangle, computed once.
    if (normalBlend && r.stageCount == 1 && r.stage[0] == TextureStage::Modulate()) {
      mode_ = Mode::ModulateSpan;
    } else if (normalBlend) {
      mode_ = texture ? Mode::ShadedSpan : Mode::ConstantSpan;
    } else {
      mode_ = texture ? Mode::PerPixel : Mode::ConstantPerPixel;
    }
    const bool white = diffuse.r == 255 && diffuse.g == 255 && diffuse.b == 255 && diffuse.a == 255;
    // Modulating by white is exact (Div255(c * 255) = c), so the unmodulated span and its chunk
    // shortcuts serve instead.
    span_ = PickSpan(r.blend, mode_ == Mode::ModulateSpan && !white, r.targetAlpha);
    if (mode_ == Mode::ShadedSpan || mode_ == Mode::PerPixel) {
      shaded_.resize(width);
      diffuseRun_.assign(width, Pack(diffuse));
    }
    if (mode_ == Mode::ConstantSpan || mode_ == Mode::ConstantPerPixel) {
      // None of the constant modes reads a texel, so zeros are passed in their place.
      const uint32_t none[kStageCount] = {};
      constant_ = r.ShadeTexels(diffuse, none);
      shaded_.assign(width, Pack(constant_));
    }
    if (!texture) return;
    for (int s = 0; s < r.stageCount; ++s) {
      Stage& st = stages_[s];
      st.tex = r.tex[s];
      st.linear = r.linear[s];
      st.gu = &uv[s * 2];
      st.gv = &uv[s * 2 + 1];
      st.texels.resize(width);
      if (!st.tex) {
        // Filled once; for such stages Sample returns the buffer unchanged.
        std::fill(st.texels.begin(), st.texels.end(), 0xFFFFFFFFu);
        continue;
      }
      // At(x, y) = a0 + dx x + dy y: with dy = 0, u is the same number on
      // every row (x, y >= 0), and so is v on every column with dx = 0.
      st.separable = st.gu->dy == 0 && st.gv->dx == 0;
      if (!st.separable) continue;
      st.cols.resize(width);
      for (size_t i = 0; i < width; ++i) {
        // u does not depend on y here, so row 0 serves every row.
        st.cols[i] = Raster::AxisTap(st.linear, st.gu->At(x0 + static_cast<int>(i), 0), st.tex->Width());
      }
      if (st.linear) {
        SetUpBilinear(st);
      } else {
        st.contiguous = true;
        for (size_t i = 0; i < width && st.contiguous; ++i) {
          // True for an unscaled point-sampled copy, where pixel i reads texel cols[0].i + i.
          // Sample can then return a pointer straight into the texture row.
          st.contiguous = st.cols[i].valid && st.cols[i].i == st.cols[0].i + static_cast<int>(i);
        }
      }
    }
  }

  // Pixels xl..xr of row py.
  void Row(int py, int xl, int xr, uint32_t* row) {
    // Without a depth test or depth write, the whole span is one run.
    if (!r_.zTest && !r_.zWrite) {
      Run(py, xl, xr, row);
      return;
    }
    // The depth gradient is zero: every pixel has this depth.
    const float z = static_cast<float>(z_.At(xl, py));
    float* depth = r_.depth + static_cast<size_t>(py) * r_.depthPitch;
    int px = xl;
    while (px <= xr) {
      // Skips the pixels that fail, then takes the stretch that passes, writing depth along the
      // way, and shades it as one run. Runs break only where the stored depth changes.
      if (r_.zTest) {
        while (px <= xr && !(z <= depth[px])) ++px;
      }
      const int start = px;
      for (; px <= xr && (!r_.zTest || z <= depth[px]); ++px) {
        if (r_.zWrite) depth[px] = z;
      }
      if (start < px) Run(py, start, px - 1, row);
    }
  }

 private:
  enum class Mode { ModulateSpan, ShadedSpan, ConstantSpan, PerPixel, ConstantPerPixel };

  struct Stage {
    const SoftTexture* tex = nullptr;
    bool linear = false;
    const Gradient* gu = nullptr;
    const Gradient* gv = nullptr;
    bool separable = false;
    bool contiguous = false;        // point: column i reads texel cols[0].i + i
    std::vector<Raster::Tap> cols;  // per column from x0_
    std::vector<uint32_t> texels;   // the run's, from its first pixel
    // Bilinear: per column the first texel + 1 (0 outside the texture) and
    // the weights 256 - fx | fx << 16; a texel row pair blended down, per
    // texel x + 1 (-1 .. w + 1) the channels B, G, R, A less 32768.
    std::vector<int32_t> colIndex;
    std::vector<uint32_t> colWeights;
    std::vector<int16_t> blended;
  };

  static void SetUpBilinear(Stage& st) {
    const int w = st.tex->Width();
    st.colIndex.resize(st.cols.size());
    st.colWeights.resize(st.cols.size());
    for (size_t i = 0; i < st.cols.size(); ++i) {
      const Raster::Tap t = st.cols[i];
      // Outside, the first texel is the zero at x = -1 with all the weight.
      st.colIndex[i] = t.valid ? t.i + 1 : 0;
      // The first texel's weight is in the low 16 bits and the second's in the high, the pair
      // layout _mm_madd_epi16 multiplies.
      st.colWeights[i] = t.valid ? static_cast<uint32_t>(256 - t.f) | static_cast<uint32_t>(t.f) << 16 : 256u;
    }
    // Slots cover texels -1..w + 1, four channels each; -32768 is a biased zero.
    st.blended.assign(static_cast<size_t>(w + 3) * 4, static_cast<int16_t>(-32768));
  }

  // Texel rows y0 and y0 + 1 blended with the weights 256 - fy and fy over
  // texels x0..x1 (-1 <= x0, x1 <= w + 1); outside the texture texels are 0.
  static void BlendRows(Stage& st, int y0, uint32_t fy, int x0, int x1) {
    const int w = st.tex->Width(), h = st.tex->Height();
    const uint32_t gy = 256 - fy;
    // A texel row outside the texture reads as zeros.
    const uint32_t* rowA = y0 >= 0 && y0 < h ? st.tex->Pixels() + static_cast<size_t>(y0) * w : nullptr;
    const uint32_t* rowB = y0 + 1 >= 0 && y0 + 1 < h ? st.tex->Pixels() + static_cast<size_t>(y0 + 1) * w : nullptr;
    int16_t* out = st.blended.data() + 4;  // texel 0
    auto one = [&](int x) {
      const uint32_t a = rowA && x >= 0 && x < w ? rowA[x] : 0u, b = rowB && x >= 0 && x < w ? rowB[x] : 0u;
      for (int c = 0; c < 4; ++c) {
        // At most 255 * 256 = 65280 fits 16 unsigned bits. The bias moves it into the int16 range.
        const uint32_t v = ((a >> (c * 8)) & 255) * gy + ((b >> (c * 8)) & 255) * fy;  // at most 255 * 256
        out[x * 4 + c] = static_cast<int16_t>(static_cast<int32_t>(v) - 32768);
      }
    };
    int x = x0;
#if defined(__SSE2__)
    if (rowA && rowB) {
      // Negative x is handled one texel at a time, since a vector load there would start before
      // the row.
      for (; x < 0 && x <= x1; ++x) one(x);
      const __m128i zero = _mm_setzero_si128(), wa = _mm_set1_epi16(static_cast<int16_t>(gy)),
                    wb = _mm_set1_epi16(static_cast<int16_t>(fy)), bias = _mm_set1_epi16(static_cast<int16_t>(-32768));
      // The vector loop runs only while all four texels lie inside the row.
      for (; x + 3 <= x1 && x + 3 < w; x += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowA + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowB + x));
        // Products of at most 255 * 256 fit 16 bits; the bias wraps them
        // into the signed range.
        const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), wa),
                                         _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wb));
        const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), wa),
                                         _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wb));
        // XOR with 0x8000 is the same as subtracting 32768 modulo 2^16.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 4), _mm_xor_si128(lo, bias));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 4 + 8), _mm_xor_si128(hi, bias));
      }
    }
#endif
    for (; x <= x1; ++x) one(x);
  }

  // Along the row: (256 - fx) v(x0) + fx v(x0 + 1), rounded to 8 bits, for
  // columns c..c+n-1 into `out`.
  static void BlendColumns(const Stage& st, int c, int n, uint32_t* out) {
    const int16_t* v = st.blended.data();
    const int32_t* index = st.colIndex.data() + c;
    const uint32_t* weights = st.colWeights.data() + c;
    int i = 0;
#if defined(__SSE2__)
    // The bias of -32768 on both texels comes back as -32768 * 256.
    const __m128i round = _mm_set1_epi32(32768 * 256 + 32768);
    auto pixel = [&](int k) {
      const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + index[k] * 4));
      // Interleaves the channels of texel x0 with those of x0 + 1, so madd gives v0 * gx + v1 * fx
      // for each channel.
      const __m128i interleaved = _mm_unpacklo_epi16(pair, _mm_unpackhi_epi64(pair, pair));
      const __m128i sum = _mm_madd_epi16(interleaved, _mm_set1_epi32(static_cast<int32_t>(weights[k])));
      return _mm_srli_epi32(_mm_add_epi32(sum, round), 16);
    };
    for (; i + 4 <= n; i += 4) {
      // Each value is already at most 255, so the saturating packs only narrow it to bytes.
      const __m128i p01 = _mm_packs_epi32(pixel(i), pixel(i + 1));
      const __m128i p23 = _mm_packs_epi32(pixel(i + 2), pixel(i + 3));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(p01, p23));
    }
#endif
    for (; i < n; ++i) {
      const int16_t* p = v + index[i] * 4;
      const uint32_t gx = weights[i] & 0xFFFFu, fx = weights[i] >> 16;
      uint32_t texel = 0;
      for (int ch = 0; ch < 4; ++ch) {
        const uint32_t v0 = static_cast<uint32_t>(p[ch] + 32768), v1 = static_cast<uint32_t>(p[ch + 4] + 32768);
        texel |= ((v0 * gx + v1 * fx + 32768) >> 16) << (ch * 8);
      }
      out[i] = texel;
    }
  }

  // The texels of stage `st` for pixels a..a+n-1 of row py.
  const uint32_t* Sample(Stage& st, int py, int a, int n) {
    uint32_t* out = st.texels.data();
    // The buffer was filled with white when the stage was set up.
    if (!st.tex) return out;  // white throughout
    if (!st.separable) {
      for (int i = 0; i < n; ++i)
        out[i] = Raster::Sample(st.tex, st.linear, st.gu->At(a + i, py), st.gv->At(a + i, py));
      return out;
    }
    // v depends only on y here, so one tap serves the whole run.
    const Raster::Tap ty = Raster::AxisTap(st.linear, st.gv->At(0, py), st.tex->Height());
    if (!ty.valid) {
      std::fill_n(out, n, 0u);
      return out;
    }
    const int c = a - x0_;
    const Raster::Tap* tx = st.cols.data() + c;
    if (!st.linear) {
      const uint32_t* row = st.tex->Pixels() + static_cast<size_t>(ty.i) * st.tex->Width();
      // The pointer is into the texture itself, not a copy; callers only read it.
      if (st.contiguous) return row + tx[0].i;
      for (int i = 0; i < n; ++i) out[i] = tx[i].valid ? row[tx[i].i] : 0u;
      return out;
    }
    // The same sum as Raster::SampleTaps, (256 - fy) (c00 (256 - fx) + c10 fx)
    // + fy (c01 (256 - fx) + c11 fx), down first: the texels the run reads,
    // from the first texels at its ends (they move with x one way) or all.
    int x0 = -1, x1 = st.tex->Width() + 1;
    // Taps move monotonically with x, so the two ends bound the texels the run reads. If either
    // end is outside, the whole -1..w + 1 range is blended.
    if (tx[0].valid && tx[n - 1].valid) {
      x0 = std::min(tx[0].i, tx[n - 1].i);
      x1 = std::max(tx[0].i, tx[n - 1].i) + 1;
    }
    // The row pair is blended again for every run, so the cost follows the texel span the run
    // reads.
    BlendRows(st, ty.i, static_cast<uint32_t>(ty.f), x0, x1);
    BlendColumns(st, c, n, out);
    return out;
  }

  void Run(int py, int a, int b, uint32_t* row) {
    const int n = b - a + 1;
    uint32_t* dst = row + a;
    // This path shades pixel by pixel with full coordinates.
    if (a < x0_ || b > x1_) {  // not expected: the columns cover the triangle
      for (int px = a; px <= b; ++px) {
        double uv[4];
        for (int k = 0; k < 4; ++k) uv[k] = uv_[k].At(px, py);
        r_.Write(row + px, r_.Shade(diffuse_, uv));
      }
      return;
    }
    const auto d = [](int c) { return static_cast<uint32_t>(c); };
    switch (mode_) {
      case Mode::ModulateSpan:
        // The diffuse channels are the modulation factors.
        span_(dst, Sample(stages_[0], py, a, n), n, d(diffuse_.r), d(diffuse_.g), d(diffuse_.b), d(diffuse_.a));
        return;
      case Mode::ConstantSpan:
        span_(dst, shaded_.data(), n, 255, 255, 255, 255);
        return;
      case Mode::ConstantPerPixel:
        for (int i = 0; i < n; ++i) r_.Write(dst + i, constant_);
        return;
      case Mode::ShadedSpan:
      case Mode::PerPixel:
        break;
    }
    // The stages one after the other over the run, then the blend.
    const uint32_t* texels[kStageCount] = {};
    for (int s = 0; s < r_.stageCount; ++s) texels[s] = Sample(stages_[s], py, a, n);
    uint32_t* cur = shaded_.data();
    // Each pixel starts at the diffuse colour, which is what stage 0 reads as Current.
    std::copy_n(diffuseRun_.data(), n, cur);
    for (int s = 0; s < r_.stageCount; ++s) {
      const TextureStage& st = r_.stage[s];
      auto arg = [&](StageArg which) -> const uint32_t* {
        return which == StageArg::Texture ? texels[s] : (which == StageArg::Diffuse ? diffuseRun_.data() : cur);
      };
      // x 255 / 255 is exact: modulating by a white diffuse colour (or an
      // opaque one for alpha) selects the other argument, and selecting the
      // current colour changes nothing.
      auto apply = [&](bool alpha, StageOp op, StageArg arg1, StageArg arg2) {
        const bool unit = alpha ? diffuse_.a == 255 : diffuse_.r == 255 && diffuse_.g == 255 && diffuse_.b == 255;
        if (op == StageOp::Modulate && unit && arg2 == StageArg::Diffuse) op = StageOp::SelectArg1;
        if (op == StageOp::Modulate && unit && arg1 == StageArg::Diffuse) op = StageOp::SelectArg2;
        // Selecting the current colour would change nothing, so the loop is skipped.
        if (op == StageOp::SelectArg1 && arg(arg1) == cur) return;
        if (op == StageOp::SelectArg2 && arg(arg2) == cur) return;
        StageLoop(alpha, op, arg(arg1), arg(arg2), cur, n);
      };
      apply(false, st.colorOp, st.colorArg1, st.colorArg2);
      if (st.alphaOp != StageOp::Disable) apply(true, st.alphaOp, st.alphaArg1, st.alphaArg2);
    }
    if (mode_ == Mode::ShadedSpan) {
      span_(dst, cur, n, 255, 255, 255, 255);
    } else {
      // Any blend other than off or normal alpha goes through Raster::Write per pixel.
      for (int i = 0; i < n; ++i) r_.Write(dst + i, Unpack(cur[i]));
    }
  }

  const Raster& r_;
  const Rgba diffuse_;
  const Gradient* uv_;
  const Gradient& z_;
  const int x0_, x1_;
  Mode mode_ = Mode::PerPixel;
  SpanFn span_ = nullptr;
  Rgba constant_{};
  Stage stages_[kStageCount];
  std::vector<uint32_t> shaded_;      // the stages' colours of a run, or the constant one
  std::vector<uint32_t> diffuseRun_;  // the diffuse colour over a run
};

void FillTriangle(const Raster& r, const ScreenVertex* v0, const ScreenVertex* v1, const ScreenVertex* v2) {
  const ScreenVertex* v[3] = {v0, v1, v2};
  int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    // Vertices beyond the coordinate limit, or with non-finite depth or rhw, drop the triangle; a
    // NaN x or y fails the comparison too.
    if (!(std::fabs(v[i]->x) < kMaxCoordinate && std::fabs(v[i]->y) < kMaxCoordinate)) return;
    if (!std::isfinite(v[i]->z) || !std::isfinite(v[i]->rhw)) return;
    // 24.8 fixed point: x = 10.5 becomes 2688.
    X[i] = std::llround(static_cast<double>(v[i]->x) * 256);
    Y[i] = std::llround(static_cast<double>(v[i]->y) * 256);
  }
  // Twice the signed area, in 1/65536 square pixels. Zero means a degenerate triangle. Negative
  // area is reordered to one winding, so neither winding is culled.
  int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
  if (area == 0) return;
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
  }
  // Pixels are sampled at integer coordinates: y from 2.5 to 5.0 covers rows 3..5. The range is
  // then cut to the scissor.
  int ymin = CeilDiv(std::min({Y[0], Y[1], Y[2]}), 256), ymax = FloorDiv(std::max({Y[0], Y[1], Y[2]}), 256);
  ymin = std::max(ymin, r.sy0);
  ymax = std::min(ymax, r.sy1 - 1);
  if (ymin > ymax) return;

  // Attribute planes over the snapped positions.
  double x[3], y[3];
  for (int i = 0; i < 3; ++i) x[i] = X[i] / 256.0, y[i] = Y[i] / 256.0;
  double det = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
  // Equal rhw (pre-transformed vertices with rhw 1, or an orthographic projection) lets attributes
  // be interpolated directly. Otherwise a * rhw and rhw are interpolated and divided per pixel,
  // for perspective-correct results.
  const bool affine = v[0]->rhw == v[1]->rhw && v[1]->rhw == v[2]->rhw;
  Gradient gz = MakeGradient(x, y, v[0]->z, v[1]->z, v[2]->z, det);
  Gradient gw = MakeGradient(x, y, v[0]->rhw, v[1]->rhw, v[2]->rhw, det);
  Gradient ga[kAttrs];
  bool constDiffuse = true;
  for (int k = 0; k < kAttrs; ++k) {
    double a[3];
    for (int i = 0; i < 3; ++i) a[i] = affine ? v[i]->a[k] : static_cast<double>(v[i]->a[k]) * v[i]->rhw;
    ga[k] = MakeGradient(x, y, a[0], a[1], a[2], det);
    // Only the four diffuse channels decide whether the colour is flat.
    if (k < 4 && !(v[0]->a[k] == v[1]->a[k] && v[1]->a[k] == v[2]->a[k])) constDiffuse = false;
  }
  double cd[4] = {v[0]->a[0], v[0]->a[1], v[0]->a[2], v[0]->a[3]};
  const Rgba flatDiffuse = DiffuseOf(cd);

  // Minification or magnification per stage, from the texel footprint of a
  // pixel at the triangle's centre.
  Raster rr = r;
  {
    // rho is the footprint of one pixel in texels. The derivatives of u = (u w) / w come from the
    // quotient rule at the centroid.
    double cx = (x[0] + x[1] + x[2]) / 3, cy = (y[0] + y[1] + y[2]) / 3;
    double w = affine ? 1.0 : gw.At(cx, cy);
    for (int s = 0; s < r.stageCount; ++s) {
      rr.linear[s] = false;
      if (!r.tex[s]) continue;
      const Gradient& gu = ga[4 + s * 2];
      const Gradient& gv = ga[5 + s * 2];
      double dudx = gu.dx, dudy = gu.dy, dvdx = gv.dx, dvdy = gv.dy;
      if (!affine && w != 0) {
        double u = gu.At(cx, cy) / w, vv = gv.At(cx, cy) / w;
        dudx = (gu.dx - u * gw.dx) / w, dudy = (gu.dy - u * gw.dy) / w;
        dvdx = (gv.dx - vv * gw.dx) / w, dvdy = (gv.dy - vv * gw.dy) / w;
      }
      double tw = r.tex[s]->Width(), th = r.tex[s]->Height();
      double rho = std::max(std::hypot(dudx * tw, dvdx * th), std::hypot(dudy * tw, dvdy * th));
      // The 1e-6 margin keeps an exact one-to-one mapping on the magnification filter.
      rr.linear[s] = IsLinear(rho > 1.0 + 1e-6 ? r.minF[s] : r.magF[s]);
    }
  }

  // The row loop takes triangles with one diffuse colour, affine
  // coordinates and one depth, or no depth test.
  const bool flatDepth = (!r.zTest && !r.zWrite) || (gz.dx == 0 && gz.dy == 0);
  std::optional<RowShader> rows;
  bool selfSampled = false;  // a stage reads the target: pixel order matters
  for (int s = 0; s < r.stageCount; ++s) selfSampled = selfSampled || (r.tex[s] && r.tex[s]->Pixels() == r.pixels);
  // The row loop is used only when every condition holds; otherwise each pixel goes through
  // shadePixel.
  if (!r.pixelByPixel && affine && constDiffuse && flatDepth && !selfSampled) {
    // The triangle's column bounds, cut to the scissor.
    const int x0 = std::max(r.sx0, CeilDiv(std::min({X[0], X[1], X[2]}), 256));
    const int x1 = std::min(r.sx1 - 1, FloorDiv(std::max({X[0], X[1], X[2]}), 256));
    rows.emplace(rr, flatDiffuse, ga + 4, gz, x0, x1);
  }

  struct Edge {
    int64_t dx, dy, x0, y0;
    bool topLeft;
  } edges[3];
  for (int i = 0; i < 3; ++i) {
    int j = (i + 1) % 3;
    edges[i] = {X[j] - X[i], Y[j] - Y[i], X[i], Y[i], false};
    // Top-left rule: with the winding fixed, edges with dy < 0, and horizontal edges running
    // right, include pixels lying exactly on them. The other edges exclude them through bias 1, so
    // a pixel on an edge shared by two triangles is drawn once.
    edges[i].topLeft = edges[i].dy < 0 || (edges[i].dy == 0 && edges[i].dx > 0);
  }

  auto shadePixel = [&](int px, int py, uint32_t* dst) {
    double uv[4];
    Rgba diffuse = flatDiffuse;
    if (affine) {
      for (int k = 0; k < 4; ++k) uv[k] = ga[4 + k].At(px, py);
      if (!constDiffuse) {
        double d[4];
        for (int k = 0; k < 4; ++k) d[k] = ga[k].At(px, py);
        diffuse = DiffuseOf(d);
      }
    } else {
      double w = gw.At(px, py);
      // A non-positive interpolated rhw skips the pixel.
      if (!(w > 0)) return;
      for (int k = 0; k < 4; ++k) uv[k] = ga[4 + k].At(px, py) / w;
      if (!constDiffuse) {
        double d[4];
        for (int k = 0; k < 4; ++k) d[k] = ga[k].At(px, py) / w;
        diffuse = DiffuseOf(d);
      }
    }
    if (!rr.DepthPass(px, py, static_cast<float>(gz.At(px, py)))) return;
    rr.Write(dst, rr.Shade(diffuse, uv));
  };

  for (int py = ymin; py <= ymax; ++py) {
    int xl = r.sx0, xr = r.sx1 - 1;
    const int64_t P = static_cast<int64_t>(py) * 256;
    for (const Edge& e : edges) {
      // The edge function at pixel px is K - dy * 256 * px, and the pixel is inside when that is
      // at least the bias. For dy > 0 this bounds px from above, for dy < 0 from below, and a
      // horizontal edge keeps the whole row or none of it.
      int64_t K = e.dx * (P - e.y0) + e.dy * e.x0;
      int64_t bias = e.topLeft ? 0 : 1;
      if (e.dy > 0) {
        xr = std::min(xr, FloorDiv(K - bias, 256 * e.dy));
      } else if (e.dy < 0) {
        xl = std::max(xl, CeilDiv(bias - K, 256 * -e.dy));
      } else if (K < bias) {
        // xl > xr marks the row as empty.
        xl = 1, xr = 0;
      }
    }
    if (xl > xr) continue;
    uint32_t* row = r.pixels + static_cast<size_t>(py) * r.width;
    if (rows) {
      rows->Row(py, xl, xr, row);
      continue;
    }
    for (int px = xl; px <= xr; ++px) shadePixel(px, py, row + px);
  }
}

// An edge without its last pixel, for wireframe drawing.
void DrawLine(const Raster& r, const ScreenVertex& a, const ScreenVertex& b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  if (!(std::fabs(a.x) < kMaxCoordinate && std::fabs(a.y) < kMaxCoordinate && std::fabs(b.x) < kMaxCoordinate &&
        std::fabs(b.y) < kMaxCoordinate)) {
    return;
  }
  // Steps follow the longer axis, and t never reaches 1, so the end pixel is left to the next
  // edge. A zero-length edge draws nothing.
  int steps = static_cast<int>(std::lround(std::max(std::fabs(dx), std::fabs(dy))));
  Raster rr = r;
  // Lines always use the magnification filter.
  for (int s = 0; s < r.stageCount; ++s) rr.linear[s] = IsLinear(r.magF[s]);
  for (int i = 0; i < steps; ++i) {
    double t = static_cast<double>(i) / steps;
    int px = static_cast<int>(std::lround(a.x + t * dx)), py = static_cast<int>(std::lround(a.y + t * dy));
    if (px < r.sx0 || px >= r.sx1 || py < r.sy0 || py >= r.sy1) continue;
    double attr[kAttrs];
    // Attributes are interpolated linearly, without perspective correction.
    for (int k = 0; k < kAttrs; ++k) attr[k] = a.a[k] + t * (b.a[k] - a.a[k]);
    float z = static_cast<float>(a.z + t * (b.z - a.z));
    if (!rr.DepthPass(px, py, z)) continue;
    rr.Write(r.pixels + static_cast<size_t>(py) * r.width + px, rr.Shade(DiffuseOf(attr), attr + 4));
  }
}

}  // namespace

void SoftRenderDevice::DrawPolygon(ClipVertex* poly, int count, bool transformed, const Raster& raster) {
  ScreenVertex sv[16];
  const Viewport& vp = viewport_;
  for (int i = 0; i < count; ++i) {
    const ClipVertex& c = poly[i];
    ScreenVertex& s = sv[i];
    double w = c.h[3];
    // w of zero or NaN drops the whole polygon.
    if (!(w > 0) && !(w < 0)) return;
    double inv = 1.0 / w;
    if (transformed) {
      // Pre-transformed positions were stored as screen * w, so this division gives them back.
      s.x = static_cast<float>(c.h[0] * inv), s.y = static_cast<float>(c.h[1] * inv);
      s.z = static_cast<float>(c.h[2] * inv);
    } else {
      // Normalised x and y map onto the viewport, with y flipped because screen y grows downward,
      // and z maps into minZ..maxZ. Trace: x = 0 across a viewport at 0 of width 1024 gives 512.
      s.x = static_cast<float>(vp.x + (c.h[0] * inv + 1) * vp.width * 0.5);
      s.y = static_cast<float>(vp.y + (1 - c.h[1] * inv) * vp.height * 0.5);
      s.z = static_cast<float>(vp.minZ + c.h[2] * inv * (vp.maxZ - vp.minZ));
    }
    s.rhw = static_cast<float>(inv);
    std::copy(c.a, c.a + kAttrs, s.a);
  }
  if (fillMode_ == FillMode::Wireframe) {
    for (int i = 0; i < count; ++i) DrawLine(raster, sv[i], sv[(i + 1) % count]);
    return;
  }
  // Clipping a triangle by planes leaves a convex polygon, so a fan from vertex 0 covers it.
  for (int i = 1; i + 1 < count; ++i) FillTriangle(raster, &sv[0], &sv[i], &sv[i + 1]);
}

namespace {

void SetAttributes(ClipVertex& c, uint32_t diffuse, float u0, float v0, float u1, float v1) {
  c.a[0] = static_cast<float>((diffuse >> 16) & 255);
  c.a[1] = static_cast<float>((diffuse >> 8) & 255);
  c.a[2] = static_cast<float>(diffuse & 255);
  c.a[3] = static_cast<float>(diffuse >> 24);
  c.a[4] = u0, c.a[5] = v0, c.a[6] = u1, c.a[7] = v1;
}

// Interpolates position and attributes linearly in clip space, before the division by w.
ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, double t) {
  ClipVertex r;
  for (int i = 0; i < 4; ++i) r.h[i] = a.h[i] + t * (b.h[i] - a.h[i]);
  for (int k = 0; k < kAttrs; ++k) r.a[k] = static_cast<float>(a.a[k] + t * (b.a[k] - a.a[k]));
  return r;
}

struct PlaneD {
  double x, y, z, w;
};

double Dot4(const PlaneD& p, const double* c) { return p.x * c[0] + p.y * c[1] + p.z * c[2] + p.w * c[3]; }

MatrixD ToDouble(const Matrix4& m) {
  MatrixD r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) r[i][j] = m.m[i][j];
  }
  return r;
}

MatrixD Multiply(const MatrixD& a, const MatrixD& b) {
  MatrixD r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
    }
  }
  return r;
}

}  // namespace

template <typename V>
bool SoftRenderDevice::DrawVertices(PrimitiveType type, const V* vertices, int count) {
  // Null vertices, a negative count or a lost device fail; a count too small for one triangle
  // draws nothing and succeeds.
  if (level_ != CooperativeLevel::Ok || !vertices || count < 0) return false;
  constexpr bool kTransformed = std::is_same_v<V, TransformedVertex>;

  SoftTexture* target = CurrentTarget();
  Raster r;
  r.pixels = target->Pixels();
  r.width = target->Width();
  r.height = target->Height();
  r.targetAlpha = target->HasAlpha();
  EnsureDepth(r.width, r.height);
  r.depth = depth_.data();
  r.depthPitch = depthWidth_;
  const RenderRect area = DrawArea(viewport_, r.width, r.height);
  r.sx0 = area.left;
  r.sy0 = area.top;
  r.sx1 = area.right;
  r.sy1 = area.bottom;
  // An empty draw area succeeds without drawing.
  if (r.sx0 >= r.sx1 || r.sy0 >= r.sy1) return true;
  for (int s = 0; s < kStageCount; ++s) {
    // Stages are used up to the first one whose colour operation is Disable; later stages are
    // ignored.
    if (stages_[s].colorOp == StageOp::Disable) break;
    r.tex[s] = static_cast<SoftTexture*>(textures_[s]);
    r.stage[s] = stages_[s];
    r.minF[s] = minFilter_[s];
    r.magF[s] = magFilter_[s];
    r.stageCount = s + 1;
  }
  r.blend = blendEnable_;
  r.op = blendOp_;
  r.src = srcBlend_;
  r.dst = dstBlend_;
  r.zTest = zEnable_;
  r.zWrite = zEnable_ && zWrite_;  // without a depth test nothing is written either
  r.pixelByPixel = params_.softPixelByPixel;

  // Planes in clip space: user planes move there through (view * proj)^-1.
  PlaneD planes[kClipPlaneCount + 6];
  int planeCount = 0;
  const MatrixD viewProj = Multiply(ToDouble(view_), ToDouble(projection_));
  MatrixD inv;
  // The minimum pivot of 1e-300 refuses only matrices that are singular in effect. When inversion
  // fails, the user planes are not applied.
  if (!kTransformed && clipMask_ && InverseDouble(viewProj, &inv, 1e-300)) {
    for (int i = 0; i < kClipPlaneCount; ++i) {
      if (!(clipMask_ & (1u << i))) continue;
      const Vec4& p = clipPlanes_[i];
      double q[4];
      // Clip space is x * VP, so x = c * inv and x . p = c . (inv p). A world-space plane
      // therefore becomes q = inv p in clip space.
      for (int k = 0; k < 4; ++k) q[k] = inv[k][0] * p.x + inv[k][1] * p.y + inv[k][2] * p.z + inv[k][3] * p.w;
      planes[planeCount++] = {q[0], q[1], q[2], q[3]};
    }
  }
  if (!kTransformed) {
    planes[planeCount++] = {0, 0, 1, 0};   // near: z >= 0
    planes[planeCount++] = {0, 0, -1, 1};  // far: z <= w
    // Keeps |x| and |y| within 16 w, so screen coordinates stay within 16 viewport half-widths of
    // the centre.
    planes[planeCount++] = {1, 0, 0, 16};  // guard band, keeps coordinates finite
    planes[planeCount++] = {-1, 0, 0, 16};
    planes[planeCount++] = {0, 1, 0, 16};
    planes[planeCount++] = {0, -1, 0, 16};
  }
  const MatrixD wvp = Multiply(ToDouble(world_), viewProj);

  auto convert = [&](const V& in, ClipVertex& c) {
    if constexpr (kTransformed) {
      // w = 1/rhw, or 1 when rhw is not positive and finite. Scaling x, y, z by w lets
      // DrawPolygon's division restore them and rhw.
      double w = (in.rhw > 0 && std::isfinite(in.rhw)) ? 1.0 / in.rhw : 1.0;
      c.h[0] = in.x * w, c.h[1] = in.y * w, c.h[2] = in.z * w, c.h[3] = w;
    } else {
      // The row vector (x, y, z, 1) times world * view * projection.
      for (int k = 0; k < 4; ++k) c.h[k] = in.x * wvp[0][k] + in.y * wvp[1][k] + in.z * wvp[2][k] + wvp[3][k];
    }
    SetAttributes(c, in.diffuse, in.u0, in.v0, in.u1, in.v1);
  };

  auto triangle = [&](const V& a, const V& b, const V& c) {
    ClipVertex bufA[16], bufB[16];
    ClipVertex* cur = bufA;
    ClipVertex* next = bufB;
    convert(a, cur[0]);
    convert(b, cur[1]);
    convert(c, cur[2]);
    int n = 3;
    // Clips against one plane at a time, keeping vertices on the non-negative side and adding a
    // vertex where an edge crosses. It stops once nothing is left.
    for (int p = 0; p < planeCount && n > 0; ++p) {
      int m = 0;
      for (int i = 0; i < n; ++i) {
        const ClipVertex& s = cur[i];
        const ClipVertex& e = cur[(i + 1) % n];
        double ds = Dot4(planes[p], s.h), de = Dot4(planes[p], e.h);
        if (ds >= 0) next[m++] = s;
        // The signs differ, so t = ds / (ds - de) lies in 0..1: ds = 2 and de = -2 give 0.5.
        if ((ds >= 0) != (de >= 0)) next[m++] = Lerp(s, e, ds / (ds - de));
      }
      std::swap(cur, next);
      n = m;
    }
    if (n >= 3) DrawPolygon(cur, n, kTransformed, r);
  };

  switch (type) {
    case PrimitiveType::TriangleList:
      // Vertices left over after the last whole triangle are ignored.
      for (int i = 0; i + 2 < count; i += 3) triangle(vertices[i], vertices[i + 1], vertices[i + 2]);
      break;
    case PrimitiveType::TriangleStrip:
      // The winding alternates along a strip; FillTriangle reorders by sign, so it has no effect.
      for (int i = 0; i + 2 < count; ++i) triangle(vertices[i], vertices[i + 1], vertices[i + 2]);
      break;
    case PrimitiveType::TriangleFan:
      for (int i = 1; i + 1 < count; ++i) triangle(vertices[0], vertices[i], vertices[i + 1]);
      break;
  }
  return true;
}

bool SoftRenderDevice::Draw(PrimitiveType type, const TransformedVertex* vertices, int vertexCount) {
  return DrawVertices(type, vertices, vertexCount);
}

bool SoftRenderDevice::Draw(PrimitiveType type, const Vertex* vertices, int vertexCount) {
  return DrawVertices(type, vertices, vertexCount);
}

bool SoftRenderDevice::ReadPixels(RenderTexture* target, const RenderRect& rect, uint32_t* out) {
  SoftTexture* t = target ? static_cast<SoftTexture*>(target) : backBuffer_.get();
  // A null target means the back buffer. The rectangle must lie wholly inside it, and rows are
  // written one after another with no padding.
  if (!t->IsRenderTarget() || !out) return false;
  if (rect.left < 0 || rect.top < 0 || rect.right > t->Width() || rect.bottom > t->Height() ||
      rect.left >= rect.right || rect.top >= rect.bottom) {
    return false;
  }
  for (int y = rect.top; y < rect.bottom; ++y) {
    const uint32_t* row = t->Pixels() + static_cast<size_t>(y) * t->Width();
    out = std::copy(row + rect.left, row + rect.right, out);
  }
  return true;
}

// The part of the back buffer a present shows: `source` cut to it.
RenderRect SoftRenderDevice::PresentedArea(const RenderRect& source) const {
  // The source cut to the back buffer; it can come out empty.
  const SoftTexture* bb = backBuffer_.get();
  return {std::max(0, source.left), std::max(0, source.top), std::min(bb->Width(), source.right),
          std::min(bb->Height(), source.bottom)};
}

bool SoftRenderDevice::PresentPart(const RenderRect& source, const RenderRect& dirty) {
  // Without a partial callback, the whole source is shown.
  if (!params_.showPicturePart) return Present(source);
  if (level_ != CooperativeLevel::Ok) return false;
  SoftTexture* bb = backBuffer_.get();
  const RenderRect src = PresentedArea(source);
  if (src.left >= src.right || src.top >= src.bottom) return false;
  // The dirty rectangle cut to the source, relative to its corner. Trace: source (100,100,300,200)
  // and dirty (150,50,400,150) give (50,0,200,50).
  RenderRect part{std::max(dirty.left, src.left) - src.left, std::max(dirty.top, src.top) - src.top,
                  std::min(dirty.right, src.right) - src.left, std::min(dirty.bottom, src.bottom) - src.top};
  // No overlap means nothing to show, which still counts as success.
  if (part.left >= part.right || part.top >= part.bottom) return true;
  // The pointer is the source's first pixel, and the back buffer width serves as the row pitch.
  params_.showPicturePart(bb->Pixels() + static_cast<size_t>(src.top) * bb->Width() + src.left, src.Width(),
                          src.Height(), bb->Width(), part);
  return true;
}

bool SoftRenderDevice::Present(const RenderRect& source) {
  if (level_ != CooperativeLevel::Ok) return false;
  SoftTexture* bb = backBuffer_.get();
  const RenderRect src = PresentedArea(source);
  if (src.left >= src.right || src.top >= src.bottom) return false;
  // The window shows it from its own thread: window libraries want to be
  // used from one thread only.
  if (params_.showPicture) {
    // The pointer and pitch are passed as in PresentPart.
    params_.showPicture(bb->Pixels() + static_cast<size_t>(src.top) * bb->Width() + src.left, src.Width(), src.Height(),
                        bb->Width());
  }
  return true;
}

bool SoftRenderDevice::Reset(int backBufferWidth, int backBufferHeight) {
  // As with a real card, resources that live in video memory must be gone.
  if (defaultPoolCount_ > 0) return false;
  // Only sizes within 1..8192 are accepted; anything else fails and changes nothing.
  if (backBufferWidth <= 0 || backBufferHeight <= 0 || backBufferWidth > kMaxTextureSize ||
      backBufferHeight > kMaxTextureSize) {
    return false;
  }
  params_.backBufferWidth = backBufferWidth;
  params_.backBufferHeight = backBufferHeight;
  backBuffer_ = std::make_unique<SoftTexture>(nullptr, backBufferWidth, backBufferHeight, TextureFormat::X8R8G8B8,
                                              TexturePool::Default, TextureUsage::RenderTarget);
  // Dropping the depth buffer makes ResetStates allocate it again at the new size.
  depthWidth_ = depthHeight_ = 0;
  depth_.clear();
  level_ = CooperativeLevel::Ok;
  inScene_ = false;
  ResetStates();
  return true;
}

bool SoftRenderDevice::SimulateDeviceLoss() {
  // Until Reset, draws, clears, presents, scenes and new Default-pool textures are refused.
  level_ = CooperativeLevel::NotReset;
  inScene_ = false;
  return true;
}

}  // namespace velmora::platform
