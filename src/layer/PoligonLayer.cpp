/*
 * Draws one triangle with a colour at each corner. PlaceVertices turns the owner's layer-relative
 * vertices into screen positions rotated about the centre of absRect_. Move and Resize redo that
 * placement after the base class has moved or resized the layer. Draw then sends the placed
 * vertices, tinted by the layer's opacity.
 */
#include "layer/PoligonLayer.h"

#include <cmath>

namespace velmora {

CPoligonLayer::CPoligonLayer(CFrameLayer* parent) : CRenderLayer(parent, 1) {
  // Keeps the name of its base class.
  PlaceVertices();
}

void CPoligonLayer::PlaceVertices() {
  float cx = (absRect_.left + absRect_.right) * 0.5f;
  float cy = (absRect_.top + absRect_.bottom) * 0.5f;
  float a = rotation * 0.017453292f;
  float c = std::cos(a);
  float s = std::sin(a);
  for (int i = 0; i < 3; ++i) {
    float dx = vertices[i].x + absRect_.left - cx;
    float dy = vertices[i].y + absRect_.top - cy;
    // With rotation 0, c is 1 and s is 0, so a vertex (10, 5) on a layer whose rectangle starts at
    // (100, 50) lands at (110, 55).
    placed[i] = {dx * c - dy * s + cx, dx * s + dy * c + cy, vertices[i].z};
  }
}

int CPoligonLayer::Move(int x, int y) {
  CRenderLayer::Move(x, y);
  PlaceVertices();
  return 1;
}

int CPoligonLayer::Resize(int width, int height) {
  CRenderLayer::Resize(width, height);
  PlaceVertices();
  return 1;
}

void CPoligonLayer::Draw(const DrawContext& context) {
  // Opacity 128 and colour 0xFF0000 give 0x80FF0000: opacity fills the top byte, and each colour
  // keeps only its low three bytes.
  uint32_t alpha = static_cast<uint32_t>(context.opacity & 0xFF) << 24;
  layergfx::LayerVertex v[3];
  for (int i = 0; i < 3; ++i) {
    v[i].x = placed[i].x;
    v[i].y = placed[i].y;
    v[i].z = placed[i].z;
    v[i].colour = alpha | (colours[i] & 0xFFFFFF);
  }
  layergfx::SetBlendMode(0);
  layergfx::SetSamplerFilters(0, layergfx::Filter::Linear, layergfx::Filter::Linear, layergfx::Filter::Linear);
  layergfx::DrawFan(v, 3, layergfx::StageSetup::Colour, nullptr, nullptr);
  layergfx::RestoreSamplerFilters(0);
}

}  // namespace velmora
