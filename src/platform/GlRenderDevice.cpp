#include "platform/GlRenderDevice.h"

namespace velmora::platform {

std::unique_ptr<RenderDevice> CreateGlRenderDevice(const RenderDeviceParams&, std::string* error) {
  if (error) *error = "the OpenGL backend is not available yet";
  return nullptr;
}

bool IsOpenGlSoftwareRenderer() { return false; }

}  // namespace velmora::platform
