/*
 * Converts between 0xRRGGBB and HSV with a clockwise hue, and drives the picker layer. The picker
 * keeps only hsv_. Place derives everything on screen from it: it turns the triangle so its hue
 * corner faces the hue on the ring, and it puts the cursor on the saturation/value point. A left
 * press picks a drag mode and captures the mouse. Each move recomputes hsv_ through DragHue or
 * DragPoint, then calls Place and Report. The release hands the capture back.
 */
#include "screens/ColorPicker.h"

#include <algorithm>
#include <cmath>

#include "base/AppContext.h"
#include "layer/LayerManager.h"
#include "layer/PoligonLayer.h"
#include "layer/SpriteLayer.h"

namespace velmora {

namespace {

constexpr float kPi = 3.14159265358979f;

// Rounds to the nearest step: 0.5 gives 128. Values outside 0-1 clamp to 0 or 255.
int Channel(float unit) { return std::clamp(static_cast<int>(unit * 255.0f + 0.5f), 0, 255); }

uint32_t Pack(int r, int g, int b) {
  return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

// The standard (counter-clockwise) hue of a clockwise one, in [0, 360).
float StandardHue(float hue) {
  // Example: 90 gives 270 and 0 gives 0. For 400, fmod gives -40, which becomes 320.
  float h = std::fmod(360.0f - hue, 360.0f);
  if (h < 0) h += 360.0f;
  return h;
}

}  // namespace

uint32_t PureHueColour(float hue) {
  const float h = StandardHue(hue);
  // Example: clockwise 330 is standard 30, which is sector 0 with rising 127, giving 0xFF7F00. The
  // min keeps the sector in 0-5.
  const int sector = std::min(static_cast<int>(h / 60.0f), 5);
  const int rising = std::clamp(static_cast<int>(std::fmod(h, 60.0f) * 255.0f / 60.0f), 0, 255);
  const int falling = 255 - rising;
  switch (sector) {
    case 0:
      return Pack(255, rising, 0);
    case 1:
      return Pack(falling, 255, 0);
    case 2:
      return Pack(0, 255, rising);
    case 3:
      return Pack(0, falling, 255);
    case 4:
      return Pack(rising, 0, 255);
    default:
      return Pack(255, 0, falling);
  }
}

uint32_t HsvToRgb(const HsvColour& hsv) {
  const float s = std::clamp(hsv.saturation, 0.0f, 1.0f);
  const float v = std::clamp(hsv.value, 0.0f, 1.0f);
  // Near-greys skip the hue entirely, so every hue gives the same grey.
  if (s < 0.005f) return Pack(Channel(v), Channel(v), Channel(v));
  const float h = StandardHue(hsv.hue) / 60.0f;
  const int sector = std::min(static_cast<int>(h), 5);
  // Clockwise 300 is standard 60: sector 1 with f = 0. Then q = v, so full saturation and value
  // give yellow.
  const float f = h - static_cast<float>(sector);
  const float p = v * (1 - s);
  const float q = v * (1 - s * f);
  const float t = v * (1 - s * (1 - f));
  float r = v, g = t, b = p;
  switch (sector) {
    case 0:
      r = v, g = t, b = p;
      break;
    case 1:
      r = q, g = v, b = p;
      break;
    case 2:
      r = p, g = v, b = t;
      break;
    case 3:
      r = p, g = q, b = v;
      break;
    case 4:
      r = t, g = p, b = v;
      break;
    default:
      r = v, g = p, b = q;
      break;
  }
  return Pack(Channel(r), Channel(g), Channel(b));
}

HsvColour RgbToHsv(uint32_t rgb) {
  const float r = ((rgb >> 16) & 0xFF) / 255.0f;
  const float g = ((rgb >> 8) & 0xFF) / 255.0f;
  const float b = (rgb & 0xFF) / 255.0f;
  const float max = std::max({r, g, b});
  const float min = std::min({r, g, b});
  HsvColour out;
  out.value = max;
  out.saturation = max > 0 ? (max - min) / max : 0;
  // max == min covers black, white and every grey; their hue stays at the default 0.
  if (max == min) return out;  // grey: hue 0
  const float d = max - min;
  float h;
  if (max == r) {
    // Example: for 0xFF8000 the max is r and d = 1. The standard hue is about 30, which is stored
    // as about 330 clockwise.
    h = 60.0f * std::fmod((g - b) / d + 6.0f, 6.0f);
  } else if (max == g) {
    h = 60.0f * ((b - r) / d + 2.0f);
  } else {
    h = 60.0f * ((r - g) / d + 4.0f);
  }
  out.hue = StandardHue(h);
  return out;
}

CColorPicker::CColorPicker(CFrameLayer* parent, int id) : CFrameLayer(parent, id) {
  SetName("CColorPicker");
  AddFlags(kLayerEnabled);
  SetRectXYWH(0, 0, kSize, kSize);
  ring_ = new CSpriteLayer(this, kIdRing);
  ring_->LoadImage(kRingPicture, false);
  ring_->SetRectXYWH(0, 0, kSize, kSize);
  ring_->SetVisible(true);
  triangle_ = new CPoligonLayer(this);
  triangle_->SetRectXYWH(0, 0, kSize, kSize);
  for (int k = 0; k < 3; ++k) {
    const float a = static_cast<float>(k) * 120.0f * kPi / 180.0f;
    // Places the corners 120 degrees apart on a circle of kRadius around the layer's centre, the
    // first one straight up. At size 300 they are (150, 50), about (236.6, 200) and about (63.4,
    // 200).
    triangle_->vertices[k] = {kSize / 2.0f + kRadius * std::sin(a), kSize / 2.0f - kRadius * std::cos(a), 0};
  }
  // Place sets corner 0's colour from the hue. Corner 1 is white and corner 2 black, the order
  // that the cursor and drag maths use.
  triangle_->colours[1] = 0xFFFFFF;
  triangle_->colours[2] = 0x000000;
  triangle_->SetVisible(true);
  cursor_ = new CSpriteLayer(this, kIdCursor);
  cursor_->LoadImage(kCursorPicture, false);
  cursor_->SetVisible(true);
  Place();
}

CColorPicker::~CColorPicker() {
  CLayerManager* manager = AppContext().layerManager;
  // Gives the capture back only if this layer still holds it, so the capture does not stay on this
  // layer once it is gone.
  if (manager && manager->GetCaptureLayer() == this) manager->SetCaptureLayer(previousCapture_);
}

int CColorPicker::Move(int x, int y) {
  int r = CFrameLayer::Move(x, y);
  // The cursor position depends on absRect_ and on the placed corners, so every move or resize
  // places it again.
  Place();
  return r;
}

int CColorPicker::Resize(int width, int height) {
  int r = CFrameLayer::Resize(width, height);
  Place();
  return r;
}

void CColorPicker::SetColour(uint32_t rgb) {
  // Only the low 24 bits are used. No Report follows, so the parent gets no message.
  hsv_ = RgbToHsv(rgb & 0xFFFFFF);
  Place();
}

void CColorPicker::Corners(float xs[3], float ys[3]) const {
  for (int k = 0; k < 3; ++k) {
    xs[k] = triangle_->placed[k].x;
    ys[k] = triangle_->placed[k].y;
  }
}

bool CColorPicker::InTriangle(float x, float y) const {
  float xs[3], ys[3];
  Corners(xs, ys);
  bool negative = false, positive = false;
  for (int k = 0; k < 3; ++k) {
    const int n = (k + 1) % 3;
    const float cross = (xs[n] - xs[k]) * (y - ys[k]) - (ys[n] - ys[k]) * (x - xs[k]);
    if (cross < 0) negative = true;
    if (cross > 0) positive = true;
  }
  // A point counts as inside when the three edge cross products never take both signs. A zero,
  // meaning the point is on an edge or a corner, counts as inside.
  return !(negative && positive);
}

// The triangle's hue corner points at the hue's place on the ring: a hue h
// lies at the pointer angle h - 180, and the corner, straight up before the
// turn, lies at rotation - 90.
void CColorPicker::Place() {
  if (!triangle_ || !cursor_) return;  // still being built
  triangle_->colours[0] = PureHueColour(hsv_.hue);
  triangle_->rotation = hsv_.hue - 90.0f;
  triangle_->Move(0, 0);
  float xs[3], ys[3];
  Corners(xs, ys);
  const float v = std::clamp(hsv_.value, 0.0f, 1.0f);
  const float s = std::clamp(hsv_.saturation, 0.0f, 1.0f);
  // The cursor sits at black + v (white - black) + v s (hue - white). v = 0 is the black corner, v
  // = 1 with s = 0 is the white corner, and v = 1 with s = 1 is the hue corner.
  const float px = xs[2] + v * (xs[1] - xs[2]) + v * s * (xs[0] - xs[1]);
  const float py = ys[2] + v * (ys[1] - ys[2]) + v * s * (ys[0] - ys[1]);
  LayerRect r;
  cursor_->GetRect(r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  // The point is absolute. Subtracting absRect_'s corner and half the cursor's size centres the
  // cursor on it inside this layer.
  cursor_->Move(static_cast<int>(std::lround(px)) - absRect_.left - w / 2,
                static_cast<int>(std::lround(py)) - absRect_.top - h / 2);
}

void CColorPicker::DragHue(int x, int y) {
  // atan2 + 180 lands in [0, 360]. A pointer right of centre gives 180 and one straight above
  // gives 90, since screen y grows downward. One straight left gives 360, which the next line
  // wraps to 0.
  float hue = std::atan2(static_cast<float>(y) - CentreY(), static_cast<float>(x) - CentreX()) * 180.0f / kPi + 180.0f;
  if (hue >= 360.0f) hue -= 360.0f;
  hsv_.hue = hue;
  Place();
  Report();
}

void CColorPicker::DragPoint(int x, int y) {
  float xs[3], ys[3];
  Corners(xs, ys);
  // point = black + u (white - black) + w (hue - white), with v = u, s = w / u.
  const float e1x = xs[1] - xs[2], e1y = ys[1] - ys[2];
  const float e2x = xs[0] - xs[1], e2y = ys[0] - ys[1];
  const float dx = static_cast<float>(x) - xs[2], dy = static_cast<float>(y) - ys[2];
  // Solves the two-edge system by Cramer's rule. A flat triangle leaves the colour unchanged.
  const float det = e1x * e2y - e1y * e2x;
  if (std::fabs(det) < 1e-6f) return;
  float u = (dx * e2y - dy * e2x) / det;
  float w = (e1x * dy - e1y * dx) / det;
  u = std::clamp(u, 0.0f, 1.0f);
  // Clamping w to [0, u] keeps the point in the triangle and the saturation at most 1. Example:
  // the pointer on the white corner gives u = 1 and w = 0, so value 1 and saturation 0.
  w = std::clamp(w, 0.0f, u);
  hsv_.value = u;
  hsv_.saturation = u > 0 ? std::min(w / u, 1.0f) : 0.0f;
  Place();
  Report();
}

void CColorPicker::Report() {
  if (CFrameLayer* parent = GetParent())
    parent->SendMessage(kMsgColourChanged, static_cast<LayerParam>(GetColour()), reinterpret_cast<LayerParam>(this));
}

int CColorPicker::OnMouse(int code, LayerParam, int x, int y) {
  CLayerManager* manager = AppContext().layerManager;
  switch (code) {
    case kMouseLeftDown: {
      // A second press during a drag is taken without touching previousCapture_, which would
      // otherwise be overwritten with this layer.
      if (drag_ != Drag::None) return 1;
      // Presses outside the layer's rectangle are not taken, so other layers may handle them. The
      // drag mode is fixed at the press and does not change while dragging.
      if (x < absRect_.left || x > absRect_.right || y < absRect_.top || y > absRect_.bottom) return 0;
      drag_ = InTriangle(static_cast<float>(x), static_cast<float>(y)) ? Drag::Point : Drag::Hue;
      if (manager) {
        previousCapture_ = manager->GetCaptureLayer();
        manager->SetCaptureLayer(this);
      }
      return 1;
    }
    case kMouseMove:
      if (drag_ == Drag::Hue) {
        DragHue(x, y);
      } else if (drag_ == Drag::Point) {
        DragPoint(x, y);
      } else {
        return 0;
      }
      return 1;
    case kMouseLeftUp:
      // A release without a drag is passed on. The capture is restored only when this layer still
      // holds it.
      if (drag_ == Drag::None) return 0;
      drag_ = Drag::None;
      if (manager && manager->GetCaptureLayer() == this) manager->SetCaptureLayer(previousCapture_);
      previousCapture_ = nullptr;
      return 1;
    default:
      return 0;
  }
}

}  // namespace velmora
