#include <gtest/gtest.h>

#include <atomic>

#include "base/AppTime.h"
#include "platform/Clock.h"
#include "platform/Thread.h"

namespace velmora::platform {
namespace {

TEST(Clock, ManualClockDrivesTheProgramClock) {
  ManualClock clock(0xFFFFFFF0u);
  {
    ScopedClock scope(clock);
    EXPECT_EQ(GetTimeMs(), 0xFFFFFFF0u);
    clock.Advance(0x20);  // wraps like the tick count
    EXPECT_EQ(GetTimeMs(), 0x10u);
    clock.Set(1234);
    EXPECT_EQ(GetTimeMs(), 1234u);
  }
  // The system clock is back and moves forward.
  uint32_t a = GetTimeMs();
  SleepMs(5);
  EXPECT_GE(static_cast<uint32_t>(GetTimeMs() - a), 4u);
}

TEST(Event, ManualResetSemantics) {
  ManualResetEvent event;
  EXPECT_EQ(event.Wait(10), WaitResult::TimedOut);
  event.Set();
  // Stays signalled for every waiter until reset.
  EXPECT_EQ(event.Wait(10), WaitResult::Signalled);
  EXPECT_EQ(event.Wait(0), WaitResult::Signalled);
  event.Reset();
  EXPECT_FALSE(event.IsSet());
  EXPECT_EQ(event.Wait(1), WaitResult::TimedOut);
}

TEST(Event, WakesAWaiterOnAnotherThread) {
  ManualResetEvent go, done;
  std::atomic<bool> sawGo{false};
  Thread worker;
  ASSERT_TRUE(worker.Start([&] {
    sawGo = go.Wait(0) == WaitResult::Signalled;
    done.Set();
  }));
  EXPECT_FALSE(worker.Start([] {}));  // one body at a time
  SleepMs(2);
  go.Set();
  EXPECT_EQ(done.Wait(5000), WaitResult::Signalled);
  worker.Join();
  EXPECT_TRUE(sawGo);
  EXPECT_FALSE(worker.Joinable());
}

}  // namespace
}  // namespace velmora::platform
