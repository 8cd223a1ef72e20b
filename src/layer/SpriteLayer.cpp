/*
 * Implements the flat sprite: a picture and optional mask loaded as tiled textures and drawn
 * through a scale-and-rotate transform about the bounds centre. Textures follow visibility through
 * broadcasts 0 and 1 and are reloaded on demand in Draw. Draw sets sampler, depth and viewport
 * state around DrawTiles and restores it afterwards. TileStages picks the stage setup for both
 * sprite kinds.
 */
#include "layer/SpriteLayer.h"

#include <cmath>
#include <utility>

#include "layer/LayoutCells.h"

namespace velmora {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// Scale around (cx, cy), then rotate clockwise on screen, then move back.
struct PlaneTransform {
  float cx, cy, sx, sy, c, s;
  PlaneTransform(float centreX, float centreY, float scaleX, float scaleY, float degrees)
      : cx(centreX),
        cy(centreY),
        sx(scaleX),
        sy(scaleY),
        c(std::cos(degrees * kDegreesToRadians)),
        s(std::sin(degrees * kDegreesToRadians)) {}
  void Apply(float x, float y, float* outX, float* outY) const {
    // At 90 degrees, c = 0 and s = 1, so a point 10 pixels right of the centre ends 10 pixels
    // below it: clockwise on a y-down screen.
    float dx = (x - cx) * sx;
    float dy = (y - cy) * sy;
    *outX = dx * c - dy * s + cx;
    *outY = dx * s + dy * c + cy;
  }
};

}  // namespace

CSpriteLayer::CSpriteLayer(CFrameLayer* parent, int id) : CRenderLayer(parent, id) { SetName("CSpriteLayer"); }

void CSpriteLayer::SetDrawType(int type) { drawType_ = type; }

bool CSpriteLayer::LoadImage(const char* path, bool releaseAtOnce) {
  // The old picture goes first, so a failed load leaves the sprite without one.
  ClearImage();
  image_ = layergfx::LayerImage::FromPicture(path, filterName_.empty() ? nullptr : filterName_.c_str());
  if (!image_) return false;
  int w = image_->Width();
  int h = image_->Height();
  sourceRect_ = {0, 0, w, h};
  // The layer keeps its left and top but takes the picture's size.
  SetRectXYWH(rect_.left, rect_.top, w, h);
  // The textures are released at once, but the image object stays; Draw or broadcast 0 reloads
  // them.
  if (releaseAtOnce) image_->ReleaseTextures();
  return true;
}

void CSpriteLayer::ClearImage() { image_.reset(); }

void CSpriteLayer::SetMagnification(float x, float y) {
  magX_ = x;
  magY_ = y;
}

void CSpriteLayer::SetRotation(float degrees) { rotation_ = degrees; }
bool CSpriteLayer::HasImage() const { return image_ != nullptr; }
bool CSpriteLayer::IsImageLoaded() const { return image_ && image_->IsLoaded(); }
// True when a mask exists and the picture is either absent or loaded.
bool CSpriteLayer::HasMaskReady() const { return mask_ && (!image_ || image_->IsLoaded()); }

// A null name is stored as empty, which LoadImage then passes on as no filter.
void CSpriteLayer::SetFilterName(const char* name) { filterName_ = name ? name : ""; }

bool CSpriteLayer::SetMaskImage(const char* path) {
  mask_.reset();
  // A null or empty path leaves no mask, and the call returns false.
  if (path && *path) mask_ = layergfx::LayerImage::FromMask(path);
  return mask_ != nullptr;
}

int CSpriteLayer::OnBroadcast(int code, LayerParam, LayerParam) {
  // Broadcast 0 reloads and broadcast 1 releases the textures of both picture and mask. Both codes
  // return 1, and any other code returns 0.
  if (code == kBroadcastShown) {
    if (image_ && !image_->IsLoaded()) image_->ReloadTextures();
    if (mask_ && !mask_->IsLoaded()) mask_->ReloadTextures();
    return 1;
  }
  if (code == kBroadcastHidden) {
    if (image_ && image_->IsLoaded()) image_->ReleaseTextures();
    if (mask_ && mask_->IsLoaded()) mask_->ReleaseTextures();
    return 1;
  }
  return 0;
}

int CSpriteLayer::GetDebugText(char* buffer, int size) {
  int length = CRenderLayer::GetDebugText(buffer, size);
  return AppendDebugText(buffer, size, length,
                         "MagnificationX = %f\r\nMagnificationY = %f\r\nRotation = %f\r\nDrawType = %d\r\n", magX_,
                         magY_, rotation_, drawType_);
}

void CSpriteLayer::Draw(const DrawContext& context) {
  if (!image_) return;
  if (!image_->IsLoaded()) image_->ReloadTextures();
  if (mask_ && !mask_->IsLoaded()) mask_->ReloadTextures();
  int setting = layergfx::TextureFilterSetting();
  if (setting == 0) {
    // With setting 0, linear filtering is chosen only when the sprite is magnified or textures are
    // half size; otherwise point sampling is used.
    bool linear = magX_ != 1.0f || magY_ != 1.0f || layergfx::HalfSizeTextures();
    layergfx::Filter f = linear ? layergfx::Filter::Linear : layergfx::Filter::Point;
    layergfx::SetSamplerFilters(0, f, f, f);
  } else {
    layergfx::RestoreSamplerFilters(0);
  }
  // Depth testing is off, and the viewport is the clip rect, only while the tiles draw; both are
  // put back afterwards.
  layergfx::SetZEnable(false);
  layergfx::SetViewport(&context.clip);
  DrawTiles(context);
  layergfx::SetViewport(nullptr);
  layergfx::SetZEnable(true);
  layergfx::RestoreSamplerFilters(0);
}

layergfx::StageSetup CSpriteLayer::TileStages(platform::RenderTexture** maskTexture) const {
  *maskTexture = nullptr;
  // Only the mask's first tile texture is used. maskMode_ 1 selects the threshold setup, and any
  // other value selects multiply.
  if (mask_ && !mask_->Tiles().empty()) {
    *maskTexture = mask_->Tiles().front().texture;
    return maskMode_ == 1 ? layergfx::StageSetup::MaskThreshold : layergfx::StageSetup::MaskMultiply;
  }
  return layergfx::StageSetup::Texture;
}

void CSpriteLayer::DrawTiles(const DrawContext& context) {
  if (!image_) return;
  if (drawType_ >= 0 && drawType_ <= 6) layergfx::SetBlendMode(drawType_);
  platform::RenderTexture* maskTexture = nullptr;
  layergfx::StageSetup stages = TileStages(&maskTexture);
  PlaneTransform transform((context.bounds.left + context.bounds.right) * 0.5f,
                           (context.bounds.top + context.bounds.bottom) * 0.5f, magX_, magY_, rotation_);
  uint32_t colour = (static_cast<uint32_t>(context.opacity & 0xFF) << 24) | 0xFFFFFFu;
  float maskU = mask_ && image_->Width() > 0 ? mask_->UScale() / image_->Width() : 0;
  float maskV = mask_ && image_->Height() > 0 ? mask_->VScale() / image_->Height() : 0;
  float left = static_cast<float>(context.bounds.left);
  float top = static_cast<float>(context.bounds.top);
  for (const layergfx::TileQuad& q : layergfx::TileQuads(*image_, sourceRect_)) {
    const float xs[4] = {q.x0, q.x1, q.x1, q.x0};
    const float ys[4] = {q.y0, q.y0, q.y1, q.y1};
    const float us[4] = {q.u0, q.u1, q.u1, q.u0};
    const float vs[4] = {q.v0, q.v0, q.v1, q.v1};
    const int px[4] = {q.area.left, q.area.right, q.area.right, q.area.left};
    const int py[4] = {q.area.top, q.area.top, q.area.bottom, q.area.bottom};
    layergfx::LayerVertex v[4];
    for (int i = 0; i < 4; ++i) {
      transform.Apply(left + xs[i], top + ys[i], &v[i].x, &v[i].y);
      v[i].x -= 0.5f;
      v[i].y -= 0.5f;
      v[i].colour = colour;
      v[i].u0 = us[i];
      v[i].v0 = vs[i];
      // Mask coordinates come from the untransformed picture pixel position times the per-pixel
      // mask scale.
      v[i].u1 = px[i] * maskU;
      v[i].v1 = py[i] * maskV;
    }
    if (stages == layergfx::StageSetup::MaskThreshold) {
      // The threshold setup reads the mask on stage 0 and the picture on stage 1.
      for (auto& vertex : v) {
        std::swap(vertex.u0, vertex.u1);
        std::swap(vertex.v0, vertex.v1);
      }
      layergfx::DrawFan(v, 4, stages, maskTexture, q.texture);
    } else {
      layergfx::DrawFan(v, 4, stages, q.texture, maskTexture);
    }
  }
}

CSpriteLayer* CSpriteLayer::CreateFromLayout(const CCsvTable& table, int row, CFrameLayer* parent,
                                             const char* folderPrefix) {
  // Rows before 1 give no sprite; otherwise the row becomes the sprite's id.
  if (row < 1) return nullptr;
  LayoutCells cells = ReadLayoutCells(table, row);
  auto* sprite = new CSpriteLayer(parent, row);
  std::string path = std::string(folderPrefix ? folderPrefix : "") + cells.picture;
  // During start-up, the textures are released right after loading.
  sprite->LoadImage(path.c_str(), layergfx::IsStartingUp());
  // The layout rect replaces the size LoadImage took from the picture.
  sprite->SetRectXYWH(cells.x, cells.y, cells.width, cells.height);
  sprite->SetOpacity(255);
  sprite->SetVisible(true);
  return sprite;
}

}  // namespace velmora
