// AudioMixer: the buffers of one audio device and the mix of them.
//
// Every output backend owns one mixer and asks it for frames: the SDL output
// from its audio callback, the null output when its clock moves. Mix converts
// each playing buffer to 44.1 kHz stereo 16-bit (linear interpolation for
// other rates, mono copied to both sides, 8-bit widened), scales it by its
// volume, sums all of them and clips. At 44.1 kHz 16-bit and full volume a
// buffer's samples come out unchanged.
//
// One mutex guards the buffer list and every buffer's state, so Mix and the
// buffer operations may run on different threads. A backend can install a
// sync hook that runs (under that mutex) before each buffer operation; the
// null output mixes up to the clock's now in it, so that each change takes
// effect at the moment it is made.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/AudioDevice.h"

namespace velmora::platform {

class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
 public:
  AudioMixer() = default;
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  std::unique_ptr<AudioBuffer> CreateBuffer(const PcmFormat& format, uint32_t size);

  // Mixes `frames` stereo frames into `out` (interleaved), advancing every
  // playing buffer.
  void Mix(int16_t* out, uint32_t frames);
  // The same with the mutex already held (from a sync hook).
  void MixLocked(int16_t* out, uint32_t frames);

  // Advances every playing buffer by `frames` output frames as Mix would,
  // without computing samples (mutex held; an output nobody listens to).
  void AdvanceLocked(uint64_t frames);

  // Replaces the hook run before each buffer operation (null: none).
  void SetSyncHook(std::function<void()> hook);

  // Number of buffers that are playing.
  size_t PlayingCount();

  std::mutex& Mutex() { return mutex_; }

 private:
  friend class MixerBuffer;
  void Sync();  // mutex held
  void Remove(class MixerBuffer* buffer);

  std::mutex mutex_;
  std::vector<class MixerBuffer*> buffers_;
  std::vector<int32_t> accum_;
  std::function<void()> syncHook_;
};

}  // namespace velmora::platform
