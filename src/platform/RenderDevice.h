// RenderDevice: the drawing operations the game needs, in its own terms.
//
// The model is a fixed-function pipeline:
// - Textures hold ARGB8888, XRGB8888, ARGB4444 or RGB565 pixels, one level,
//   in the managed or the default pool; render-target textures are drawn into
//   through SetRenderTarget. Pixels are 32-bit words 0xAARRGGBB (16-bit words
//   for the 16-bit formats) in rows top to bottom.
// - Coordinates follow the conventions the game's pictures were made for:
//   pixel centres lie at integer coordinates, so a pre-transformed quad from
//   (-0.5, -0.5) to (w - 0.5, h - 0.5) with texture coordinates 0..1 maps
//   texel centres (at half-integers of u * width) onto pixel centres.
//   Triangles are filled by the top-left rule.
// - Untransformed vertices go through world * view * projection (row
//   vectors, see RenderMath.h), are clipped to 0 <= z <= w and mapped by the
//   viewport; pre-transformed vertices give screen x, y, z and 1/w directly.
// - User clip planes are given in world space; the device moves them into
//   clip space with the current view * projection and clips untransformed
//   vertices against them. Pre-transformed vertices have no world position
//   and are not clipped by them.
// - Drawing is scissored to the viewport (the only clipping of
//   pre-transformed vertices).
// - Two texture stages combine the diffuse colour and the textures; a stage
//   whose texture is unset reads opaque white. Texture addressing is BORDER
//   with border colour 0.
// - Blending: result = op(src * srcFactor, dst * dstFactor) per channel.
//   A target without alpha reads destination alpha as 1.
//
// Threading: one thread at a time uses a device and every texture it made
// (the frame thread while drawing, the window thread for resets while the
// frame thread is paused); a thread passes the device on with HandOffThread
// (ThreadAffinity.h). Textures must be destroyed before their device.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RenderMath.h"
#include "platform/ScreenSize.h"

namespace velmora::platform {

enum class TextureFormat { A8R8G8B8, X8R8G8B8, A4R4G4B4, R5G6B5 };
enum class TexturePool {
  Managed,  // survives a device reset
  Default,  // must be destroyed before a reset
};
enum class TextureUsage { None, RenderTarget };

int BytesPerPixel(TextureFormat format);

struct RenderRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// A texture of a device. Created by RenderDevice::CreateTexture and owned by
// the caller.
class RenderTexture {
 public:
  virtual ~RenderTexture() = default;
  int Width() const { return width_; }
  int Height() const { return height_; }
  TextureFormat Format() const { return format_; }
  TexturePool Pool() const { return pool_; }
  TextureUsage Usage() const { return usage_; }
  bool IsRenderTarget() const { return usage_ == TextureUsage::RenderTarget; }

  // Identifies the texture for the program's life (never reused, unlike an
  // address), and counts changes of its content: whoever compares frames
  // sees a new picture in the same texture.
  uint64_t Serial() const { return serial_; }
  uint64_t ContentVersion() const { return contentVersion_; }
  void MarkContentChanged() { ++contentVersion_; }

  // Gives write access to the pixels (rows of `pitch` bytes); Unlock makes
  // them the texture's content. Render targets cannot be locked (read them
  // with RenderDevice::ReadPixels).
  virtual bool Lock(uint8_t** bits, int* pitch) = 0;
  virtual void Unlock() = 0;

 protected:
  RenderTexture(int width, int height, TextureFormat format, TexturePool pool, TextureUsage usage)
      : width_(width), height_(height), format_(format), pool_(pool), usage_(usage), serial_(NextSerial()) {}

 private:
  static uint64_t NextSerial();

  int width_, height_;
  TextureFormat format_;
  TexturePool pool_;
  TextureUsage usage_;
  uint64_t serial_;
  uint64_t contentVersion_ = 0;
};

enum class BlendOp { Add, Subtract, RevSubtract, Min, Max };
enum class BlendFactor {
  Zero,
  One,
  SrcColor,
  InvSrcColor,
  SrcAlpha,
  InvSrcAlpha,
  DestAlpha,
  InvDestAlpha,
  DestColor,
  InvDestColor
};
enum class TextureFilter { None, Point, Linear, Anisotropic };
enum class FillMode { Solid, Wireframe };
enum class PrimitiveType { TriangleList, TriangleStrip, TriangleFan };
enum class TransformKind { World, View, Projection };

// Texture-stage operations; arguments are 8-bit values in 0..1.
enum class StageOp {
  Disable,      // this stage and the ones after it are off
  SelectArg1,   // a1
  SelectArg2,   // a2
  Modulate,     // a1 * a2
  Add,          // a1 + a2, saturated
  AddSigned,    // a1 + a2 - 0.5, saturated
  AddSigned2x,  // 2 * (a1 + a2 - 0.5), saturated
};
enum class StageArg { Texture, Diffuse, Current };

struct TextureStage {
  StageOp colorOp = StageOp::Disable;
  StageArg colorArg1 = StageArg::Texture, colorArg2 = StageArg::Current;
  StageOp alphaOp = StageOp::Disable;
  StageArg alphaArg1 = StageArg::Texture, alphaArg2 = StageArg::Current;

  // colour = texture x diffuse, alpha = texture x diffuse: the usual stage 0.
  static TextureStage Modulate() {
    return {StageOp::Modulate, StageArg::Texture, StageArg::Diffuse,
            StageOp::Modulate, StageArg::Texture, StageArg::Diffuse};
  }
  static TextureStage Disabled() { return {}; }
  bool operator==(const TextureStage&) const = default;
};

constexpr int kStageCount = 2;
constexpr int kClipPlaneCount = 4;

// A pre-transformed vertex: screen position, 1/w, diffuse colour 0xAARRGGBB,
// texture coordinate sets 0 and 1 (stage i reads set i).
struct TransformedVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float u0, v0, u1, v1;
};

// An untransformed vertex (world space).
struct Vertex {
  float x, y, z;
  uint32_t diffuse;
  float u0, v0, u1, v1;
};

struct Viewport {
  int x = 0, y = 0, width = 0, height = 0;
  float minZ = 0, maxZ = 1;
  bool operator==(const Viewport&) const = default;
};

enum class CooperativeLevel { Ok, Lost, NotReset };

enum ClearFlags : unsigned { kClearTarget = 1, kClearDepth = 2, kClearStencil = 4 };

struct RenderCaps {
  int maxTextureWidth = 0, maxTextureHeight = 0;
  bool nonPowerOfTwo = false;  // textures of any size are made at that size
  bool nonSquare = false;      // width and height may differ
  uint64_t textureMemory = 0;  // estimated bytes available for textures
  std::string name;            // for the system report
  std::string driver;
  // The device draws on the processor although it stands for a graphics
  // card (an OpenGL driver that rasterizes in software): the reference
  // device is then the faster choice.
  bool softwareRasterizer = false;
};

struct RenderDeviceParams {
  int backBufferWidth = kScreenWidth, backBufferHeight = kScreenHeight;
  // The window to present into: an opaque handle that only platform code
  // interprets (the window layer hands it over). Null: no window; `gl`
  // then makes a hidden one of its own, `soft` presents nowhere.
  void* nativeWindow = nullptr;
  // Where `soft` hands each presented picture (rows of `stride` pixels); the
  // receiver copies it before returning. Empty: the picture goes nowhere.
  std::function<void(const uint32_t* pixels, int width, int height, int stride)> showPicture;
  // Where `soft` hands a picture of which only `dirty` (relative to the
  // picture) changed since the one before; empty: showPicture gets it all.
  std::function<void(const uint32_t* pixels, int width, int height, int stride, const RenderRect& dirty)>
      showPicturePart;
  // Reference-device tuning (soft only): imitate a card that rounds texture
  // sizes to powers of two or to squares, and a texture-memory estimate.
  bool softPowerOfTwoOnly = false;
  bool softSquareOnly = false;
  uint64_t softTextureMemory = 512ull << 20;
  // Every pixel through the general stage and blend code, none through the
  // row loops: the reference the row loops are checked against.
  bool softPixelByPixel = false;
};

class RenderDevice {
 public:
  virtual ~RenderDevice() = default;

  virtual const RenderCaps& Caps() const = 0;
  int BackBufferWidth() const { return params_.backBufferWidth; }
  int BackBufferHeight() const { return params_.backBufferHeight; }
  // The back buffer and render-target format of this device.
  virtual TextureFormat BackBufferFormat() const { return TextureFormat::X8R8G8B8; }

  // Null on failure (size 0 or above the maximum, unsupported render-target
  // format). The device may enlarge the size by its caps; the texture
  // reports what it made.
  virtual std::unique_ptr<RenderTexture> CreateTexture(int width, int height, TextureFormat format, TexturePool pool,
                                                       TextureUsage usage) = 0;

  // Render target 0: a render-target texture, or null for the back buffer.
  // Setting it also sets the viewport to the whole target.
  virtual bool SetRenderTarget(RenderTexture* target) = 0;
  virtual RenderTexture* GetRenderTarget() const = 0;

  // Clears the viewport area of the current target (and depth/stencil).
  virtual bool Clear(unsigned flags, uint32_t color, float z, uint32_t stencil) = 0;
  virtual bool BeginScene() = 0;
  virtual bool EndScene() = 0;

  // States. They persist until changed; a reset restores the defaults
  // (blending off, ADD/ONE/ZERO, stage 0 modulate, point filtering, z test
  // and z write on, solid fill, no clip planes, identity transforms).
  virtual void SetAlphaBlendEnable(bool on) = 0;
  virtual void SetBlend(BlendOp op, BlendFactor src, BlendFactor dst) = 0;
  virtual void SetTexture(int stage, RenderTexture* texture) = 0;
  virtual void SetTextureStage(int stage, const TextureStage& setup) = 0;
  virtual void SetSamplerFilter(int stage, TextureFilter min, TextureFilter mag, TextureFilter mip) = 0;
  virtual void SetZEnable(bool on) = 0;
  virtual void SetZWriteEnable(bool on) = 0;
  virtual void SetFillMode(FillMode mode) = 0;
  virtual void SetClipPlane(int index, Vec4 plane) = 0;
  virtual void SetClipPlaneEnable(unsigned mask) = 0;
  virtual void SetViewport(const Viewport& viewport) = 0;
  virtual Viewport GetViewport() const = 0;
  virtual void SetTransform(TransformKind kind, const Matrix4& m) = 0;
  virtual Matrix4 GetTransform(TransformKind kind) const = 0;

  virtual bool Draw(PrimitiveType type, const TransformedVertex* vertices, int vertexCount) = 0;
  virtual bool Draw(PrimitiveType type, const Vertex* vertices, int vertexCount) = 0;

  // Copies a rectangle of a render target (null: the back buffer) as
  // 0xAARRGGBB words, rows top to bottom; a target without alpha reads 0xFF.
  virtual bool ReadPixels(RenderTexture* target, const RenderRect& rect, uint32_t* out) = 0;

  // Shows `source` of the back buffer scaled over the whole window.
  virtual bool Present(const RenderRect& source) = 0;
  // The same when only `dirty` (back-buffer pixels, inside `source`) changed
  // since the last present; a device that cannot show a part shows all.
  virtual bool PresentPart(const RenderRect& source, const RenderRect& dirty) {
    (void)dirty;
    return Present(source);
  }

  // A further limit on drawing and clearing, in pixels of the current
  // target, on top of the viewport; null removes it. It outlives target
  // changes and resets: whoever sets it also takes it away.
  void SetScissor(const RenderRect* rect) {
    hasScissor_ = rect != nullptr;
    if (rect) scissor_ = *rect;
  }

  // Whether the device can draw; after Lost/NotReset the owner destroys its
  // default-pool textures and calls Reset.
  virtual CooperativeLevel TestCooperativeLevel() = 0;
  // Rebuilds the device with a (possibly new) back-buffer size; fails while
  // default-pool textures still exist. States return to their defaults.
  virtual bool Reset(int backBufferWidth, int backBufferHeight) = 0;

  // Test hook: make the device report a lost device until it is reset.
  // Backends that cannot simulate a loss return false.
  virtual bool SimulateDeviceLoss() { return false; }

  const RenderDeviceParams& Params() const { return params_; }

 protected:
  explicit RenderDevice(const RenderDeviceParams& params) : params_(params) {}
  // The pixels of a `width` x `height` target that drawing with `viewport`
  // may touch: the viewport inside the target, cut to the scissor.
  RenderRect DrawArea(const Viewport& viewport, int width, int height) const;

  RenderDeviceParams params_;
  bool hasScissor_ = false;
  RenderRect scissor_;
};

// The render backends, best first: "gl" (OpenGL 3.3), then "soft" (the
// reference rasterizer, which always starts).
struct RenderBackend {
  const char* name;
  std::unique_ptr<RenderDevice> (*create)(const RenderDeviceParams& params, std::string* error);
  bool onlyWhenAsked;
};
std::span<const RenderBackend> RenderBackends();

// The named backend. Null with a reason in `error` when the backend cannot
// start here or the name is unknown.
std::unique_ptr<RenderDevice> CreateRenderDevice(const std::string& backend, const RenderDeviceParams& params,
                                                 std::string* error = nullptr);

// The render backend the player asked for: the environment variable
// VELMORA_RENDERER when it is set, else `option` (the command line's
// --renderer). Empty: the best that works. Nothing else reads either.
std::string RequestedRenderBackend(const std::string& option);

// Whether the only OpenGL of this machine is itself a software rasterizer
// (then `soft` is the faster device). False when no OpenGL can be had.
bool IsOpenGlSoftwareRenderer();

}  // namespace velmora::platform
