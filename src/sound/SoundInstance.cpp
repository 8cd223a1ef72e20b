/*
 * Builds a sound on a secondary buffer used as a ring: Create opens the decoder, sizes and primes
 * the ring and registers the instance, and Play, Stop and the volume calls drive the buffer. A
 * streaming thread and a fade thread exist only when the first read did not hold the whole sound.
 * The registry functions pause, resume and tear down all registered instances.
 */
#include "sound/SoundInstance.h"

#include <algorithm>
#include <vector>

#include "base/AppContext.h"
#include "base/AppTime.h"
#include "sound/SoundDevice.h"
#include "sound/StreamInfoThread.h"
#include "sound/VolumeInfoThread.h"

namespace velmora {

CSoundInstance::CSoundInstance() = default;

CSoundInstance::~CSoundInstance() {
  // Stop halts the buffer and both threads before the members are released in a fixed order.
  Stop();
  // The streaming thread may stop the fade thread as it ends: it goes first.
  streamThread_.reset();
  fadeThread_.reset();
  if (buffer_) buffer_->Stop();
  buffer_.reset();
}

CSoundInstance* CSoundInstance::Create(std::string_view path) {
  if (!AppContext().soundDevice) return nullptr;
  auto* instance = new CSoundInstance();
  instance->name_ = std::string(path);
  if (!instance->Open(path)) {
    delete instance;
    return nullptr;
  }
  // A path "a.wav" created at 5000 ms gets the key "a.wav,5000"; registered_ is set only when a
  // registry exists, so otherwise Release skips Remove.
  instance->key_ = instance->name_ + "," + std::to_string(static_cast<int32_t>(GetTimeMs()));
  if (CNameMap<CSoundInstance>* registry = AppContext().soundInstances) {
    if (!registry->Insert(instance->key_, instance)) {
      delete instance;
      return nullptr;
    }
    instance->registered_ = true;
  }
  return instance;
}

bool CSoundInstance::Open(std::string_view path) {
  streamThread_.reset();
  std::unique_ptr<ISoundStream> stream = CreateSoundStream(path);
  if (!stream) return false;
  format_ = stream->Format();
  total_ = stream->Total();
  const platform::PcmFormat pcm{format_.nChannels, format_.nSamplesPerSec, format_.wBitsPerSample};
  // The ring and the loop points count in whole frames of what the decoder
  // delivers; a header that disagrees with itself cannot be played.
  if (!pcm.IsSupported() || format_.nBlockAlign != pcm.BlockAlign()) return false;
  CSoundDevice* device = AppContext().soundDevice;
  if (!device) return false;
  // Half a second, rounded down to whole frames and never below one frame: 176400 bytes per second
  // with 4-byte frames gives 88200.
  uint32_t size = pcm.AvgBytesPerSec() / 2;
  size = std::max<uint32_t>(size - size % pcm.BlockAlign(), pcm.BlockAlign());
  buffer_ = device->CreateBuffer(pcm, size);
  if (!buffer_) return false;
  bufferSize_ = buffer_->Size();

  auto thread = std::make_unique<CStreamInfoThread>(this, std::move(stream));
  std::vector<uint8_t>& scratch = thread->Scratch();
  // A failed read counts as 0 bytes; reading fewer bytes than the ring holds means the whole sound
  // is already in it.
  const int got = std::max(thread->Stream()->Read(scratch.data(), bufferSize_), 0);
  thread->SetDecodedPosition(static_cast<uint32_t>(got));
  const bool fits = static_cast<uint32_t>(got) < bufferSize_;
  // The rest of the ring becomes silence: 0x80 is the midpoint of unsigned 8-bit samples, 0 is
  // used for the other depths.
  if (fits) std::fill(scratch.begin() + got, scratch.end(), format_.wBitsPerSample == 8 ? 0x80 : 0);
  WriteRing(0, scratch.data(), bufferSize_);

  fadeThread_.reset();
  // Only a sound that did not fit keeps its decoder thread and gets a fade thread; otherwise the
  // local thread object and its stream are destroyed on return.
  if (!fits) {
    fadeThread_ = std::make_unique<CVolumeInfoThread>(this);
    streamThread_ = std::move(thread);
  }
  return true;
}

void CSoundInstance::Release() {
  if (--refCount_ > 0) return;
  if (registered_) {
    if (CNameMap<CSoundInstance>* registry = AppContext().soundInstances) registry->Remove(key_);
  }
  delete this;
}

void CSoundInstance::WriteRing(uint32_t offset, const void* data, uint32_t length) {
  if (!buffer_ || length == 0) return;
  // A lost buffer is restored before the write; the offset wraps into the ring and the length is
  // capped at one ring.
  if (IsBufferLost()) buffer_->Restore();
  buffer_->Write(offset % bufferSize_, data, std::min(length, bufferSize_));
}

bool CSoundInstance::IsBufferPlaying() const {
  return buffer_ && (buffer_->Status() & platform::kAudioStatusPlaying) != 0;
}

bool CSoundInstance::IsBufferLost() const { return buffer_ && (buffer_->Status() & platform::kAudioStatusLost) != 0; }

bool CSoundInstance::IsFading() const { return fadeThread_ && fadeThread_->HasThread() && fadeThread_->IsRunning(); }

bool CSoundInstance::Play(bool loop) {
  if (!buffer_) return false;
  if (IsBufferLost()) buffer_->Restore();
  if (IsBufferPlaying()) Stop();
  loop_ = loop;
  playing_ = true;
  if (streamThread_) {
    streamThread_->SetLastFeedTime(GetTimeMs());
    streamThread_->Start();
  }
  // A streamed sound plays its buffer looping whatever loop says, because its thread keeps
  // refilling the ring; a sound held whole loops only when asked.
  const bool looping = streamThread_ != nullptr || loop;
  if (!buffer_->Play(looping)) {
    buffer_->Restore();
    return buffer_->Play(looping);
  }
  return true;
}

void CSoundInstance::Stop() {
  if (!buffer_) return;
  if (IsBufferPlaying()) {
    SetVolume(-10000);
    buffer_->Stop();
  }
  if (streamThread_) streamThread_->Stop();
  // A fade still running would move the volume of the stopped sound.
  StopFade();
  playing_ = false;
}

void CSoundInstance::SetVolume(int volume) {
  if (!buffer_) return;
  volume = std::clamp(volume, -10000, 0);
  if (IsBufferLost()) buffer_->Restore();
  volume_ = volume;
  buffer_->SetVolume(VolumeToHundredthsOfDb(volume));
}

void CSoundInstance::FadeVolume(int target, uint32_t ms) {
  // Needs a fade thread, which only streamed sounds have, and a playing buffer; a running fade is
  // stopped before Setup, and the new fade starts from the current volume.
  if (!fadeThread_ || !IsBufferPlaying()) return;
  fadeThread_->Stop();
  fadeThread_->Setup(GetTimeMs(), volume_, std::clamp(target, -10000, 0), ms);
  fadeThread_->Start();
}

void CSoundInstance::FadeVolumeIfPlaying(int target, uint32_t ms) {
  if (playing_) FadeVolume(target, ms);
}

void CSoundInstance::StopFade() {
  if (fadeThread_) fadeThread_->Stop();
}

void CSoundInstance::SetLoopPoints(uint32_t start, uint32_t end) {
  loopStart_ = start;
  loopEnd_ = end;
}

bool CSoundInstance::PauseBuffer() {
  if (!IsBufferPlaying()) return false;
  buffer_->Stop();
  return true;
}

void CSoundInstance::ResumeBuffer() {
  if (buffer_ && playing_) buffer_->Play(streamThread_ != nullptr || loop_);
}

void CSoundInstance::EndStreaming() {
  // Nothing happens when the buffer already stopped or was lost, and playing_ then keeps its
  // value.
  if (!IsBufferPlaying() || IsBufferLost()) return;
  SetVolume(-10000);
  buffer_->Stop();
  playing_ = false;
  if (fadeThread_ && fadeThread_->HasThread()) {
    fadeThread_->RequestStop();
    fadeThread_->Stop();
  }
}

void CreateSoundInstanceRegistry() {
  if (!AppContext().soundInstances) AppContext().soundInstances = new CNameMap<CSoundInstance>(4096);
}

void DestroySoundInstanceRegistry() {
  CNameMap<CSoundInstance>* registry = AppContext().soundInstances;
  if (!registry) return;
  std::vector<CSoundInstance*> left;
  registry->ForEach([&](std::string_view, CSoundInstance* instance) { left.push_back(instance); });
  // The context pointer is cleared and each instance marked unregistered, so no Release reaches
  // the map being deleted; forcing the count to 1 makes each Release delete.
  AppContext().soundInstances = nullptr;
  delete registry;
  for (CSoundInstance* instance : left) {
    instance->registered_ = false;
    instance->refCount_ = 1;
    instance->Release();
  }
}

namespace {
// Registry keys of the instances PauseSoundInstances stopped: an instance
// released meanwhile is simply not found again.
std::vector<std::string> g_paused;
}  // namespace

void PauseSoundInstances() {
  CNameMap<CSoundInstance>* registry = AppContext().soundInstances;
  if (!registry) return;
  registry->ForEach([](std::string_view key, CSoundInstance* instance) {
    // Only buffers that were playing are recorded, so ResumeSoundInstances restarts those and no
    // others.
    if (instance && instance->PauseBuffer()) g_paused.emplace_back(key);
  });
}

void ResumeSoundInstances() {
  CNameMap<CSoundInstance>* registry = AppContext().soundInstances;
  std::vector<std::string> paused;
  // Swapping empties the list even when the registry is gone, so the next pause starts from
  // nothing.
  paused.swap(g_paused);
  if (!registry) return;
  for (const std::string& key : paused) {
    if (CSoundInstance* instance = registry->Find(std::string_view(key))) instance->ResumeBuffer();
  }
}

}  // namespace velmora
