#include "sound/StreamInfoThread.h"

#include <algorithm>

#include "base/AppTime.h"
#include "sound/SoundInstance.h"

namespace velmora {

namespace {

constexpr uint32_t kFeedIntervalMs = 100;

}  // namespace

CStreamInfoThread::CStreamInfoThread(CSoundInstance* instance, std::unique_ptr<ISoundStream> stream)
    : instance_(instance), stream_(std::move(stream)), scratch_(instance->BufferSize()) {
  const uint32_t blockAlign = std::max<uint32_t>(instance->Format().nBlockAlign, 1);
  totalFrames_ = instance->Total() / blockAlign;
}

CStreamInfoThread::~CStreamInfoThread() { Stop(); }

void CStreamInfoThread::Run() {
  Sleep(kFeedIntervalMs);
  while (IsRunning()) {
    const uint32_t wait = FeedStream();
    Sleep(wait);
  }
  instance_->EndStreaming();
}

uint32_t CStreamInfoThread::FeedStream() {
  const uint32_t now = GetTimeMs();
  CSoundInstance& sound = *instance_;
  const uint32_t size = sound.bufferSize_;
  const uint32_t blockAlign = sound.format_.nBlockAlign;
  const uint32_t bytesPerSec = sound.format_.nSamplesPerSec * blockAlign;
  const uint8_t silence = sound.format_.wBitsPerSample == 8 ? 0x80 : 0;

  uint32_t play = 0, write = 0;
  sound.buffer_->GetCursors(&play, &write);
  uint32_t amount = (write + size - sound.previousWriteCursor_) % size;
  // Never write over what the play cursor has not reached yet.
  if (ringWrite_ < play && play < ringWrite_ + amount) amount = (play + size - sound.previousWriteCursor_) % size;
  sound.previousWriteCursor_ = write;

  if (sound.volume_ == -10000) {
    ClearRunning();
    return 1;
  }

  uint32_t wait = kFeedIntervalMs;
  uint32_t remaining = amount;
  int emptyWraps = 0;
  while (remaining > 0) {
    uint32_t want = remaining;
    bool loopEndReached = false;
    const uint32_t loopEnd = sound.loopEnd_;
    const uint64_t loopEndBytes = static_cast<uint64_t>(loopEnd) * blockAlign;
    if (loopEnd != 0 && decoded_ + want >= loopEndBytes) {
      want = loopEndBytes > decoded_ ? static_cast<uint32_t>(loopEndBytes - decoded_) : 0;
      loopEndReached = true;
    }
    const uint32_t got = want ? static_cast<uint32_t>(std::max(stream_->Read(scratch_.data(), want), 0)) : 0;
    decoded_ += got;
    sound.WriteRing(ringWrite_, scratch_.data(), got);
    ringWrite_ = (ringWrite_ + got) % size;
    remaining -= got;
    if (!stream_->AtEnd() && !loopEndReached && got == want) continue;

    if (sound.loop_) {
      // Back to the loop start; a loop that yields nothing twice in a row
      // has nothing between its points and is filled with silence.
      emptyWraps = got == 0 ? emptyWraps + 1 : 0;
      if (emptyWraps < 2) {
        const uint32_t loopStart = sound.loopStart_;
        stream_->Seek(loopStart);
        decoded_ = loopStart * blockAlign;
        continue;
      }
    } else {
      // The end: what is in the ring plays out (up to the last byte just
      // written), then the thread ends and stops the sound.
      const uint64_t left = static_cast<uint64_t>(size - remaining) * 1000;
      wait = static_cast<uint32_t>((left + bytesPerSec - 1) / bytesPerSec);
      ClearRunning();
    }
    std::fill(scratch_.begin(), scratch_.begin() + remaining, silence);
    sound.WriteRing(ringWrite_, scratch_.data(), remaining);
    ringWrite_ = (ringWrite_ + remaining) % size;
    remaining = 0;
  }
  lastFeed_ = now;
  return std::max<uint32_t>(wait, 1);
}

}  // namespace velmora
