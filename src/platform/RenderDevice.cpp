/*
 * Shared render-device code: texture serials for the whole process, the clipped drawing area,
 * bytes per pixel of each texture format, and the backend table. CreateRenderDevice looks a
 * backend up by name in that table, and RequestedRenderBackend lets an environment variable
 * override the option.
 */
#include "platform/RenderDevice.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/GlRenderDevice.h"
#include "platform/SoftRenderDevice.h"
#include "platform/TextEncoding.h"

namespace velmora::platform {

uint64_t RenderTexture::NextSerial() {
  // Atomic, so textures made on different threads never share a serial; starting at 1 leaves 0
  // unused.
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1);
}

RenderRect RenderDevice::DrawArea(const Viewport& viewport, int width, int height) const {
  // Cuts the viewport to the target: a viewport at x -10, 100 wide, on a 64-wide target gives left
  // 0 and right 64.
  RenderRect r{std::max(0, viewport.x), std::max(0, viewport.y), std::min(width, viewport.x + viewport.width),
               std::min(height, viewport.y + viewport.height)};
  if (hasScissor_) {
    r.left = std::max(r.left, scissor_.left);
    r.top = std::max(r.top, scissor_.top);
    r.right = std::min(r.right, scissor_.right);
    r.bottom = std::min(r.bottom, scissor_.bottom);
  }
  // An empty intersection collapses to zero width or height at the left or top edge, never to a
  // negative size.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

int BytesPerPixel(TextureFormat format) {
  switch (format) {
    case TextureFormat::A8R8G8B8:
    case TextureFormat::X8R8G8B8:
      return 4;
    case TextureFormat::A4R4G4B4:
    case TextureFormat::R5G6B5:
      return 2;
  }
  // Reached only by values outside the enum.
  return 4;
}

namespace {

// Takes no error path; it always returns a device.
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
    // The first entry whose name matches exactly, case included, is used.
    if (backend == entry.name) return entry.create(params, error);
  }
  if (error) *error = "unknown render backend \"" + backend + "\"";
  return nullptr;
}

std::string RequestedRenderBackend(const std::string& option) {
  // A set, non-empty variable wins over the option; an empty one counts as unset.
  if (const char* env = std::getenv("VELMORA_RENDERER"); env && *env) return env;
  return option;
}

}  // namespace velmora::platform
