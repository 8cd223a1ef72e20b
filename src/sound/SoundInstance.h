// CSoundInstance: one playing sound.
//
// A sound plays from a secondary buffer holding half a second of its PCM,
// used as a ring. A sound that fits into the ring is written once and plays
// from it with no thread at all (looping repeats the whole half second). A
// longer one keeps its decoder in a CStreamInfoThread that refills the ring
// every 100 ms and seeks back to the loop start at the loop end (or at the
// end of the file when the loop end is 0), and has a CVolumeInfoThread for
// fades.
//
// Volumes are -10000 (silent) to 0 (full), linear in amplitude.
//
// Every live instance is in the sound-instance registry
// (CAppContext::soundInstances, when there is one) under "path,clock": two
// instances of one path made in the same millisecond are refused.
//
// Threads: the frame thread (or the window thread while the frame thread is
// paused) creates, plays, stops and releases an instance; its own streaming
// and fade threads touch the buffer, the volume and the playing flag. Stop
// and release wait for those threads to end.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/AudioDevice.h"
#include "sound/SoundStream.h"

namespace velmora {

class CStreamInfoThread;
class CVolumeInfoThread;
void DestroySoundInstanceRegistry();

class CSoundInstance {
 public:
  // A new instance (reference count 1, volume 0, not playing) of the sound at
  // `path`, registered; null when there is no sound device, the file cannot
  // be decoded or played, or the registry refuses it.
  static CSoundInstance* Create(std::string_view path);

  void AddRef() { ++refCount_; }
  // Drops one reference; the last one unregisters and destroys the instance.
  void Release();
  // Owners call Release; only the registry's own teardown deletes directly.
  ~CSoundInstance();

  bool Play(bool loop);
  void Stop();
  void SetVolume(int volume);
  // Moves the volume linearly to `target` over `ms`; only for a streamed
  // sound whose buffer plays.
  void FadeVolume(int target, uint32_t ms);
  void FadeVolumeIfPlaying(int target, uint32_t ms);
  void StopFade();

  // Loop points in sample frames; loop end 0 means the end of the file.
  void SetLoopPoints(uint32_t start, uint32_t end);

  // Stops the buffer where it plays (true when it played); ResumeBuffer
  // starts it again from there.
  bool PauseBuffer();
  void ResumeBuffer();

  int Volume() const { return volume_; }
  bool IsPlaying() const { return playing_; }
  // The buffer's own state: it plays (or was lost).
  bool IsBufferPlaying() const;
  bool IsBufferLost() const;
  bool IsStreamed() const { return streamThread_ != nullptr; }
  bool IsFading() const;
  bool Loop() const { return loop_; }
  const std::string& Name() const { return name_; }
  const std::string& RegistryKey() const { return key_; }
  const WaveFormatEx& Format() const { return format_; }
  uint32_t Total() const { return total_; }
  uint32_t BufferSize() const { return bufferSize_; }

 private:
  friend class CStreamInfoThread;
  friend class CVolumeInfoThread;
  friend void DestroySoundInstanceRegistry();

  CSoundInstance();
  bool Open(std::string_view path);
  void WriteRing(uint32_t offset, const void* data, uint32_t length);
  void EndStreaming();  // the streaming thread ends the sound

  std::atomic<int> refCount_{1};
  std::atomic<bool> loop_{false};
  std::unique_ptr<platform::AudioBuffer> buffer_;
  uint32_t bufferSize_ = 0;
  uint32_t previousWriteCursor_ = 0;
  WaveFormatEx format_;
  std::atomic<uint32_t> loopStart_{0};
  std::atomic<uint32_t> loopEnd_{0};
  uint32_t total_ = 0;
  std::atomic<int> volume_{0};
  std::atomic<bool> playing_{false};
  std::unique_ptr<CVolumeInfoThread> fadeThread_;
  std::unique_ptr<CStreamInfoThread> streamThread_;
  std::string name_;
  std::string key_;
  bool registered_ = false;
};

// The registry of live instances (4096 buckets), made at start-up and kept
// in CAppContext::soundInstances; destroying it destroys every instance still
// in it.
void CreateSoundInstanceRegistry();
void DestroySoundInstanceRegistry();

// The movie window holds every sound while its movie plays: the buffers that
// play stop where they are and start again from there afterwards. Our mixer
// never loses a buffer, so this stands for releasing and re-making them.
// Window thread, frame thread paused.
void PauseSoundInstances();
void ResumeSoundInstances();

}  // namespace velmora
