/*
 * Connects layers to the program context's graphics device and texture cache. Each drawing and
 * device-state call looks the device up afresh and does nothing when there is none; only the clip
 * rectangle is also kept in a file-level variable, so it can be read back without a device. Draw
 * calls copy layer vertices into the platform's vertex formats, program the two texture stages for
 * the chosen StageSetup, draw a triangle fan and unbind the textures again. Pictures, texts, masks
 * and render targets come from the texture cache, wrapped in LayerImage and LayerTarget
 * implementations that hold their cache entry for their lifetime. TileQuads cuts a tiled picture's
 * textures to a source rectangle.
 */
#include "layer/LayerGraphics.h"

#include <algorithm>
#include <cstring>

#include "base/AppContext.h"
#include "base/AppSystem.h"
#include "gfx/DamageTracker.h"
#include "gfx/GraphicsDevice.h"
#include "gfx/RenderTarget.h"
#include "gfx/TextureCache.h"
#include "layer/LayerHost.h"
#include "platform/RenderDevice.h"

namespace velmora::layergfx {

namespace {

// Records every SetClipRect, even when a device exists, so GetClipRect still has an answer without
// one; it starts as the whole screen.
LayerRect g_clip = kScreenRect;  // clipping state without a device

GdRect ToGd(const LayerRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Maps the four layer filters one to one onto the platform's; a value outside them falls back to
// point filtering.
platform::TextureFilter ToPlatform(Filter f) {
  switch (f) {
    case Filter::None:
      return platform::TextureFilter::None;
    case Filter::Point:
      return platform::TextureFilter::Point;
    case Filter::Linear:
      return platform::TextureFilter::Linear;
    case Filter::Anisotropic:
      return platform::TextureFilter::Anisotropic;
  }
  return platform::TextureFilter::Point;
}

// Programs stages 0 and 1 for a StageSetup. Colour passes the diffuse colour and alpha through
// stage 0, turns stage 1 off and unbinds both textures, then returns before the common binding at
// the end. The other setups bind t0 and t1 (either may be null) after setting their stage state.
void SetupStages(platform::RenderDevice* d, StageSetup setup, platform::RenderTexture* t0,
                 platform::RenderTexture* t1) {
  using platform::StageArg;
  using platform::StageOp;
  using platform::TextureStage;
  switch (setup) {
    case StageSetup::Colour:
      d->SetTextureStage(0, {StageOp::SelectArg1, StageArg::Diffuse, StageArg::Current, StageOp::SelectArg1,
                             StageArg::Diffuse, StageArg::Current});
      d->SetTextureStage(1, TextureStage::Disabled());
      d->SetTexture(0, nullptr);
      d->SetTexture(1, nullptr);
      return;
    case StageSetup::Texture:
      d->SetTextureStage(0, TextureStage::Modulate());
      d->SetTextureStage(1, TextureStage::Disabled());
      break;
    case StageSetup::MaskMultiply:
      d->SetTextureStage(0, TextureStage::Modulate());
      d->SetTextureStage(1, {StageOp::Modulate, StageArg::Diffuse, StageArg::Current, StageOp::Modulate,
                             StageArg::Texture, StageArg::Current});
      break;
    case StageSetup::MaskThreshold:
      // Stage 0 passes the mask texel's colour on and adds the mask to the diffuse alpha with a
      // signed bias. Stage 1 gives picture times diffuse as colour, and adds the diffuse alpha
      // again, signed and doubled, as alpha.
      d->SetTextureStage(0, {StageOp::SelectArg1, StageArg::Texture, StageArg::Current, StageOp::AddSigned,
                             StageArg::Texture, StageArg::Diffuse});
      d->SetTextureStage(1, {StageOp::Modulate, StageArg::Texture, StageArg::Diffuse, StageOp::AddSigned2x,
                             StageArg::Current, StageArg::Diffuse});
      break;
  }
  d->SetTexture(0, t0);
  d->SetTexture(1, t1);
}

// After every draw: no textures bound, stage 1 off.
void ClearStages(platform::RenderDevice* d) {
  d->SetTexture(0, nullptr);
  d->SetTexture(1, nullptr);
  d->SetTextureStage(1, platform::TextureStage::Disabled());
}

}  // namespace

// Read from the context on every call, so a device created or torn down after start-up is seen at
// once.
CGraphicsDevice* Graphics() { return AppContext().graphicsDevice; }

platform::RenderDevice* Device() {
  CGraphicsDevice* g = Graphics();
  return g ? g->GetDevice() : nullptr;
}

int TextureFilterSetting() {
  CGraphicsDevice* g = Graphics();
  // Reads 0 when there is no graphics device.
  return g ? g->Options().iD3DTEXF : 0;
}

bool HalfSizeTextures() {
  CGraphicsDevice* g = Graphics();
  return g && g->Options().bHarfSizeTexture;
}

bool IsStartingUp() {
  CAppSystem* system = AppContext().system;
  return system && system->IsStartingUp();
}

LayerRect GetClipRect() {
  // Without a device, this is the rectangle last passed to SetClipRect, or the whole screen.
  if (!Device()) return g_clip;
  GdRect r = Graphics()->GetClipRect();
  return {r.left, r.top, r.right, r.bottom};
}

void SetClipRect(const LayerRect* rect) {
  // Recorded before the device check, so a later GetClipRect without a device returns it; null
  // records the whole screen.
  g_clip = rect ? *rect : kScreenRect;
  if (!Device()) return;
  if (rect) {
    GdRect r = ToGd(*rect);
    Graphics()->SetClipRect(&r);
  } else {
    Graphics()->SetClipRect(nullptr);
  }
}

void SetViewport(const LayerRect* rect) {
  if (!Device()) return;
  if (rect) {
    GdRect r = ToGd(*rect);
    Graphics()->SetViewport(&r);
  } else {
    Graphics()->SetViewport(nullptr);
  }
}

void SetBlendMode(int mode) {
  if (Device()) Graphics()->SetBlendMode(mode);
}

void RestoreSamplerFilters(int stage) {
  if (Device()) Graphics()->ApplyFilterSetting(stage);
}

void SetSamplerFilters(int stage, Filter min, Filter mag, Filter mip) {
  if (platform::RenderDevice* d = Device())
    d->SetSamplerFilter(stage, ToPlatform(min), ToPlatform(mag), ToPlatform(mip));
}

void SetZEnable(bool on) {
  if (platform::RenderDevice* d = Device()) d->SetZEnable(on);
}

bool MayDraw(const LayerRect& rect) {
  CGraphicsDevice* g = Graphics();
  CDamageTracker* tracker = g ? g->Tracker() : nullptr;
  // With no tracker, or no graphics device, nothing restricts drawing, so the answer is true.
  return !tracker || tracker->MayDraw({rect.left, rect.top, rect.right, rect.bottom});
}

void DrawFan(const LayerVertex* vertices, int count, StageSetup setup, platform::RenderTexture* texture0,
             platform::RenderTexture* texture1) {
  platform::RenderDevice* d = Device();
  // Vertices are copied into a fixed array of 8, so counts outside 3..8 draw nothing; a triangle
  // needs at least 3.
  if (!d || count < 3 || count > 8) return;
  platform::TransformedVertex v[8];
  for (int i = 0; i < count; ++i) {
    const LayerVertex& s = vertices[i];
    // rhw is carried over because these vertices are pre-transformed.
    v[i] = {s.x, s.y, s.z, s.rhw, s.colour, s.u0, s.v0, s.u1, s.v1};
  }
  SetupStages(d, setup, texture0, texture1);
  d->Draw(platform::PrimitiveType::TriangleFan, v, count);
  ClearStages(d);
}

void DrawFan3D(const LayerVertex* vertices, int count, const float world[16], StageSetup setup,
               platform::RenderTexture* texture0, platform::RenderTexture* texture1) {
  platform::RenderDevice* d = Device();
  if (!d || count < 3 || count > 8) return;
  platform::Vertex v[8];
  for (int i = 0; i < count; ++i) {
    const LayerVertex& s = vertices[i];
    v[i] = {s.x, s.y, s.z, s.colour, s.u0, s.v0, s.u1, s.v1};
  }
  platform::Matrix4 m;
  // Row-major copy: world[5] lands in m[1][1], and world[12], world[13], world[14] fill
  // m[3][0..2].
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = world[i];
  // The previous world matrix is put back after drawing, so later 3D draws are not moved by this
  // one.
  platform::Matrix4 saved = d->GetTransform(platform::TransformKind::World);
  d->SetTransform(platform::TransformKind::World, m);
  SetupStages(d, setup, texture0, texture1);
  d->Draw(platform::PrimitiveType::TriangleFan, v, count);
  ClearStages(d);
  d->SetTransform(platform::TransformKind::World, saved);
}

namespace {
// The corners of `r` in fan order, one colour.
void RectCorners(const LayerRect& r, uint32_t colour, LayerVertex (&v)[4]) {
  // Fan order is top-left, top-right, bottom-right, bottom-left: {10, 20, 110, 70} gives (10,20),
  // (110,20), (110,70), (10,70). z and rhw keep their defaults.
  const float xs[4] = {float(r.left), float(r.right), float(r.right), float(r.left)};
  const float ys[4] = {float(r.top), float(r.top), float(r.bottom), float(r.bottom)};
  for (int i = 0; i < 4; ++i) {
    v[i].x = xs[i];
    v[i].y = ys[i];
    v[i].colour = colour;
  }
}
}  // namespace

void DrawWireRect(const LayerRect& r, uint32_t colour) {
  platform::RenderDevice* d = Device();
  if (!d) return;
  LayerVertex v[4];
  RectCorners(r, colour, v);
  // The fan's two triangles share the diagonal from the first corner to the third, which is why
  // the wireframe shows it. Fill mode goes back to solid afterwards so that later draws fill.
  d->SetFillMode(platform::FillMode::Wireframe);
  DrawFan(v, 4, StageSetup::Colour, nullptr, nullptr);
  d->SetFillMode(platform::FillMode::Solid);
}

void FillRect(const LayerRect& r, uint32_t colour) {
  platform::RenderDevice* d = Device();
  if (!d) return;
  LayerVertex v[4];
  RectCorners(r, colour, v);
  // The blend mode, the solid fill and stage 0's point filtering all stay set after the call.
  SetBlendMode(0);
  d->SetFillMode(platform::FillMode::Solid);
  SetSamplerFilters(0, Filter::Point, Filter::Point, Filter::Point);
  DrawFan(v, 4, StageSetup::Colour, nullptr, nullptr);
}

std::vector<TileQuad> TileQuads(const LayerImage& image, const LayerRect& source) {
  std::vector<TileQuad> quads;
  // Tiles come in the order Tiles() lists them. A tile that misses the source, or has no texture
  // size, yields no quad, so the result can be empty.
  for (const ImageTile& tile : image.Tiles()) {
    LayerRect overlap = IntersectRect(tile.area, source);
    if (overlap.Width() <= 0 || overlap.Height() <= 0 || tile.textureWidth <= 0 || tile.textureHeight <= 0) continue;
    TileQuad q;
    q.texture = tile.texture;
    q.area = overlap;
    // For a tile with area {0,0,256,256}, origin (0,0) and a 256x256 texture, and a source of
    // {100,50,400,300}, the overlap is {100,50,256,256}. That gives x0 0, y0 0, x1 156, y1 206,
    // and u0 100/256 = 0.390625, v0 50/256 = 0.1953125, u1 1, v1 1.
    q.x0 = static_cast<float>(overlap.left - source.left);
    q.y0 = static_cast<float>(overlap.top - source.top);
    q.x1 = static_cast<float>(overlap.right - source.left);
    q.y1 = static_cast<float>(overlap.bottom - source.top);
    // Texture coordinates are measured from the tile's origin, not from its area, because texel
    // (0,0) shows picture pixel (originX, originY).
    q.u0 = static_cast<float>(overlap.left - tile.originX) / tile.textureWidth;
    q.v0 = static_cast<float>(overlap.top - tile.originY) / tile.textureHeight;
    q.u1 = static_cast<float>(overlap.right - tile.originX) / tile.textureWidth;
    q.v1 = static_cast<float>(overlap.bottom - tile.originY) / tile.textureHeight;
    quads.push_back(q);
  }
  return quads;
}

namespace {

// A picture, text or mask entry of the texture cache.
class CacheImage final : public LayerImage {
 public:
  CacheImage(CTextureCache* cache, CTextureEntry* entry, std::string name)
      : cache_(cache), entry_(entry), name_(std::move(name)) {}
  // Releases the entry this image holds; FromEntry never creates an image with a null entry.
  ~CacheImage() override { cache_->Release(entry_); }

  const std::string& Name() const override { return name_; }
  int Width() const override { return entry_->imageWidth; }
  int Height() const override { return entry_->imageHeight; }
  // Loaded means the entry has device objects and is not marked idle.
  bool IsLoaded() const override { return entry_->HasDeviceObjects() && !entry_->idle; }
  void ReloadTextures() override { cache_->RestoreEntry(entry_); }
  void ReleaseTextures() override { cache_->DropEntry(entry_); }
  const std::vector<ImageTile>& Tiles() const override {
    // Rebuilt from the entry into a mutable member on every call, so the returned reference holds
    // only until the next Tiles() call on this image. Grid cells without a texture are skipped.
    tiles_.clear();
    for (const auto& row : entry_->tiles) {
      for (const CTextureTile& t : row) {
        if (!t.texture) continue;
        ImageTile tile;
        tile.texture = t.texture.get();
        tile.area = {t.areaLeft, t.areaTop, t.areaRight, t.areaBottom};
        tile.originX = t.copyX;
        tile.originY = t.copyY;
        tile.textureWidth = t.texture->Width();
        tile.textureHeight = t.texture->Height();
        tiles_.push_back(tile);
      }
    }
    return tiles_;
  }
  float UScale() const override { return entry_->uScale; }
  float VScale() const override { return entry_->vScale; }
  float HalfU() const override { return entry_->halfTexelU; }
  float HalfV() const override { return entry_->halfTexelV; }

 private:
  CTextureCache* cache_;
  CTextureEntry* entry_;
  std::string name_;
  mutable std::vector<ImageTile> tiles_;
};

// A render target of the texture cache.
class CacheTarget final : public LayerTarget {
 public:
  explicit CacheTarget(CTextureCache* cache) : target_(cache) {}
  bool Create(const char* name) { return target_.Create(name); }

  void DropDeviceObjects() override { target_.DropDeviceObjects(); }
  void RebuildDeviceObjects() override { target_.RestoreDeviceObjects(); }
  bool Bind() override { return target_.Bind(); }
  void Unbind() override { target_.Unbind(); }
  platform::RenderTexture* Texture() const override { return target_.Texture(); }
  // Every scale and half texel reads 0 until the render target has an entry.
  float HalfU() const override { return target_.Entry() ? target_.Entry()->halfTexelU : 0; }
  float HalfV() const override { return target_.Entry() ? target_.Entry()->halfTexelV : 0; }
  float UScale() const override { return target_.Entry() ? target_.Entry()->uScale : 0; }
  float VScale() const override { return target_.Entry() ? target_.Entry()->vScale : 0; }

 private:
  CRenderTarget target_;
};

std::unique_ptr<LayerImage> FromEntry(CTextureCache* cache, CTextureEntry* entry, const char* name) {
  // A null entry from the cache becomes a null image, not an image with nothing to release.
  if (!entry) return nullptr;
  return std::make_unique<CacheImage>(cache, entry, name ? name : "");
}

}  // namespace

std::unique_ptr<LayerImage> LayerImage::FromPicture(const char* path, const char* filterName) {
  CTextureCache* cache = AppContext().textureCache;
  if (!cache || !path || !*path) return nullptr;
  // An empty filter name is passed as null, the same as having no filter.
  return FromEntry(cache, cache->GetImage(path, filterName && *filterName ? filterName : nullptr, false), path);
}

std::unique_ptr<LayerImage> LayerImage::FromText(const std::string& key, const std::string& text,
                                                 const TextDescriptor& descriptor) {
  CTextureCache* cache = AppContext().textureCache;
  // Empty text yields no image. The key, not the text, names the entry.
  if (!cache || text.empty()) return nullptr;
  return FromEntry(cache, cache->GetText(key.c_str(), text.c_str(), descriptor), key.c_str());
}

std::unique_ptr<LayerImage> LayerImage::FromMask(const char* path) {
  CTextureCache* cache = AppContext().textureCache;
  if (!cache || !path || !*path) return nullptr;
  // Differs from FromPicture only in passing no filter and true as the third argument.
  return FromEntry(cache, cache->GetImage(path, nullptr, true), path);
}

std::unique_ptr<LayerTarget> LayerTarget::Create(const char* name) {
  CTextureCache* cache = AppContext().textureCache;
  if (!cache) return nullptr;
  auto target = std::make_unique<CacheTarget>(cache);
  // If the cache cannot create the target, the new object is destroyed here and the caller gets
  // null.
  if (!target->Create(name ? name : "")) return nullptr;
  return target;
}

}  // namespace velmora::layergfx
