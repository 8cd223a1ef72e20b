/*
 * Implements the mixer's buffers and the mix itself. Each MixerBuffer holds its PCM bytes and a
 * play cursor, kept as a frame index plus a fraction in 1/44100 of a frame. A buffer enters the
 * mixer's list when it is created and leaves it when destroyed. Every buffer operation takes the
 * mixer's mutex and runs the sync hook first, so an output that mixes lazily catches up before the
 * change takes effect. MixLocked sums each playing buffer into a 32-bit stereo accumulator and
 * clips the result to 16 bits; AdvanceLocked moves the same cursors without producing samples.
 */
#include "platform/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ByteOrder.h"

namespace velmora::platform {

// Accepts mono or stereo, 8- or 16-bit, at 1 to 384000 Hz; for any other format CreateBuffer
// returns null.
bool PcmFormat::IsSupported() const {
  return (channels == 1 || channels == 2) && (bitsPerSample == 8 || bitsPerSample == 16) && samplesPerSec >= 1 &&
         samplesPerSec <= 384000;
}

// Volume is in hundredths of a decibel. At or below kAudioVolumeMin it gives silence, at 0 or
// above it gives unity, and between them 10^(v/2000); for example -600 gives 10^-0.3, about 0.501.
double AudioVolumeToGain(int32_t hundredthsOfDb) {
  if (hundredthsOfDb <= kAudioVolumeMin) return 0.0;
  if (hundredthsOfDb >= 0) return 1.0;
  return std::pow(10.0, hundredthsOfDb / 2000.0);
}

// One buffer of the mixer. All state is guarded by the mixer's mutex.
class MixerBuffer final : public AudioBuffer {
 public:
  MixerBuffer(std::shared_ptr<AudioMixer> mixer, const PcmFormat& format, uint32_t size)
      : mixer_(std::move(mixer)), format_(format), data_(size, format.bitsPerSample == 8 ? 0x80 : 0) {
    frames_ = size / format_.BlockAlign();
  }
  // Leaves the list before the bytes are freed, so no later mix can read them; mixer_ keeps the
  // mixer alive until this point.
  ~MixerBuffer() override { mixer_->Remove(this); }

  const PcmFormat& Format() const override { return format_; }
  uint32_t Size() const override { return static_cast<uint32_t>(data_.size()); }

  bool Lock(uint32_t offset, uint32_t length, AudioLockedRegion* region) override {
    std::lock_guard lock(mixer_->mutex_);
    mixer_->Sync();
    const uint32_t size = Size();
    // A length longer than size - offset wraps to the buffer's start: with size 1000, offset 900
    // and length 300, part1 is 100 bytes at 900 and part2 is 200 bytes at 0. A length beyond the
    // whole buffer fails.
    if (!region || offset >= size || length > size) return false;
    *region = {};
    region->part1 = data_.data() + offset;
    region->size1 = std::min(length, size - offset);
    if (region->size1 < length) {
      region->part2 = data_.data();
      region->size2 = length - region->size1;
    }
    return true;
  }
  // Lock handed out pointers straight into data_, so there is nothing to copy back.
  void Unlock(const AudioLockedRegion&) override {}

  bool Write(uint32_t offset, const void* data, uint32_t length) override {
    std::lock_guard lock(mixer_->mutex_);
    mixer_->Sync();
    const uint32_t size = Size();
    // Wraps like Lock; a null source is accepted only with a zero length.
    if (offset >= size || length > size || (!data && length)) return false;
    const uint32_t first = std::min(length, size - offset);
    std::memcpy(data_.data() + offset, data, first);
    if (first < length) std::memcpy(data_.data(), static_cast<const uint8_t*>(data) + first, length - first);
    return true;
  }

  bool Play(bool looping) override {
    std::lock_guard lock(mixer_->mutex_);
    mixer_->Sync();
    if (frames_ == 0) return false;
    playing_ = true;
    looping_ = looping;
    return true;
  }
  void Stop() override {
    std::lock_guard lock(mixer_->mutex_);
    mixer_->Sync();
    playing_ = false;
  }
  void GetCursors(uint32_t* play, uint32_t* write) override {
    std::lock_guard lock(mixer_->mutex_);
    mixer_->Sync();
    // The play and write cursors are both the frame position in bytes; the fraction is dropped.
    const uint32_t cursor = position_ * format_.BlockAlign();
    if (play) *play = cursor;
    if (write) *write = cursor;
  }
  bool SetPlayCursor(uint32_t offset) override {
    std::lock_guard lock(mixer_->mutex_);
    mixer_->Sync();
    if (offset >= Size()) return false;
    // Rounds down to a frame boundary and clears the fraction, so playback resumes exactly on that
    // frame.
    position_ = offset / format_.BlockAlign();
    fraction_ = 0;
    return true;
  }

  void SetVolume(int32_t hundredthsOfDb) override {
    std::lock_guard lock(mixer_->mutex_);
    mixer_->Sync();
    volume_ = std::clamp(hundredthsOfDb, kAudioVolumeMin, kAudioVolumeMax);
    // Gain is Q16, where unity is 65536; -600 gives lround(0.501187 * 65536) = 32846.
    gain_ = static_cast<int32_t>(std::lround(AudioVolumeToGain(volume_) * 65536.0));
  }
  int32_t Volume() const override {
    std::lock_guard lock(mixer_->mutex_);
    return volume_;
  }
  uint32_t Status() override {
    std::lock_guard lock(mixer_->mutex_);
    mixer_->Sync();
    if (!playing_) return 0;
    return kAudioStatusPlaying | (looping_ ? kAudioStatusLooping : 0u);
  }
  bool Restore() override { return true; }

  bool playing() const { return playing_; }

  // Adds `frames` output frames of this buffer into `accum` (stereo int32).
  void MixInto(int32_t* accum, uint32_t frames) {
    const bool stereo = format_.channels == 2;
    const bool wide = format_.bitsPerSample == 16;
    const uint32_t rate = format_.samplesPerSec;
    // A one-shot buffer that ends stops here, and the rest of accum is left as it was.
    for (uint32_t i = 0; i < frames && playing_; ++i) {
      int32_t left = Sample(position_, 0, stereo, wide);
      int32_t right = stereo ? Sample(position_, 1, stereo, wide) : left;
      if (fraction_ != 0) {
        // Between two frames: interpolate towards the next one.
        uint32_t next = position_ + 1;
        int32_t nextLeft = 0, nextRight = 0;
        // Past the last frame, the next sample is frame 0 when looping and silence otherwise.
        if (next < frames_ || looping_) {
          if (next >= frames_) next = 0;
          nextLeft = Sample(next, 0, stereo, wide);
          nextRight = stereo ? Sample(next, 1, stereo, wide) : nextLeft;
        }
        const int64_t f = fraction_;
        // fraction_ / 44100 is the weight of the next frame: halfway (22050) between 1000 and 2000
        // adds 500.
        left += static_cast<int32_t>((nextLeft - left) * f / kAudioMixRate);
        right += static_cast<int32_t>((nextRight - right) * f / kAudioMixRate);
      }
      if (gain_ != 65536) {
        left = static_cast<int32_t>((static_cast<int64_t>(left) * gain_) >> 16);
        right = static_cast<int32_t>((static_cast<int64_t>(right) * gain_) >> 16);
      }
      accum[2 * i] += left;
      accum[2 * i + 1] += right;
      // Each output frame moves the source by rate/44100 frames. At 22050 Hz the position steps
      // every second output frame; at 48000 Hz the loop sometimes steps twice.
      fraction_ += rate;
      while (fraction_ >= kAudioMixRate) {
        fraction_ -= kAudioMixRate;
        if (++position_ >= frames_) {
          position_ = 0;
          if (!looping_) {
            playing_ = false;
            // Clearing the fraction makes a later Play start exactly on frame 0.
            fraction_ = 0;
            break;
          }
        }
      }
    }
  }

  // Moves the play cursor as MixInto would for `frames` output frames,
  // without producing samples.
  void Advance(uint64_t frames) {
    if (!playing_ || frames_ == 0) return;
    // Does the same arithmetic as MixInto in one step: from fraction 0, 1000 output frames of a
    // 22050 Hz buffer give total 22050000, so 500 steps and fraction 0.
    const uint64_t total = fraction_ + frames * format_.samplesPerSec;
    const uint64_t steps = total / kAudioMixRate;
    fraction_ = static_cast<uint32_t>(total % kAudioMixRate);
    if (looping_) {
      position_ = static_cast<uint32_t>((position_ + steps) % frames_);
    } else if (position_ + steps >= frames_) {
      position_ = 0;
      fraction_ = 0;
      playing_ = false;
    } else {
      position_ += static_cast<uint32_t>(steps);
    }
  }

 private:
  int32_t Sample(uint32_t frame, int channel, bool stereo, bool wide) const {
    // Interleaved layout: in stereo, frame f's right sample is at index 2f + 1.
    const size_t index = static_cast<size_t>(frame) * (stereo ? 2 : 1) + channel;
    if (wide) {
      return static_cast<int16_t>(LoadLe16(data_.data() + 2 * index));
    }
    // Centres unsigned 8-bit on zero and scales it to 16-bit range: 0x80 gives 0 and 0xFF gives
    // 32512.
    return (static_cast<int32_t>(data_[index]) - 128) << 8;
  }

  std::shared_ptr<AudioMixer> mixer_;
  PcmFormat format_;
  std::vector<uint8_t> data_;
  uint32_t frames_ = 0;
  uint32_t position_ = 0;  // frame index of the play cursor
  uint32_t fraction_ = 0;  // between position_ and the next frame, in 1/44100
  bool playing_ = false;
  bool looping_ = false;
  int32_t volume_ = 0;
  int32_t gain_ = 65536;  // Q16 amplitude factor
};

std::unique_ptr<AudioBuffer> AudioMixer::CreateBuffer(const PcmFormat& format, uint32_t size) {
  if (!format.IsSupported()) return nullptr;
  // Drops a trailing partial frame; a size smaller than one frame yields null.
  size -= size % format.BlockAlign();
  if (size == 0) return nullptr;
  // shared_from_this needs the mixer to be owned by a shared_ptr.
  auto buffer = std::make_unique<MixerBuffer>(shared_from_this(), format, size);
  // Registering under the mutex keeps a Mix running on another thread from seeing the list change
  // mid-walk.
  std::lock_guard lock(mutex_);
  buffers_.push_back(buffer.get());
  return buffer;
}

void AudioMixer::Remove(MixerBuffer* buffer) {
  std::lock_guard lock(mutex_);
  // Catching up first means the frames owed up to now still include this buffer.
  Sync();
  buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), buffer), buffers_.end());
}

void AudioMixer::Sync() {
  // Runs with the non-recursive mutex held, so the hook may call MixLocked or AdvanceLocked but
  // must not lock the mutex again.
  if (syncHook_) syncHook_();
}

void AudioMixer::SetSyncHook(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  syncHook_ = std::move(hook);
}

size_t AudioMixer::PlayingCount() {
  std::lock_guard lock(mutex_);
  Sync();
  // Counting after Sync means one-shot buffers that have finished by now are left out.
  return static_cast<size_t>(std::count_if(buffers_.begin(), buffers_.end(), [](auto* b) { return b->playing(); }));
}

void AudioMixer::Mix(int16_t* out, uint32_t frames) {
  std::lock_guard lock(mutex_);
  MixLocked(out, frames);
}

void AudioMixer::AdvanceLocked(uint64_t frames) {
  for (MixerBuffer* buffer : buffers_) buffer->Advance(frames);
}

void AudioMixer::MixLocked(int16_t* out, uint32_t frames) {
  // Reuses accum_ across calls, zeroed and resized to 2 * frames each time.
  accum_.assign(static_cast<size_t>(frames) * 2, 0);
  for (MixerBuffer* buffer : buffers_) {
    if (buffer->playing()) buffer->MixInto(accum_.data(), frames);
  }
  for (size_t i = 0; i < accum_.size(); ++i) {
    // Clips the sum: two buffers at 30000 each sum to 60000, which comes out as 32767.
    out[i] = static_cast<int16_t>(std::clamp<int32_t>(accum_[i], -32768, 32767));
  }
}

}  // namespace velmora::platform
