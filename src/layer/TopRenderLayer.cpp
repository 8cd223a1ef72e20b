#include "layer/TopRenderLayer.h"

namespace velmora {

CTopRenderLayer::CTopRenderLayer() : CRenderTargetLayer(nullptr, 0) {
  SetTarget("TopRenderLayer");
  SetName("CTopRenderLayer");
}

void CTopRenderLayer::SetOutputRect(const LayerRect& rect) { outputRect_ = rect; }

LayerRect CTopRenderLayer::QuadRect(const DrawContext&) const { return outputRect_; }

}  // namespace velmora
