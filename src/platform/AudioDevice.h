// Sound output: secondary buffers mixed into one 44.1 kHz stereo 16-bit
// stream.
//
// An AudioBuffer holds PCM in its own format (1 or 2 channels, 8-bit
// unsigned or 16-bit signed, any rate). It is played once or looping from its
// play cursor; as the mixer consumes it, the play cursor advances. The write
// cursor is where it is safe to write: the mixer copies what it consumes, so
// the write cursor equals the play cursor and everything outside the region
// not yet played may be rewritten. Volume is in hundredths of a decibel,
// -10000 (silence) to 0 (full).
//
// Backends (AudioBackends, best first):
//   [x] "sdl"   the system's sound output; fails to start without a sound
//               device
//   [x] "null"  no output; mixes as the installed clock moves (lazily, up to
//               the clock's now before every buffer operation) and can
//               capture what it mixed into a WAV file
//   [ ] buffers are never lost here; Restore exists for callers written
//       against outputs that lose them
//
// Threads: any thread may use a device and its buffers; each buffer
// operation is atomic with respect to the mixer. A buffer must not outlive
// the device that made it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace velmora::platform {

struct PcmFormat {
  uint16_t channels = 2;
  uint32_t samplesPerSec = 44100;
  uint16_t bitsPerSample = 16;

  uint16_t BlockAlign() const { return static_cast<uint16_t>(channels * (bitsPerSample / 8)); }
  uint32_t AvgBytesPerSec() const { return samplesPerSec * BlockAlign(); }
  // 1 or 2 channels, 8 or 16 bits, 1 Hz to 384 kHz.
  bool IsSupported() const;
};

// Status bits.
enum : uint32_t {
  kAudioStatusPlaying = 1,
  kAudioStatusLost = 2,
  kAudioStatusLooping = 4,
};

constexpr int32_t kAudioVolumeMin = -10000;  // silence
constexpr int32_t kAudioVolumeMax = 0;

// The mixer's rate and layout.
constexpr uint32_t kAudioMixRate = 44100;
constexpr uint16_t kAudioMixChannels = 2;

// Two parts of a locked region: the second is non-empty when the region
// wraps past the end of the buffer.
struct AudioLockedRegion {
  uint8_t* part1 = nullptr;
  uint32_t size1 = 0;
  uint8_t* part2 = nullptr;
  uint32_t size2 = 0;
};

class AudioBuffer {
 public:
  virtual ~AudioBuffer() = default;

  virtual const PcmFormat& Format() const = 0;
  virtual uint32_t Size() const = 0;

  // Hands out `length` bytes from `offset` (wrapping at the end) for writing;
  // false when offset or length lies outside the buffer. Unlock ends it.
  virtual bool Lock(uint32_t offset, uint32_t length, AudioLockedRegion* region) = 0;
  virtual void Unlock(const AudioLockedRegion& region) = 0;
  // Copies `length` bytes to `offset`, wrapping at the end; false when they
  // do not fit into the buffer.
  virtual bool Write(uint32_t offset, const void* data, uint32_t length) = 0;

  // Starts (or continues) playing from the play cursor. Played once, a
  // buffer stops at its end and its play cursor returns to 0.
  virtual bool Play(bool looping) = 0;
  // Stops; the play cursor stays where it is.
  virtual void Stop() = 0;
  virtual void GetCursors(uint32_t* play, uint32_t* write) = 0;
  virtual bool SetPlayCursor(uint32_t offset) = 0;

  virtual void SetVolume(int32_t hundredthsOfDb) = 0;
  virtual int32_t Volume() const = 0;
  virtual uint32_t Status() = 0;
  virtual bool Restore() = 0;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // "sdl" or "null".
  virtual const char* Name() const = 0;
  // A silent, stopped buffer of `size` bytes (rounded down to whole frames);
  // null when the format is not supported or the size is 0.
  virtual std::unique_ptr<AudioBuffer> CreateBuffer(const PcmFormat& format, uint32_t size) = 0;
};

struct AudioBackend {
  const char* name;
  std::unique_ptr<AudioDevice> (*create)(std::string* error);
  bool onlyWhenAsked;
};
std::span<const AudioBackend> AudioBackends();

// The named backend; null with the reason in `error` when it cannot start
// here or the name is unknown.
std::unique_ptr<AudioDevice> CreateAudioDevice(const std::string& name, std::string* error = nullptr);

// The best backend that starts: the one named `asked` alone, or (empty) the
// table in order; a fallback says on standard error, in one line, why the
// better ones could not start. Null (with the reasons in `error`) when none
// started.
std::unique_ptr<AudioDevice> StartAudioDevice(const std::string& asked, std::string* error = nullptr);

// The amplitude factor of a volume in hundredths of a decibel: 0 gives 1,
// -10000 (or lower) gives 0.
double AudioVolumeToGain(int32_t hundredthsOfDb);

}  // namespace velmora::platform
