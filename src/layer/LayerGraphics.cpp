#include "layer/LayerGraphics.h"

#include <algorithm>
#include <cstring>

#include "base/AppContext.h"
#include "gfx/GraphicsDevice.h"
#include "layer/LayerHost.h"
#include "platform/RenderDevice.h"
#include "res/PictureLoader.h"

namespace velmora::layergfx {

namespace {

LayerRect g_clip = kScreenRect;  // clipping state without a device

GdRect ToGd(const LayerRect& r) { return {r.left, r.top, r.right, r.bottom}; }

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

CGraphicsDevice* Graphics() { return AppContext().graphicsDevice; }

platform::RenderDevice* Device() {
  CGraphicsDevice* g = Graphics();
  return g ? g->GetDevice() : nullptr;
}

int TextureFilterSetting() {
  CGraphicsDevice* g = Graphics();
  return g ? g->Options().iD3DTEXF : 0;
}

bool HalfSizeTextures() {
  CGraphicsDevice* g = Graphics();
  return g && g->Options().bHarfSizeTexture;
}

bool IsStartingUp() {
  ILayerHost* host = GetLayerHost();
  return host && host->IsStartingUp();
}

LayerRect GetClipRect() {
  if (!Device()) return g_clip;
  GdRect r = Graphics()->GetClipRect();
  return {r.left, r.top, r.right, r.bottom};
}

void SetClipRect(const LayerRect* rect) {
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

void DrawFan(const LayerVertex* vertices, int count, StageSetup setup, platform::RenderTexture* texture0,
             platform::RenderTexture* texture1) {
  platform::RenderDevice* d = Device();
  if (!d || count < 3 || count > 8) return;
  platform::TransformedVertex v[8];
  for (int i = 0; i < count; ++i) {
    const LayerVertex& s = vertices[i];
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
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = world[i];
  platform::Matrix4 saved = d->GetTransform(platform::TransformKind::World);
  d->SetTransform(platform::TransformKind::World, m);
  SetupStages(d, setup, texture0, texture1);
  d->Draw(platform::PrimitiveType::TriangleFan, v, count);
  ClearStages(d);
  d->SetTransform(platform::TransformKind::World, saved);
}

void DrawWireRect(const LayerRect& r, uint32_t colour) {
  platform::RenderDevice* d = Device();
  if (!d) return;
  LayerVertex v[4];
  const float xs[4] = {float(r.left), float(r.right), float(r.right), float(r.left)};
  const float ys[4] = {float(r.top), float(r.top), float(r.bottom), float(r.bottom)};
  for (int i = 0; i < 4; ++i) {
    v[i].x = xs[i];
    v[i].y = ys[i];
    v[i].colour = colour;
  }
  d->SetFillMode(platform::FillMode::Wireframe);
  DrawFan(v, 4, StageSetup::Colour, nullptr, nullptr);
  d->SetFillMode(platform::FillMode::Solid);
}

void FillRect(const LayerRect& r, uint32_t colour) {
  platform::RenderDevice* d = Device();
  if (!d) return;
  LayerVertex v[4];
  const float xs[4] = {float(r.left), float(r.right), float(r.right), float(r.left)};
  const float ys[4] = {float(r.top), float(r.top), float(r.bottom), float(r.bottom)};
  for (int i = 0; i < 4; ++i) {
    v[i].x = xs[i];
    v[i].y = ys[i];
    v[i].colour = colour;
  }
  SetBlendMode(0);
  d->SetFillMode(platform::FillMode::Solid);
  SetSamplerFilters(0, Filter::Point, Filter::Point, Filter::Point);
  DrawFan(v, 4, StageSetup::Colour, nullptr, nullptr);
}

std::vector<TileQuad> TileQuads(const LayerImage& image, const LayerRect& source) {
  std::vector<TileQuad> quads;
  for (const ImageTile& tile : image.Tiles()) {
    LayerRect overlap = IntersectRect(tile.area, source);
    if (overlap.Width() <= 0 || overlap.Height() <= 0 || tile.textureWidth <= 0 || tile.textureHeight <= 0) continue;
    TileQuad q;
    q.texture = tile.texture;
    q.area = overlap;
    q.x0 = static_cast<float>(overlap.left - source.left);
    q.y0 = static_cast<float>(overlap.top - source.top);
    q.x1 = static_cast<float>(overlap.right - source.left);
    q.y1 = static_cast<float>(overlap.bottom - source.top);
    q.u0 = static_cast<float>(overlap.left - tile.originX) / tile.textureWidth;
    q.v0 = static_cast<float>(overlap.top - tile.originY) / tile.textureHeight;
    q.u1 = static_cast<float>(overlap.right - tile.originX) / tile.textureWidth;
    q.v1 = static_cast<float>(overlap.bottom - tile.originY) / tile.textureHeight;
    quads.push_back(q);
  }
  return quads;
}

namespace {

// Copies a rectangle of a 32-bit picture into a texture; texels outside the
// picture are transparent, and a fully transparent pixel becomes transparent
// white (so that filtering at the edges does not darken).
bool FillTexture(platform::RenderTexture* texture, const BitmapInfoHeader* dib, int originX, int originY) {
  uint8_t* bits = nullptr;
  int pitch = 0;
  if (!texture->Lock(&bits, &pitch)) return false;
  const int w = DibWidth(dib);
  const int h = DibHeight(dib);
  const bool is4444 = texture->Format() == platform::TextureFormat::A4R4G4B4;
  for (int ty = 0; ty < texture->Height(); ++ty) {
    uint8_t* row = bits + static_cast<size_t>(ty) * pitch;
    int py = originY + ty;
    const uint8_t* src = py >= 0 && py < h ? DibImageRow(dib, py) : nullptr;
    for (int tx = 0; tx < texture->Width(); ++tx) {
      int px = originX + tx;
      uint32_t argb = 0;
      if (src && px >= 0 && px < w) {
        const uint8_t* p = src + 4 * px;
        argb = p[3] == 0 ? 0x00FFFFFFu : (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
      }
      if (is4444) {
        uint16_t v = static_cast<uint16_t>(((argb >> 28) << 12) | (((argb >> 20) & 0xF) << 8) |
                                           (((argb >> 12) & 0xF) << 4) | ((argb >> 4) & 0xF));
        std::memcpy(row + 2 * tx, &v, 2);
      } else {
        std::memcpy(row + 4 * tx, &argb, 4);
      }
    }
  }
  texture->Unlock();
  return true;
}

// A picture cut into textures as the texture cache does: tiles of a side
// that is a power of two of at most 512, placed every side - 2 pixels, each
// copied from one pixel before its origin (except the first row and column).
class PictureImage final : public LayerImage {
 public:
  PictureImage(std::string path, std::string filter, bool mask)
      : name_(std::move(path)), filter_(std::move(filter)), mask_(mask) {}

  bool Load() {
    CGraphicsDevice* graphics = Graphics();
    if (!graphics || !graphics->HasDevice()) return false;
    DibPtr dib = PreparePicture(name_, mask_, filter_, graphics->Options().bHarfSizeTexture);
    if (!dib || DibBitCount(dib.get()) != 32) return false;
    width_ = DibWidth(dib.get());
    height_ = DibHeight(dib.get());
    tiles_.clear();
    owned_.clear();
    if (mask_) return AddTile(*graphics, dib.get(), {0, 0, width_, height_}, 0, 0, width_, height_);
    int side = 1;
    while (side < std::max(width_, height_) && side < 512) side *= 2;
    int step = std::max(1, side - 2);
    for (int y = 0; y < height_; y += step) {
      for (int x = 0; x < width_; x += step) {
        int ox = x == 0 ? 0 : x - 1;
        int oy = y == 0 ? 0 : y - 1;
        LayerRect area{x, y, std::min(width_, x + step), std::min(height_, y + step)};
        if (!AddTile(*graphics, dib.get(), area, ox, oy, side, side)) return false;
      }
    }
    return true;
  }

  const std::string& Name() const override { return name_; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  bool IsLoaded() const override { return !owned_.empty(); }
  void ReloadTextures() override {
    if (!IsLoaded()) Load();
  }
  void ReleaseTextures() override {
    owned_.clear();
    for (auto& tile : tiles_) tile.texture = nullptr;
  }
  const std::vector<ImageTile>& Tiles() const override { return tiles_; }
  float UScale() const override { return tiles_.empty() ? 0 : float(width_) / tiles_[0].textureWidth; }
  float VScale() const override { return tiles_.empty() ? 0 : float(height_) / tiles_[0].textureHeight; }

 private:
  bool AddTile(CGraphicsDevice& graphics, const BitmapInfoHeader* dib, const LayerRect& area, int ox, int oy, int w,
               int h) {
    auto texture = graphics.MakeImageTexture(w, h, false);
    if (!texture || !FillTexture(texture.get(), dib, ox, oy)) return false;
    ImageTile tile;
    tile.texture = texture.get();
    tile.area = area;
    tile.originX = ox;
    tile.originY = oy;
    tile.textureWidth = texture->Width();
    tile.textureHeight = texture->Height();
    tiles_.push_back(tile);
    owned_.push_back(std::move(texture));
    return true;
  }

  std::string name_;
  std::string filter_;
  bool mask_;
  int width_ = 0;
  int height_ = 0;
  std::vector<ImageTile> tiles_;
  std::vector<std::unique_ptr<platform::RenderTexture>> owned_;
};

// A 1024x576 render-target texture; its device objects are dropped around a
// device reset and while its layer is hidden.
class DeviceTarget final : public LayerTarget, public IDeviceResetListener {
 public:
  explicit DeviceTarget(std::string name) : name_(std::move(name)) {
    if (CGraphicsDevice* g = Graphics()) g->AddResetListener(this);
  }
  ~DeviceTarget() override {
    Unbind();
    if (CGraphicsDevice* g = Graphics()) g->RemoveResetListener(this);
  }

  void DropDeviceObjects() override {
    Unbind();
    texture_.reset();
  }
  void RestoreDeviceObjects() override {}
  void RebuildDeviceObjects() override {
    CGraphicsDevice* g = Graphics();
    if (!texture_ && g && g->HasDevice()) texture_ = g->MakeImageTexture(kScreenWidth, kScreenHeight, true);
  }
  bool Bind() override {
    platform::RenderDevice* d = Device();
    if (!d || !texture_) return false;
    saved_ = d->GetRenderTarget();
    bound_ = d->SetRenderTarget(texture_.get());
    return bound_;
  }
  void Unbind() override {
    if (!bound_) return;
    bound_ = false;
    if (platform::RenderDevice* d = Device()) d->SetRenderTarget(saved_);
    saved_ = nullptr;
  }
  platform::RenderTexture* Texture() const override { return texture_.get(); }
  float HalfU() const override { return texture_ ? 0.5f / texture_->Width() : 0; }
  float HalfV() const override { return texture_ ? 0.5f / texture_->Height() : 0; }
  float UScale() const override { return texture_ ? float(kScreenWidth) / texture_->Width() : 0; }
  float VScale() const override { return texture_ ? float(kScreenHeight) / texture_->Height() : 0; }

 private:
  std::string name_;
  std::unique_ptr<platform::RenderTexture> texture_;
  platform::RenderTexture* saved_ = nullptr;
  bool bound_ = false;
};

}  // namespace

std::unique_ptr<LayerImage> LayerImage::FromPicture(const char* path, const char* filterName) {
  if (!path || !*path) return nullptr;
  auto image = std::make_unique<PictureImage>(path, filterName ? filterName : "", false);
  if (!image->Load()) return nullptr;
  return image;
}

std::unique_ptr<LayerImage> LayerImage::FromText(const std::string&, const std::string&, const TextDescriptor&) {
  // No text renderer yet: a text draws nothing, as an empty one does.
  return nullptr;
}

std::unique_ptr<LayerImage> LayerImage::FromMask(const char* path) {
  if (!path || !*path) return nullptr;
  auto image = std::make_unique<PictureImage>(path, "", true);
  if (!image->Load()) return nullptr;
  return image;
}

std::unique_ptr<LayerTarget> LayerTarget::Create(const char* name) {
  if (!Graphics()) return nullptr;
  return std::make_unique<DeviceTarget>(name ? name : "");
}

}  // namespace velmora::layergfx
