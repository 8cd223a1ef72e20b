/*
 * Renders a text line, or a special-character picture, into a layer image and draws it in up to
 * six passes: a shadow, a four-way outline and a fill. The setters (SetText, SetSpecialChar,
 * SetFace, SetCellSize) store what to show, and Rebuild turns the layer's name and the text
 * descriptor into `image_` and the text size. Draw places that size inside the layer's bounds and
 * checks the area the passes can reach with PassBounds. Each pass then goes through DrawPass,
 * which turns and scales the image's tiles about the text's centre.
 */
#include "layer/StringLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "layer/LayoutCells.h"

namespace velmora {

CStringLayer::CStringLayer(CFrameLayer* parent, int id) : CRenderLayer(parent, id) {
  SetName("CStringLayer");
  // SetName in the body above reaches this class's override, which sets hasText_; clearing it
  // again keeps the default name "CStringLayer" from ever being rendered as text.
  hasText_ = false;
}

void CStringLayer::SetName(const char* text) {
  CRenderLayer::SetName(text);
  // Every name change counts as content, including the special-character paths set below, so
  // Rebuild will render or load it.
  hasText_ = true;
}

void CStringLayer::SetCellSize(int width, int height) {
  descriptor_.cellWidth = width;
  descriptor_.cellHeight = height;
}

void CStringLayer::SetFace(const char* face) {
  // A null face becomes empty; a longer face is cut to fit the descriptor's buffer.
  std::snprintf(descriptor_.face, sizeof descriptor_.face, "%s", face ? face : "");
}

void CStringLayer::SetText(const char* text) {
  // Picture mode is left even when the call then returns early for unchanged text, so a special
  // character followed by SetText goes back to text mode.
  pictureMode_ = false;
  const char* current = GetName();
  if (hasText_ && text && current && std::strcmp(text, current) == 0) return;
  // Once content was given, a null or empty text on a layer whose name is already null changes
  // nothing.
  if (hasText_ && (!text || !*text) && !current) return;
  SetName(text);
  Rebuild();
}

void CStringLayer::SetSpecialChar(int number) {
  char path[64];
  // The number is padded to two digits: 7 gives "07.png", while 123 stays "123.png".
  std::snprintf(path, sizeof path, ".\\Screen.pak|SPChar|%02d.png", number);
  SetName(path);
  pictureMode_ = true;
  Rebuild();
}

void CStringLayer::SetSpecialCharByName(const char* name) {
  std::string path = std::string(".\\Screen.pak|SPChar|") + (name ? name : "") + ".png";
  SetName(path.c_str());
  pictureMode_ = true;
  Rebuild();
}

void CStringLayer::Rebuild() {
  // The old image always goes first, so a name that is null or empty leaves the layer with nothing
  // to draw.
  image_.reset();
  const char* name = GetName();
  if (!hasText_ || !name || !*name) return;
  // Only counts rebuilds that actually try to produce an image.
  ++rebuildCount_;
  if (pictureMode_) {
    image_ = layergfx::LayerImage::FromPicture(name, nullptr);
  } else {
    char suffix[300];
    // The first argument joins the text with the cell size and face: cells 24 by 24 with face F
    // give "text^24 24 F", so the same text in another size or face makes a different string.
    std::snprintf(suffix, sizeof suffix, "^%02d %02d %s", descriptor_.cellWidth, descriptor_.cellHeight,
                  descriptor_.face);
    image_ = layergfx::LayerImage::FromText(std::string(name) + suffix, name, descriptor_);
  }
  // When the load fails, the old text size stays, but Draw returns early because `image_` is null.
  if (image_) {
    textWidth_ = image_->Width();
    textHeight_ = image_->Height();
    // Each rebuild shows the whole new image again, so any earlier source rectangle is dropped.
    sourceRect_ = {0, 0, textWidth_, textHeight_};
  }
}

int CStringLayer::OnMessage(int code, LayerParam, LayerParam) {
  // Message 1 is the only message code that does anything here.
  if (code == 1) Rebuild();
  return 0;
}

int CStringLayer::OnBroadcast(int code, LayerParam, LayerParam a2) {
  switch (code) {
    case kBroadcastShown:
      Rebuild();
      break;
    case kBroadcastHidden:
      image_.reset();
      break;
    case kBroadcastFontFace:
      // A font-face broadcast is ignored when the alignment keeps its face or when no face pointer
      // comes with it.
      if (!(alignment_ & kStringKeepFace) && a2) {
        SetFace(reinterpret_cast<const char*>(a2));
        Rebuild();
      }
      break;
    default:
      break;
  }
  return 0;
}

void CStringLayer::DrawPass(const DrawContext& context, float x, float y, uint32_t topColour, uint32_t bottomColour) {
  // Only the low byte of the opacity is used. It becomes the alpha of both colours, and each
  // colour keeps just its RGB.
  uint32_t alpha = static_cast<uint32_t>(context.opacity & 0xFF) << 24;
  uint32_t top = alpha | (topColour & 0xFFFFFF);
  uint32_t bottom = alpha | (bottomColour & 0xFFFFFF);
  float cx = x + textWidth_ * 0.5f;
  float cy = y + textHeight_ * 0.5f;
  // 0.017453292 is pi/180, which turns the rotation from degrees into radians.
  float a = rotation_ * 0.017453292f;
  float c = std::cos(a);
  float s = std::sin(a);
  for (const layergfx::TileQuad& q : layergfx::TileQuads(*image_, sourceRect_)) {
    // The corners go top-left, top-right, bottom-right, bottom-left, so vertices 0 and 1 make up
    // the top edge.
    const float xs[4] = {q.x0, q.x1, q.x1, q.x0};
    const float ys[4] = {q.y0, q.y0, q.y1, q.y1};
    const float us[4] = {q.u0, q.u1, q.u1, q.u0};
    const float vs[4] = {q.v0, q.v0, q.v1, q.v1};
    layergfx::LayerVertex v[4];
    for (int i = 0; i < 4; ++i) {
      // The pass is scaled and turned about the centre of the whole text (textWidth_ by
      // textHeight_), not the centre of the source rectangle.
      float dx = (x + xs[i] - cx) * scale_;
      float dy = (y + ys[i] - cy) * scale_;
      // The same half-pixel shift is applied in PassBounds, so the two agree on where each pass
      // lands.
      v[i].x = dx * c - dy * s + cx - 0.5f;
      v[i].y = dx * s + dy * c + cy - 0.5f;
      v[i].colour = i < 2 ? top : bottom;
      v[i].u0 = us[i];
      v[i].v0 = vs[i];
    }
    layergfx::DrawFan(v, 4, layergfx::StageSetup::Texture, q.texture, nullptr);
  }
}

// Where the passes drawn at (x, y) may reach: the source rectangle turned
// and scaled about the text's centre, grown by the outline and shadow.
LayerRect CStringLayer::PassBounds(float x, float y) const {
  // The four corners run through the same turn, scale and shift as the vertices in DrawPass; bit 0
  // of i picks the right edge and bit 1 the bottom edge.
  const float w = static_cast<float>(sourceRect_.right - sourceRect_.left);
  const float h = static_cast<float>(sourceRect_.bottom - sourceRect_.top);
  const float cx = x + textWidth_ * 0.5f;
  const float cy = y + textHeight_ * 0.5f;
  const float a = rotation_ * 0.017453292f;
  const float c = std::cos(a);
  const float s = std::sin(a);
  float minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    const float dx = (x + ((i & 1) ? w : 0) - cx) * scale_;
    const float dy = (y + ((i & 2) ? h : 0) - cy) * scale_;
    const float px = dx * c - dy * s + cx - 0.5f;
    const float py = dx * s + dy * c + cy - 0.5f;
    // The first corner seeds the minimum and maximum, so zero is never taken as a real extent.
    minX = i ? std::min(minX, px) : px;
    maxX = i ? std::max(maxX, px) : px;
    minY = i ? std::min(minY, py) : py;
    maxY = i ? std::max(maxY, py) : py;
  }
  // A NaN or infinite scale or rotation gives a huge rectangle instead of converting a non-finite
  // value to int.
  if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY)) {
    return {-(1 << 20), -(1 << 20), 1 << 20, 1 << 20};
  }
  constexpr float kLimit = 1 << 20;
  auto edge = [&](float v) { return static_cast<int>(std::clamp(v, -kLimit, kLimit)); };
  // Moving a pass moves all of it by the same amount, because cx follows x. So the margins cover
  // the outline's ±2 and the shadow's +1.5: 4 to the left and top, 5 to the right and bottom.
  return {edge(std::floor(minX)) - 4, edge(std::floor(minY)) - 4, edge(std::ceil(maxX)) + 5, edge(std::ceil(maxY)) + 5};
}

void CStringLayer::Draw(const DrawContext& context) {
  if (!image_) return;
  // Textures lost since the last frame are loaded again before drawing.
  if (!image_->IsLoaded()) image_->ReloadTextures();
  const LayerRect& b = context.bounds;
  // With centring, bounds from 100 to 300 and a text 80 wide give x = 200 - 40 = 160; without it
  // the text starts at the left edge.
  float x = (alignment_ & kStringCentreX) ? (b.left + b.right) * 0.5f - textWidth_ * 0.5f : static_cast<float>(b.left);
  float y = (alignment_ & kStringCentreY) ? (b.top + b.bottom) * 0.5f - textHeight_ * 0.5f : static_cast<float>(b.top);
  layergfx::SetZEnable(false);
  layergfx::SetBlendMode(0);
  layergfx::SetViewport(&context.clip);
  // When nothing can be seen, the viewport and depth test are restored before returning, exactly
  // as after a full draw.
  if (!layergfx::MayDraw(PassBounds(x, y))) {
    layergfx::SetViewport(nullptr);
    layergfx::SetZEnable(true);
    return;
  }
  // The passes are drawn in order shadow, outline, fill, so each one covers the one before it.
  if (style_ & kStringShadow) DrawPass(context, x + 1.5f, y + 1.5f, shadowColour_, shadowColour_);
  if (style_ & kStringOutline) {
    DrawPass(context, x, y - 2, outlineColour_, outlineColour_);
    DrawPass(context, x + 2, y, outlineColour_, outlineColour_);
    DrawPass(context, x, y + 2, outlineColour_, outlineColour_);
    DrawPass(context, x - 2, y, outlineColour_, outlineColour_);
  }
  // Only the low four bits choose the fill, and flat fill is 0. So a style of 0x10 (shadow only)
  // still gets a flat fill, while 0x31 draws six passes: a shadow, four outlines and a two-colour
  // fill.
  switch (style_ & 0xF) {
    case kStringFlatFill:
      DrawPass(context, x, y, fillColour_, fillColour_);
      break;
    case kStringTwoColourFill:
      DrawPass(context, x, y, upperColour_, lowerColour_);
      break;
    default:
      break;
  }
  layergfx::SetViewport(nullptr);
  layergfx::SetZEnable(true);
}

CStringLayer* CStringLayer::CreateFromLayout(const CCsvTable& table, int row, CFrameLayer* parent) {
  // Rows are counted from 1; row 0 or a negative row gives null.
  if (row < 1) return nullptr;
  LayoutCells cells = ReadLayoutCells(table, row);
  auto* layer = new CStringLayer(parent, row);
  layer->SetRectXYWH(cells.x, cells.y, cells.width, cells.height);
  layer->SetOpacity(255);
  layer->SetVisible(true);
  return layer;
}

}  // namespace velmora
