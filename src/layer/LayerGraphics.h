// The layer framework's window onto the graphics subsystem.
//
// Layers reach the graphics device, the texture cache and the start-up
// settings (all from the program context) only through this file, so the tree can be built, ticked and
// traversed without a device (tests, tools): without one, pictures have no
// entry and drawing does nothing. Frame thread only (or the window thread
// while the frame thread is paused).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/TextDescriptor.h"
#include "layer/DrawContext.h"

namespace velmora::platform {
class RenderDevice;
class RenderTexture;
}  // namespace velmora::platform

namespace velmora {
class CGraphicsDevice;
}

namespace velmora::layergfx {

// The graphics device layers draw with: the program context's. Without one
// (before start-up creates it, in tools and tests) nothing draws.
CGraphicsDevice* Graphics();

// The device of the graphics device, or null when there is none.
platform::RenderDevice* Device();

// Start-up settings that decide how layers filter textures.
int TextureFilterSetting();  // iD3DTEXF
bool HalfSizeTextures();     // bHarfSizeTexture
// True while start-up builds the screens (pictures are then released at once
// after loading, so building every screen does not fill video memory).
bool IsStartingUp();

// The device's current clip rectangle; the whole screen when clipping is off.
LayerRect GetClipRect();
// Clips drawing to a logical rectangle; null switches clipping off.
void SetClipRect(const LayerRect* rect);
// Restricts drawing to a logical rectangle; null means the whole screen.
void SetViewport(const LayerRect* rect);
// One of the seven blend modes (0-6); other values change nothing.
void SetBlendMode(int mode);
// Sampler filters of a stage from the iD3DTEXF setting.
void RestoreSamplerFilters(int stage);

// Texture filters (the order of the iD3DTEXF values).
enum class Filter { None, Point, Linear, Anisotropic };
void SetSamplerFilters(int stage, Filter min, Filter mag, Filter mip);
void SetZEnable(bool on);

// A vertex: position (pre-transformed: screen x, y, z, 1/w; untransformed:
// world x, y, z and rhw unused), colour 0xAARRGGBB, two coordinate pairs.
struct LayerVertex {
  float x = 0, y = 0, z = 0, rhw = 1.0f;
  uint32_t colour = 0;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// How the texture stages combine diffuse colour and textures.
enum class StageSetup {
  Colour,         // diffuse only, no texture
  Texture,        // stage 0: texture x diffuse (colour and alpha)
  MaskMultiply,   // picture x diffuse, alpha also x the mask's alpha (t1 = mask)
  MaskThreshold,  // t0 = mask, t1 = picture: the mask's grey level is a
                  // threshold that the diffuse alpha moves (wipes)
};

// Whether drawing inside `rect` (pixels of the current target) can change
// the picture: false only while a frame is drawn again where it changed and
// `rect` lies outside that part. A layer with many draws asks first, and
// makes its state changes either way.
bool MayDraw(const LayerRect& rect);

// Draws a triangle fan with pre-transformed vertices.
void DrawFan(const LayerVertex* vertices, int count, StageSetup setup, platform::RenderTexture* texture0,
             platform::RenderTexture* texture1);
// Draws a triangle fan with world-space vertices through the world matrix
// (row vectors, 16 floats) and the camera.
void DrawFan3D(const LayerVertex* vertices, int count, const float world[16], StageSetup setup,
               platform::RenderTexture* texture0, platform::RenderTexture* texture1);

// Draws a rectangle's outline and one diagonal as a wireframe (two
// triangles) in an ARGB colour.
void DrawWireRect(const LayerRect& rect, uint32_t colour);
// Fills a rectangle with an ARGB colour (blend mode 0, no texture).
void FillRect(const LayerRect& rect, uint32_t colour);

// One texture of a tiled picture. `area` is the part of the picture this
// tile stands for (tiles do not overlap in their areas); texel (0, 0) of the
// texture shows picture pixel (originX, originY).
struct ImageTile {
  platform::RenderTexture* texture = nullptr;
  LayerRect area;
  int originX = 0;
  int originY = 0;
  int textureWidth = 0;
  int textureHeight = 0;
};

// A reference to a picture, a rendered text or a mask in the texture cache.
// Holding it keeps the cache entry; destroying it releases the entry.
class LayerImage {
 public:
  virtual ~LayerImage() = default;

  // Null when the picture (or text) cannot be had.
  static std::unique_ptr<LayerImage> FromPicture(const char* path, const char* filterName);
  static std::unique_ptr<LayerImage> FromText(const std::string& key, const std::string& text,
                                              const TextDescriptor& descriptor);
  // A grey picture as one texture with its luminance as alpha (masks).
  static std::unique_ptr<LayerImage> FromMask(const char* path);

  virtual const std::string& Name() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // The entry's textures exist.
  virtual bool IsLoaded() const = 0;
  virtual void ReloadTextures() = 0;
  virtual void ReleaseTextures() = 0;
  virtual const std::vector<ImageTile>& Tiles() const = 0;
  // Scales and half texels of a one-texture picture (masks).
  virtual float UScale() const = 0;
  virtual float VScale() const = 0;
  virtual float HalfU() const { return 0; }
  virtual float HalfV() const { return 0; }
};

// The part of one tile that a source rectangle shows: where it lies relative
// to the source rectangle's top-left, in picture pixels, and its texture
// coordinates.
struct TileQuad {
  platform::RenderTexture* texture = nullptr;
  LayerRect area;                        // in picture pixels
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // area minus the source's top-left
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// The tiles (rows, then columns, as the image lists them) that overlap the
// source rectangle, cut to it.
std::vector<TileQuad> TileQuads(const LayerImage& image, const LayerRect& source);

// The off-screen 1024x576 picture of a render-target layer.
class LayerTarget {
 public:
  virtual ~LayerTarget() = default;
  static std::unique_ptr<LayerTarget> Create(const char* name);

  virtual void DropDeviceObjects() = 0;
  virtual void RebuildDeviceObjects() = 0;
  // Makes the target render target 0 (remembering the previous one).
  virtual bool Bind() = 0;
  virtual void Unbind() = 0;
  virtual platform::RenderTexture* Texture() const = 0;
  virtual float HalfU() const = 0;
  virtual float HalfV() const = 0;
  virtual float UScale() const = 0;
  virtual float VScale() const = 0;
};

}  // namespace velmora::layergfx
