/*
 * Supplies the shared base for picture-drawing layers; its debug text adds the image's name and
 * whether it is lost, or NONE for both when there is no image.
 */
#include "layer/RenderLayer.h"

namespace velmora {

CRenderLayer::CRenderLayer(CFrameLayer* parent, int id) : CFrameLayer(parent, id) { SetName("CRenderLayer"); }

int CRenderLayer::GetDebugText(char* buffer, int size) {
  int length = CFrameLayer::GetDebugText(buffer, size);
  if (!image_) return AppendDebugText(buffer, size, length, "ImageFilePath = NONE\r\nImageFileLost = NONE\r\n");
  return AppendDebugText(buffer, size, length, "ImageFilePath = %s\r\nImageFileLost = %s\r\n", image_->Name().c_str(),
                         image_->IsLoaded() ? "false" : "true");
}

}  // namespace velmora
