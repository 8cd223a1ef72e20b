// CFillLayer: a solid rectangle of one colour (24-bit RGB) drawn with the
// layer's accumulated opacity. Frame thread only.
#pragma once

#include <cstdint>

#include "layer/FrameLayer.h"

namespace velmora {

class CFillLayer : public CFrameLayer {
 public:
  CFillLayer(CFrameLayer* parent, int id);

  void Draw(const DrawContext& context) override;

  void SetColour(uint32_t rgb) { colour_ = rgb & 0xFFFFFF; }
  uint32_t GetColour() const { return colour_; }

 private:
  uint32_t colour_ = 0;
};

}  // namespace velmora
