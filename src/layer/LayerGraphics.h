// The graphics-device operations the layer traversal needs, in one place.
//
// Layers call these instead of reaching for the device themselves, so that a
// tree can be ticked and traversed without a device (tests, tools) and the
// device is looked up in one spot. Frame thread only.
#pragma once

#include <cstdint>

#include "layer/DrawContext.h"

namespace velmora::layergfx {

// The device's current clip rectangle; the whole screen when clipping is off.
LayerRect GetClipRect();
// Clips drawing to a logical rectangle; null switches clipping off.
void SetClipRect(const LayerRect* rect);

// Draws a rectangle's outline and one diagonal as a wireframe (two
// triangles) in an ARGB colour.
void DrawWireRect(const LayerRect& rect, uint32_t colour);

// Fills a rectangle with an ARGB colour (blend mode 0, no texture).
void FillRect(const LayerRect& rect, uint32_t colour);

}  // namespace velmora::layergfx
