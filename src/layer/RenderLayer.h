// CRenderLayer: the base of every layer that draws a picture with the
// device (sprites, strings, the colour triangle). It holds the layer's image
// reference; Draw is left to the subclass.
//
// Frame thread only. The image reference is owned.
#pragma once

#include <memory>

#include "layer/FrameLayer.h"
#include "layer/LayerGraphics.h"

namespace velmora {

class CRenderLayer : public CFrameLayer {
 public:
  CRenderLayer(CFrameLayer* parent, int id);

  void Draw(const DrawContext& context) override = 0;
  int GetDebugText(char* buffer, int size) override;

  layergfx::LayerImage* GetImage() const { return image_.get(); }

 protected:
  std::unique_ptr<layergfx::LayerImage> image_;
};

}  // namespace velmora
