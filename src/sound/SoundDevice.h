// CSoundDevice: the program's sound output.
//
// Created once at start-up (before any sound is made) and destroyed at
// shutdown after every sound instance; while it is open it is the program
// context's sound device (CAppContext::soundDevice), on which CSoundInstance
// makes its buffers. It holds the output
// (the system's sound output, or the null output for headless runs), the
// primary format (44.1 kHz, stereo, 16-bit) and a silent 0.1 s buffer that
// plays looping for the device's lifetime.
//
// Threads: created and destroyed by the window thread; CreateBuffer may be
// called from any thread.
#pragma once

#include <memory>
#include <string>

#include "platform/AudioDevice.h"

namespace velmora {

class CSoundDevice {
 public:
  CSoundDevice() = default;
  ~CSoundDevice();
  CSoundDevice(const CSoundDevice&) = delete;
  CSoundDevice& operator=(const CSoundDevice&) = delete;

  // Opens the named output ("sdl" or "null"), or with "" the best that
  // starts, and enters this device in the program context. False (and no
  // device, the reason in `error`) when the output cannot start.
  bool Create(const std::string& output, std::string* error = nullptr);
  void Destroy();
  bool IsCreated() const { return output_ != nullptr; }

  // A secondary buffer; creation is tried a few times before giving up.
  std::unique_ptr<platform::AudioBuffer> CreateBuffer(const platform::PcmFormat& format, uint32_t size);

  platform::AudioDevice* Output() { return output_.get(); }
  const platform::PcmFormat& PrimaryFormat() const { return primaryFormat_; }

 private:
  std::unique_ptr<platform::AudioDevice> output_;
  std::unique_ptr<platform::AudioBuffer> keepAlive_;
  platform::PcmFormat primaryFormat_;
};

// The device value of a volume: -10000 (silent) to 0 (full), linear in
// amplitude, converted to hundredths of a decibel.
int32_t VolumeToHundredthsOfDb(int volume);

}  // namespace velmora
