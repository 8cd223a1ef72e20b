#include <gtest/gtest.h>

#include <atomic>

#include "platform/Clock.h"
#include "sound/Thread.h"

namespace velmora {
namespace {

class CountingThread final : public CThread {
 public:
  ~CountingThread() override { Stop(); }
  void Run() override {
    ++runs;
    while (IsRunning() && !Sleep(sleepMs)) ++wakes;
  }
  std::atomic<int> runs{0}, wakes{0};
  uint32_t sleepMs = 0;
};

TEST(SoundThread, SleepsOnTheProgramClockAndStopsOnRequest) {
  platform::ManualClock clock(100);
  platform::ScopedClock scope(clock);
  CountingThread t;
  t.sleepMs = 10;
  ASSERT_TRUE(t.Start());
  EXPECT_FALSE(t.Start());  // already running
  ASSERT_TRUE(CThread::WaitForIdleThreads());
  EXPECT_EQ(t.wakes, 0);
  for (int i = 0; i < 35; ++i) {
    clock.Advance(1);
    ASSERT_TRUE(CThread::WaitForIdleThreads());
  }
  EXPECT_EQ(t.wakes, 3);  // at 110, 120 and 130 on the clock
  t.Stop();               // cuts the sleep short and waits for the end
  EXPECT_FALSE(t.HasThread());
  EXPECT_EQ(t.runs, 1);
}

TEST(SoundThread, StartsAgainAfterEndingByItself) {
  CountingThread t;
  t.sleepMs = 1;
  ASSERT_TRUE(t.Start());
  t.RequestStop();
  ASSERT_TRUE(CThread::WaitForIdleThreads());  // the thread has left Run
  ASSERT_TRUE(t.Start());
  t.Stop();
  EXPECT_EQ(t.runs, 2);
}

}  // namespace
}  // namespace velmora
