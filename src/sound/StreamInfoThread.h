// CStreamInfoThread: keeps the ring of a long sound filled.
//
// Owned by its CSoundInstance, together with the decoder it owns. Every
// 100 ms (program clock) it writes into the ring what the mixer consumed
// since the last feed, reading on from the decoder; at the loop end (or the
// end of the file when the loop end is 0) a looping sound seeks back to its
// loop start, and a sound played once is followed by silence until the ring
// has played out, when the thread stops the sound.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sound/SoundStream.h"
#include "sound/Thread.h"

namespace velmora {

class CSoundInstance;

class CStreamInfoThread final : public CThread {
 public:
  CStreamInfoThread(CSoundInstance* instance, std::unique_ptr<ISoundStream> stream);
  ~CStreamInfoThread() override;

  void Run() override;
  // One refill; returns how long to wait before the next (ms, at least 1).
  uint32_t FeedStream();

  ISoundStream* Stream() { return stream_.get(); }
  std::vector<uint8_t>& Scratch() { return scratch_; }
  void SetDecodedPosition(uint32_t bytes) { decoded_ = bytes; }
  void SetLastFeedTime(uint32_t ms) { lastFeed_ = ms; }
  uint32_t LastFeedTime() const { return lastFeed_; }
  uint32_t TotalFrames() const { return totalFrames_; }

 private:
  CSoundInstance* instance_;
  std::unique_ptr<ISoundStream> stream_;
  std::vector<uint8_t> scratch_;
  uint32_t ringWrite_ = 0;
  uint32_t decoded_ = 0;
  uint32_t totalFrames_ = 0;
  std::atomic<uint32_t> lastFeed_{0};
};

}  // namespace velmora
