#include "layer/LayerGraphics.h"

namespace velmora::layergfx {

namespace {
LayerRect g_clip = kScreenRect;
}

LayerRect GetClipRect() { return g_clip; }

void SetClipRect(const LayerRect* rect) { g_clip = rect ? *rect : kScreenRect; }

void DrawWireRect(const LayerRect&, uint32_t) {}

void FillRect(const LayerRect&, uint32_t) {}

}  // namespace velmora::layergfx
