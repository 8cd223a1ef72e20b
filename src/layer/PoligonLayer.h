// CPoligonLayer: one triangle with a colour at each corner (the colour
// picker's shading). Its owner writes the vertices (relative to the layer's
// top-left), the colours and the rotation directly and then moves or resizes
// the layer, which places the vertices on the screen: rotated around the
// centre of the layer's absolute rectangle. Id 1 always.
//
// Frame thread only.
#pragma once

#include <cstdint>

#include "layer/RenderLayer.h"

namespace velmora {

struct PolyVertex {
  float x = 0, y = 0, z = 0;
};

class CPoligonLayer : public CRenderLayer {
 public:
  explicit CPoligonLayer(CFrameLayer* parent);

  void Draw(const DrawContext& context) override;
  int Move(int x, int y) override;
  int Resize(int width, int height) override;

  void PlaceVertices();

  PolyVertex vertices[3];
  uint32_t colours[3] = {0xFF0000, 0x00FF00, 0x0000FF};
  PolyVertex placed[3];
  float rotation = 0;
};

}  // namespace velmora
