/*
 * Draws the root layer, whose render target holds the whole frame, into the output rectangle of
 * the back buffer. The rectangle the graphics device reports comes first, and the stored one is
 * used only when there is no device.
 */
#include "layer/TopRenderLayer.h"

#include <algorithm>

#include "gfx/GraphicsDevice.h"

namespace velmora {

CTopRenderLayer::CTopRenderLayer() : CRenderTargetLayer(nullptr, 0) {
  SetTarget("TopRenderLayer");
  SetName("CTopRenderLayer");
}

void CTopRenderLayer::SetOutputRect(const LayerRect& rect) {
  outputRect_ = rect;
  if (CGraphicsDevice* g = layergfx::Graphics()) {
    // Only the right and bottom edges are clamped. With no device the rectangle is stored exactly
    // as given.
    outputRect_.right = std::min(rect.right, g->BackBufferWidth());
    outputRect_.bottom = std::min(rect.bottom, g->BackBufferHeight());
  }
}

LayerRect CTopRenderLayer::QuadRect(const DrawContext&) const {
  // The graphics device keeps the output rectangle the window logic sets.
  if (CGraphicsDevice* g = layergfx::Graphics()) {
    GdRect r = g->GetOutputRect();
    return {r.left, r.top, r.right, r.bottom};
  }
  return outputRect_;
}

}  // namespace velmora
