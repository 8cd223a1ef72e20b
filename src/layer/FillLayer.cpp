/*
 * Fills the layer's drawn bounds with its colour each frame.
 */
#include "layer/FillLayer.h"

#include "layer/LayerGraphics.h"

namespace velmora {

CFillLayer::CFillLayer(CFrameLayer* parent, int id) : CFrameLayer(parent, id) { SetName("CFillLayer"); }

void CFillLayer::Draw(const DrawContext& context) {
  // Opacity becomes the top byte over the 24-bit colour.
  layergfx::FillRect(context.bounds, (static_cast<uint32_t>(context.opacity & 0xFF) << 24) | colour_);
}

}  // namespace velmora
