// The "sdl" audio backend: the system's sound output through SDL2, mixed by
// AudioMixer on SDL's audio thread.
#pragma once

#include <memory>
#include <string>

#include "platform/AudioDevice.h"

namespace velmora::platform {

// Null with SDL's reason in `error` when there is no sound output.
std::unique_ptr<AudioDevice> CreateSdlAudioDevice(std::string* error);

}  // namespace velmora::platform
