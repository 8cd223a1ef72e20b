// The sound tests' fixture: the null output on a manual clock, a registry,
// and stepping that lets every sound thread do what is due at each
// millisecond, so captured output is exact.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SoundTestUtil.h"
#include "platform/AudioDeviceNull.h"
#include "platform/Clock.h"
#include "sound/SoundDevice.h"
#include "sound/SoundInstance.h"
#include "sound/Thread.h"

namespace velmora::test {

// Frame i carries its own index: left = low 15 bits, right = the rest.
inline std::string IndexedPcm(uint32_t frames) {
  std::vector<int16_t> s;
  for (uint32_t i = 0; i < frames; ++i) {
    s.push_back(static_cast<int16_t>(i & 0x7FFF));
    s.push_back(static_cast<int16_t>(i >> 15));
  }
  return Pcm16(s);
}

class SoundFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.Create("null"));
    CreateSoundInstanceRegistry();
    output_ = static_cast<platform::NullAudioDevice*>(device_.Output());
  }
  void TearDown() override {
    DestroySoundInstanceRegistry();
    device_.Destroy();
  }
  // Moves the clock one millisecond at a time, letting every sound thread do
  // what is due at each step.
  void Step(uint32_t ms) {
    for (uint32_t i = 0; i < ms; ++i) {
      // Threads just started do their first work at the current time.
      ASSERT_TRUE(CThread::WaitForIdleThreads());
      clock_.Advance(1);
    }
    ASSERT_TRUE(CThread::WaitForIdleThreads());
  }
  std::string Path(const std::string& name) { return dir_ / name; }
  // Captured frame k as the index it carries.
  static int64_t FrameIndex(const std::vector<int16_t>& out, size_t k) {
    return static_cast<uint16_t>(out[2 * k]) + (static_cast<int64_t>(out[2 * k + 1]) << 15);
  }

  platform::ManualClock clock_{5000};
  platform::ScopedClock scope_{clock_};
  CSoundDevice device_;
  platform::NullAudioDevice* output_ = nullptr;
  test::TempDir dir_;
};

}  // namespace velmora::test
