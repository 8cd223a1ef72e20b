/*
 * A sound output without hardware: the mixer advances with the program clock. That happens lazily,
 * through the sync hook the mixer calls, and explicitly in Pump, Captured, FramesMixed and the
 * capture calls, each of which takes the mixer's mutex first. While capture is on, the mixed
 * samples are kept, and FinishCapture writes them as a WAV file.
 */
#include "platform/AudioDeviceNull.h"

#include <algorithm>
#include <cstring>

#include "platform/AudioMixer.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/Files.h"

namespace velmora::platform {

bool WriteWavFile(const std::string& path, const PcmFormat& format, const void* data, uint32_t bytes) {
  std::string header = "RIFF";
  // The RIFF size is 36 header bytes after it plus the data; the fmt chunk is 16 bytes with format
  // tag 1.
  PutField(header, 36 + bytes, 4);
  header += "WAVEfmt ";
  PutField(header, 16, 4);
  PutField(header, 1, 2);  // PCM
  PutField(header, format.channels, 2);
  PutField(header, format.samplesPerSec, 4);
  PutField(header, format.AvgBytesPerSec(), 4);
  PutField(header, format.BlockAlign(), 2);
  PutField(header, format.bitsPerSample, 2);
  header += "data";
  PutField(header, bytes, 4);
  AtomicFileWriter writer;
  if (!writer.Open(path)) return false;
  if (!writer.Write(header.data(), header.size())) return false;
  if (bytes && !writer.Write(data, bytes)) return false;
  // Any failing step returns false before Commit is reached.
  return writer.Commit();
}

NullAudioDevice::NullAudioDevice() : mixer_(std::make_shared<AudioMixer>()), lastMs_(NowMs()) {
  // The hook points at this device, so the destructor clears it after the final capture.
  mixer_->SetSyncHook([this] { MixToNow(); });
}

NullAudioDevice::~NullAudioDevice() {
  FinishCapture();
  mixer_->SetSyncHook(nullptr);
}

std::unique_ptr<AudioBuffer> NullAudioDevice::CreateBuffer(const PcmFormat& format, uint32_t size) {
  return mixer_->CreateBuffer(format, size);
}

void NullAudioDevice::Pump() {
  std::lock_guard lock(mixer_->Mutex());
  MixToNow();
}

void NullAudioDevice::MixToNow() {
  const uint32_t now = NowMs();
  // The unsigned difference, cast to signed, makes a backward clock jump negative.
  const int32_t step = static_cast<int32_t>(now - lastMs_);
  lastMs_ = now;
  // A clock set backwards (a test resetting its manual clock) moves nothing.
  if (step <= 0) return;
  elapsedMs_ += static_cast<uint32_t>(step);
  // Frames are due from the total elapsed time, so rounding never accumulates: three 1 ms steps
  // give 44, 88 and then 132 frames (132.3 rounded down).
  const uint64_t due = elapsedMs_ * kAudioMixRate / 1000;
  if (!capturing_) {
    // Nobody hears it: only the cursors need to move, however long it was.
    mixer_->AdvanceLocked(due - framesMixed_);
    framesMixed_ = due;
    return;
  }
  constexpr uint32_t kChunk = 4096;
  while (framesMixed_ < due) {
    // Mixing 4096 frames at a time bounds scratch_ at 8192 samples.
    const uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(kChunk, due - framesMixed_));
    scratch_.resize(static_cast<size_t>(frames) * kAudioMixChannels);
    mixer_->MixLocked(scratch_.data(), frames);
    if (capturing_) captured_.insert(captured_.end(), scratch_.begin(), scratch_.end());
    framesMixed_ += frames;
  }
}

void NullAudioDevice::StartCapture(const std::string& wavPath) {
  std::lock_guard lock(mixer_->Mutex());
  // Mixing up to now first keeps sound from before this call out of the capture.
  MixToNow();
  capturing_ = true;
  capturePath_ = wavPath;
  captured_.clear();
}

bool NullAudioDevice::FinishCapture() {
  std::lock_guard lock(mixer_->Mutex());
  // With no capture running, nothing is written and the result is true; the destructor relies on
  // this.
  if (!capturing_) return true;
  MixToNow();
  capturing_ = false;
  bool ok = true;
  if (!capturePath_.empty()) {
    // PcmFormat's defaults, stereo 44.1 kHz 16-bit, match the mixer; the size is the sample count
    // times 2 bytes.
    ok = WriteWavFile(capturePath_, PcmFormat{}, captured_.data(),
                      static_cast<uint32_t>(captured_.size() * sizeof(int16_t)));
  }
  return ok;
}

std::vector<int16_t> NullAudioDevice::Captured() {
  std::lock_guard lock(mixer_->Mutex());
  MixToNow();
  return captured_;
}

uint64_t NullAudioDevice::FramesMixed() {
  std::lock_guard lock(mixer_->Mutex());
  MixToNow();
  return framesMixed_;
}

}  // namespace velmora::platform
