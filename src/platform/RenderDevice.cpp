#include "platform/RenderDevice.h"

#include <cstdlib>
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

namespace {

std::unique_ptr<RenderDevice> CreateSoftRenderDevice(const RenderDeviceParams& params, std::string*) {
  return std::make_unique<SoftRenderDevice>(params);
}

constexpr RenderBackend kRenderBackends[] = {
    {"gl", &CreateGlRenderDevice, false},
    {"soft", &CreateSoftRenderDevice, false},
};

}  // namespace

std::span<const RenderBackend> RenderBackends() { return kRenderBackends; }

std::unique_ptr<RenderDevice> CreateRenderDevice(const std::string& backend, const RenderDeviceParams& params,
                                                 std::string* error) {
  for (const RenderBackend& entry : kRenderBackends) {
    if (backend == entry.name) return entry.create(params, error);
  }
  if (error) *error = "unknown render backend \"" + backend + "\"";
  return nullptr;
}

std::string RequestedRenderBackend(const std::string& option) {
  if (const char* env = std::getenv("VELMORA_RENDERER"); env && *env) return env;
  return option;
}

}  // namespace velmora::platform
