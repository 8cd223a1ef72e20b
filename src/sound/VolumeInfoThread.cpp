/*
 * Drives a linear fade: each pass derives the volume from program time since the start given to
 * Setup, sets it, and sleeps 10 ms.
 */
#include "sound/VolumeInfoThread.h"

#include "base/AppTime.h"
#include "sound/SoundInstance.h"

namespace velmora {

namespace {

constexpr uint32_t kFadeStepMs = 10;

}  // namespace

CVolumeInfoThread::~CVolumeInfoThread() { Stop(); }

void CVolumeInfoThread::Setup(uint32_t startTime, int startVolume, int target, uint32_t duration) {
  startTime_ = startTime;
  startVolume_ = startVolume;
  target_ = target;
  duration_ = duration;
}

void CVolumeInfoThread::Run() {
  while (IsRunning()) {
    const uint32_t elapsed = GetTimeMs() - startTime_;
    int volume;
    if (elapsed < duration_) {
      // The difference is widened to 64 bits before multiplying by elapsed; e.g. 0 to -10000 over
      // 1000 ms gives -2500 at 250 ms.
      volume = startVolume_ + static_cast<int>(static_cast<int64_t>(target_ - startVolume_) * elapsed / duration_);
    } else {
      RequestStop();
      volume = target_;
    }
    instance_->SetVolume(volume);
    Sleep(kFadeStepMs);
  }
}

}  // namespace velmora
