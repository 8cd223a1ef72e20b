#include "layer/LayerGraphics.h"

namespace velmora::layergfx {

namespace {
LayerRect g_clip = kScreenRect;
}

platform::RenderDevice* Device() { return nullptr; }
int TextureFilterSetting() { return 0; }
bool HalfSizeTextures() { return false; }
bool IsStartingUp() { return false; }

LayerRect GetClipRect() { return g_clip; }
void SetClipRect(const LayerRect* rect) { g_clip = rect ? *rect : kScreenRect; }
void SetViewport(const LayerRect*) {}
void SetBlendMode(int) {}
void RestoreSamplerFilters(int) {}
void SetSamplerFilters(int, Filter, Filter, Filter) {}
void SetZEnable(bool) {}
void DrawFan(const LayerVertex*, int, StageSetup, platform::RenderTexture*, platform::RenderTexture*) {}
void DrawFan3D(const LayerVertex*, int, const float*, StageSetup, platform::RenderTexture*, platform::RenderTexture*) {}
void DrawWireRect(const LayerRect&, uint32_t) {}
void FillRect(const LayerRect&, uint32_t) {}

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

std::unique_ptr<LayerImage> LayerImage::FromPicture(const char*, const char*) { return nullptr; }
std::unique_ptr<LayerImage> LayerImage::FromText(const std::string&, const std::string&, const TextDescriptor&) {
  return nullptr;
}
std::unique_ptr<LayerImage> LayerImage::FromMask(const char*) { return nullptr; }
std::unique_ptr<LayerTarget> LayerTarget::Create(const char*) { return nullptr; }

}  // namespace velmora::layergfx
