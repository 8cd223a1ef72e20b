// DrawContext: the state handed down the draw traversal of the layer tree.
//
// Rectangles are in logical coordinates of the 1024x576 screen. The clip
// rectangle limits what the subtree may touch, the bounds are the layer's own
// on-screen rectangle, and the opacity (0-255) is the product of the
// opacities of the layer and its ancestors.
#pragma once

#include "platform/ScreenSize.h"

namespace velmora {

struct LayerRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const LayerRect&) const = default;
};

struct LayerPoint {
  int x = 0;
  int y = 0;
  bool operator==(const LayerPoint&) const = default;
};

// The logical screen.
inline constexpr LayerRect kScreenRect{0, 0, kScreenWidth, kScreenHeight};

// The intersection of two rectangles; an empty intersection keeps right >= left
// and bottom >= top so that width and height are never negative.
LayerRect IntersectRect(const LayerRect& a, const LayerRect& b);

struct DrawContext {
  LayerRect clip = kScreenRect;
  LayerRect bounds = kScreenRect;
  int opacity = 255;
};

}  // namespace velmora
