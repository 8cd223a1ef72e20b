// CVolumeInfoThread: moves a sound's volume linearly to a target.
//
// Owned by its (streamed) CSoundInstance. Every 10 ms of program time it sets
// the volume start + (target - start) * elapsed / duration, and at the end the
// target itself, then stops.
#pragma once

#include <cstdint>

#include "sound/Thread.h"

namespace velmora {

class CSoundInstance;

class CVolumeInfoThread final : public CThread {
 public:
  explicit CVolumeInfoThread(CSoundInstance* instance) : instance_(instance) {}
  ~CVolumeInfoThread() override;

  // Set while no thread runs.
  void Setup(uint32_t startTime, int startVolume, int target, uint32_t duration);
  void Run() override;

 private:
  CSoundInstance* instance_;
  uint32_t duration_ = 0;
  uint32_t startTime_ = 0;
  int target_ = 0;
  int startVolume_ = 0;
};

}  // namespace velmora
