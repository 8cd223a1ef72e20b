// CColorPicker: the text page's colour chooser (layer id 190): a hue ring
// picture, a triangle shaded from the pure hue to white and black that turns
// with the hue, and a cursor on the saturation/value point.
//
// Hues are in degrees, 0-360, measured clockwise: the colour of hue h is the
// standard one of 360 - h, so that the hue follows the pointer's angle
// around the ring's centre (atan2 of the pointer, + 180). Saturation and
// value run 0-1.
//
// Mouse: a left press inside the layer starts a drag and captures the
// mouse; inside the triangle it drags the saturation/value point, elsewhere
// the hue. Each move while dragging changes the colour and sends the parent
// SendMessage(kMsgColourChanged, 0xRRGGBB, the picker). Releasing ends the
// drag and gives the capture back.
//
// Frame thread only.
#pragma once

#include <cstdint>

#include "layer/FrameLayer.h"

namespace velmora {

class CPoligonLayer;
class CSpriteLayer;

struct HsvColour {
  float hue = 0;  // degrees, clockwise
  float saturation = 0;
  float value = 0;
};

// The fully saturated, full-value colour of a clockwise hue (six 60-degree
// sectors red, yellow, green, cyan, blue, magenta; in each one component
// rises or falls by (hue mod 60) * 255 / 60).
uint32_t PureHueColour(float hue);
// HSV (clockwise hue) to 0xRRGGBB; a saturation below 0.005 gives grey.
uint32_t HsvToRgb(const HsvColour& hsv);
// 0xRRGGBB to HSV with a clockwise hue in [0, 360); greys have hue 0.
HsvColour RgbToHsv(uint32_t rgb);

class CColorPicker : public CFrameLayer {
 public:
  static constexpr int kMsgColourChanged = 384;
  static constexpr const char* kRingPicture = ".\\Screen.pak|Config|colorpicker.png";
  static constexpr const char* kCursorPicture = ".\\Screen.pak|Config|cursor.png";
  static constexpr int kSize = 300;
  static constexpr float kRadius = 100.0f;
  // Children.
  static constexpr int kIdRing = 0;
  static constexpr int kIdTriangle = 1;  // CPoligonLayer's fixed id
  static constexpr int kIdCursor = 2;

  CColorPicker(CFrameLayer* parent, int id);
  ~CColorPicker() override;

  int OnMouse(int code, LayerParam a1, int x, int y) override;
  int Move(int x, int y) override;
  int Resize(int width, int height) override;

  // Shows a colour without reporting it.
  void SetColour(uint32_t rgb);
  uint32_t GetColour() const { return HsvToRgb(hsv_); }
  const HsvColour& GetHsv() const { return hsv_; }
  bool IsDragging() const { return drag_ != Drag::None; }
  CPoligonLayer* Triangle() const { return triangle_; }

  // The triangle's corners on the screen: the pure hue, white, black.
  void Corners(float xs[3], float ys[3]) const;
  // Whether a screen point lies inside the triangle (edges included).
  bool InTriangle(float x, float y) const;

 private:
  enum class Drag { None, Hue, Point };

  void Place();
  void DragHue(int x, int y);
  void DragPoint(int x, int y);
  void Report();
  float CentreX() const { return absRect_.left + kSize / 2.0f; }
  float CentreY() const { return absRect_.top + kSize / 2.0f; }

  HsvColour hsv_{0, 0, 1};
  Drag drag_ = Drag::None;
  CFrameLayer* previousCapture_ = nullptr;
  CSpriteLayer* ring_ = nullptr;
  CPoligonLayer* triangle_ = nullptr;
  CSpriteLayer* cursor_ = nullptr;
};

}  // namespace velmora
