// CTopRenderLayer: the root of the layer tree. Every frame the whole game is
// drawn into its render target "TopRenderLayer" and that picture is scaled
// onto the output rectangle of the back buffer.
//
// Owned by the layer manager. Frame thread, or the window thread while the
// frame thread is paused (SetOutputRect).
#pragma once

#include "layer/RenderTargetLayer.h"

namespace velmora {

class CTopRenderLayer : public CRenderTargetLayer {
 public:
  CTopRenderLayer();

  // The output rectangle, clamped to the back buffer's size.
  void SetOutputRect(const LayerRect& rect);
  const LayerRect& GetOutputRect() const { return outputRect_; }

 protected:
  LayerRect QuadRect(const DrawContext& context) const override;

 private:
  LayerRect outputRect_{0, 0, kScreenWidth, kScreenHeight};
};

}  // namespace velmora
