// The null sound output: no sound card, time from the clock service.
//
// [x] mixes exactly as many 44.1 kHz frames as the installed clock has moved
//     since the device was made (lazily: before every buffer operation, and
//     on Pump), so a run on a manual clock is exactly repeatable
// [x] optional capture of everything it mixed, in memory and into a plain
//     PCM WAV file (44.1 kHz, stereo, 16-bit), written on FinishCapture or
//     destruction
// [ ] no output: while it does not capture it only moves the buffers'
//     cursors (no samples are computed), so it costs nothing however long
//     the clock ran
//
// Threads: like every AudioDevice, any thread; Pump and the capture calls
// take the mixer's lock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/AudioDevice.h"

namespace velmora::platform {

class AudioMixer;

class NullAudioDevice final : public AudioDevice {
 public:
  NullAudioDevice();
  ~NullAudioDevice() override;

  const char* Name() const override { return "null"; }
  std::unique_ptr<AudioBuffer> CreateBuffer(const PcmFormat& format, uint32_t size) override;

  // Mixes up to the clock's now.
  void Pump();

  // Starts keeping what is mixed from now on; with a non-empty path the
  // samples also go to that WAV file when the capture finishes.
  void StartCapture(const std::string& wavPath = "");
  // Stops capturing and writes the WAV file, if any; false when it could not
  // be written.
  bool FinishCapture();
  // Interleaved stereo samples captured so far (the capture stays on).
  std::vector<int16_t> Captured();

  // Total frames mixed since the device was made.
  uint64_t FramesMixed();

 private:
  void MixToNow();  // mixer lock held

  std::shared_ptr<AudioMixer> mixer_;
  uint32_t lastMs_;
  uint64_t elapsedMs_ = 0;
  uint64_t framesMixed_ = 0;
  bool capturing_ = false;
  std::string capturePath_;
  std::vector<int16_t> captured_;
  std::vector<int16_t> scratch_;
};

// Writes interleaved 16-bit PCM as a plain WAV file (atomically).
bool WriteWavFile(const std::string& path, const PcmFormat& format, const void* data, uint32_t bytes);

}  // namespace velmora::platform
