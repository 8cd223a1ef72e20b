#include "platform/RenderDevice.h"

#include <string>

#include "platform/GlRenderDevice.h"
#include "platform/SoftRenderDevice.h"
#include "platform/TextEncoding.h"

namespace velmora::platform {

int BytesPerPixel(TextureFormat format) {
  switch (format) {
    case TextureFormat::A8R8G8B8:
    case TextureFormat::X8R8G8B8:
      return 4;
    case TextureFormat::A4R4G4B4:
    case TextureFormat::R5G6B5:
      return 2;
  }
  return 4;
}

bool IsSoftwareRasterizerName(std::string_view deviceName) {
  const std::string name = ToLowerAscii(std::string(deviceName));
  for (const char* word : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
    if (name.find(word) != std::string::npos) return true;
  }
  return false;
}

std::unique_ptr<RenderDevice> CreateRenderDevice(const std::string& backend, const RenderDeviceParams& params,
                                                 std::string* error) {
  if (backend == "soft") return std::make_unique<SoftRenderDevice>(params);
  if (backend == "gl") return CreateGlRenderDevice(params, error);
  if (error) *error = "unknown render backend \"" + backend + "\"";
  return nullptr;
}

}  // namespace velmora::platform
