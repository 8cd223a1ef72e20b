/*
 * Chooses a sound backend from a fixed table, sdl first and null second. A backend is picked
 * either by exact name or by trying the table through StartBackend, which gathers each failing
 * backend's reason.
 */
#include "platform/AudioDevice.h"


#include "platform/AudioDeviceNull.h"
#include "platform/AudioDeviceSdl.h"
#include "platform/BackendTable.h"
#include "platform/Log.h"

namespace velmora::platform {

namespace {

// The null device ignores the error string and never returns null.
std::unique_ptr<AudioDevice> CreateNullAudioDevice(std::string*) { return std::make_unique<NullAudioDevice>(); }

constexpr AudioBackend kAudioBackends[] = {
    {"sdl", &CreateSdlAudioDevice, false},
    {"null", &CreateNullAudioDevice, false},
};

}  // namespace

std::span<const AudioBackend> AudioBackends() { return kAudioBackends; }

std::unique_ptr<AudioDevice> CreateAudioDevice(const std::string& name, std::string* error) {
  for (const AudioBackend& backend : kAudioBackends) {
    if (name == backend.name) return backend.create(error);
  }
  // Only an unknown name is reported here; a backend that fails fills error itself.
  if (error) *error = "unknown sound output \"" + name + "\"";
  return nullptr;
}

std::unique_ptr<AudioDevice> StartAudioDevice(const std::string& asked, std::string* error) {
  std::unique_ptr<AudioDevice> device;
  std::string reasons;
  // The callback reports success by its result and records each failure as "name: reason", joined
  // by "; ".
  StartBackend(AudioBackends(), asked, [&](const AudioBackend& backend) {
    std::string why;
    device = backend.create(&why);
    if (!device) reasons += (reasons.empty() ? "" : "; ") + std::string(backend.name) + ": " + why;
    return device != nullptr;
  });
  if (!device) {
    if (error) *error = reasons;
    return nullptr;
  }
  // Reasons alongside a device mean an earlier backend failed; the warning adds ", silent" when
  // the null output took over.
  if (!reasons.empty()) {
    platform::LogWarning("no sound output (%s); running on \"%s\"%s", reasons.c_str(), device->Name(),
                         std::string(device->Name()) == "null" ? ", silent" : "");
  }
  return device;
}

}  // namespace velmora::platform
