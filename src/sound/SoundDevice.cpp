/*
 * Opens the platform output, starts a looping keep-alive buffer in the primary format and
 * publishes the device in the program context. CreateBuffer then makes each secondary buffer,
 * retrying failed attempts, and VolumeToHundredthsOfDb turns linear volumes into device
 * attenuation.
 */
#include "sound/SoundDevice.h"

#include <cmath>

#include "platform/Log.h"

#include "base/AppContext.h"

namespace velmora {

namespace {

// Buffer creation is retried while it fails, but not for ever: a format the
// output cannot play fails every time.
constexpr int kCreateAttempts = 3;

}  // namespace

int32_t VolumeToHundredthsOfDb(int volume) {
  if (volume <= -10000) return -10000;
  if (volume >= 0) return 0;
  // Worked case: -5000 gives 2000 × log10(0.5) ≈ -602, about 6 dB down for half amplitude.
  return static_cast<int32_t>(2000.0 * std::log10((volume + 10000) / 10000.0));
}

CSoundDevice::~CSoundDevice() { Destroy(); }

bool CSoundDevice::Create(const std::string& output, std::string* error) {
  Destroy();
  output_ = platform::StartAudioDevice(output, error);
  if (!output_) return false;
  primaryFormat_ = platform::PcmFormat{2, 44100, 16};
  // 17640 bytes is 44100 frames × 4 bytes ÷ 10, the 0.1 s of the primary format.
  keepAlive_ = CreateBuffer(primaryFormat_, 17640);
  if (keepAlive_) keepAlive_->Play(true);
  AppContext().soundDevice = this;
  return true;
}

void CSoundDevice::Destroy() {
  if (AppContext().soundDevice == this) AppContext().soundDevice = nullptr;
  keepAlive_.reset();
  output_.reset();
}

std::unique_ptr<platform::AudioBuffer> CSoundDevice::CreateBuffer(const platform::PcmFormat& format, uint32_t size) {
  if (!output_ || !format.IsSupported()) return nullptr;
  for (int attempt = 1; attempt <= kCreateAttempts; ++attempt) {
    if (auto buffer = output_->CreateBuffer(format, size)) return buffer;
    platform::LogWarning("sound buffer (%u Hz, %u channel(s), %u bits, %u bytes) failed, attempt %d",
                         format.samplesPerSec, format.channels, format.bitsPerSample, size, attempt);
  }
  return nullptr;
}

}  // namespace velmora
