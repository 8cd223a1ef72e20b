// CStringLayer: one line or block of text rendered into a texture, with a
// drop shadow or an outline and a flat or two-colour fill; or, in picture
// mode, one of the numbered special-character pictures ("SPChar").
//
// The text shown is the layer's name (SetText sets it). Colours are ARGB but
// only their RGB is used: the alpha of every pass comes from the layer's
// opacity when drawn. Broadcast 0 rebuilds the text picture, broadcast 1
// releases it, broadcast 2 (a2 = a font face) changes the face unless the
// alignment has bit 0x1000.
//
// Frame thread only.
#pragma once

#include <cstdint>

#include "layer/RenderLayer.h"

namespace velmora {

class CCsvTable;

// Style bits.
inline constexpr int kStringShadow = 0x10;
inline constexpr int kStringOutline = 0x20;
inline constexpr int kStringFlatFill = 0x0;
inline constexpr int kStringTwoColourFill = 0x1;
// Alignment bits.
inline constexpr int kStringCentreX = 0x1;
inline constexpr int kStringCentreY = 0x2;
inline constexpr int kStringKeepFace = 0x1000;

class CStringLayer : public CRenderLayer {
 public:
  CStringLayer(CFrameLayer* parent, int id);

  void Draw(const DrawContext& context) override;
  int OnMessage(int code, LayerParam a1, LayerParam a2) override;
  int OnBroadcast(int code, LayerParam a1, LayerParam a2) override;
  void SetName(const char* text) override;

  // Shows a text (Shift-JIS); the same text again changes nothing.
  void SetText(const char* text);
  // Shows ".\Screen.pak|SPChar|NN.png" (two digits) or "...|SPChar|<name>.png".
  void SetSpecialChar(int number);
  void SetSpecialCharByName(const char* name);
  // Renders the text (or loads the picture) again.
  void Rebuild();

  void SetStyle(int style) { style_ = style; }
  int GetStyle() const { return style_; }
  void SetAlignment(int alignment) { alignment_ = alignment; }
  void SetFillColour(uint32_t c) { fillColour_ = c; }
  void SetShadowColour(uint32_t c) { shadowColour_ = c; }
  void SetOutlineColour(uint32_t c) { outlineColour_ = c; }
  void SetUpperColour(uint32_t c) { upperColour_ = c; }
  void SetLowerColour(uint32_t c) { lowerColour_ = c; }
  uint32_t GetUpperColour() const { return upperColour_; }
  uint32_t GetLowerColour() const { return lowerColour_; }
  void SetCellSize(int width, int height);
  void SetFace(const char* face);
  const TextDescriptor& GetDescriptor() const { return descriptor_; }
  void SetScale(float scale) { scale_ = scale; }
  void SetRotation(float degrees) { rotation_ = degrees; }
  int GetTextWidth() const { return textWidth_; }
  int GetTextHeight() const { return textHeight_; }
  bool IsPictureMode() const { return pictureMode_; }
  int GetRebuildCount() const { return rebuildCount_; }

  // A string layer for row n of a layout table: x, y, width, height from
  // cells 3-6, id n, opacity 255, visible.
  static CStringLayer* CreateFromLayout(const CCsvTable& table, int row, CFrameLayer* parent);

 private:
  // Draws the text once at (x, y) with a colour on the top and the bottom edge.
  LayerRect PassBounds(float x, float y) const;
  void DrawPass(const DrawContext& context, float x, float y, uint32_t topColour, uint32_t bottomColour);

  LayerRect sourceRect_{};
  int style_ = 0;
  int alignment_ = 0;
  int textWidth_ = 0;
  int textHeight_ = 0;
  uint32_t fillColour_ = 0xFFFFFFFF;
  uint32_t shadowColour_ = 0xFF000000;
  uint32_t outlineColour_ = 0xFF000000;
  uint32_t upperColour_ = 0xFFAAAAFF;
  uint32_t lowerColour_ = 0xFFFFFFFF;
  TextDescriptor descriptor_;
  float scale_ = 1.0f;
  float rotation_ = 0;
  bool pictureMode_ = false;
  // False until a text or picture was given: the default name is no text.
  bool hasText_ = false;
  int rebuildCount_ = 0;
};

}  // namespace velmora
