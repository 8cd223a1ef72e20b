// GlRenderDevice: the "gl" backend (OpenGL 3.3 core through SDL2).
#pragma once

#include <memory>
#include <string>

#include "platform/RenderDevice.h"

namespace velmora::platform {

// Null with a reason when no OpenGL 3.3 context can be had.
std::unique_ptr<RenderDevice> CreateGlRenderDevice(const RenderDeviceParams& params, std::string* error);

}  // namespace velmora::platform
