#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>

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

// A fixed calendar start moves on with the program clock, whole seconds
// only, across the clock's wrap-around; dates are read as local time.
TEST(Clock, CalendarStartsWhereToldAndFollowsTheProgramClock) {
  setenv("TZ", "UTC", 1);
  tzset();
  std::time_t start = 0;
  ASSERT_TRUE(ParseCalendarTime("2026-03-14T09:26:53", start));
  EXPECT_EQ(start, 1773480413);
  for (const char* bad : {"2026-02-29T00:00:00", "2026-03-14T09:60:00", "2026-03-14T09:26", "+026-03-14T09:26:53",
                          "2026-03-14T09:26:53Z", ""}) {
    EXPECT_FALSE(ParseCalendarTime(bad, start)) << bad;
  }
  ManualClock clock(0xFFFFFF00u);
  ScopedClock scope(clock);
  SetCalendarStart(1773480413);
  EXPECT_EQ(CalendarNow(), 1773480413);
  clock.Advance(999);
  EXPECT_EQ(CalendarNow(), 1773480413);
  clock.Advance(1);
  EXPECT_EQ(CalendarNow(), 1773480414);
  clock.Advance(61000);
  const std::tm local = LocalCalendarTime();
  EXPECT_EQ(local.tm_year, 126);
  EXPECT_EQ(local.tm_mon, 2);
  EXPECT_EQ(local.tm_mday, 14);
  EXPECT_EQ(local.tm_hour, 9);
  EXPECT_EQ(local.tm_min, 27);
  EXPECT_EQ(local.tm_sec, 55);
}

// A wait on the manual clock ends when the clock reaches the deadline
// (counted with wrap-around, like every reading) or when it is cancelled,
// never before.
TEST(Clock, ManualClockWaitEndsAtTheDeadlineOrWhenCancelled) {
  struct Case {
    uint32_t start, deadline;
    uint32_t cancelAt;  // clock time at which the wait is cancelled; 0: never
    uint32_t endsAt;    // clock time at which the wait must have ended
  };
  const Case cases[] = {
      {100, 105, 0, 105},
      {100, 100, 0, 100},     // already due
      {0xFFFFFFFE, 3, 0, 3},  // across the wrap-around
      {100, 1000, 103, 103},  // cancelled before the deadline
  };
  for (const Case& c : cases) {
    platform::ManualClock clock(c.start);
    std::atomic<bool> cancelled{false}, ended{false};
    std::atomic<uint32_t> endedAt{0};
    platform::Thread waiter;
    waiter.Start([&] {
      clock.WaitUntil(c.deadline, [&] { return cancelled.load(); });
      endedAt = clock.NowMs();
      ended = true;
    });
    // The clock stops where the wait must end: an early end shows as an
    // earlier time, a missed wake as a wait that never ends.
    while (!ended.load() && clock.NowMs() != c.endsAt) {
      clock.Advance(1);
      if (c.cancelAt && clock.NowMs() == c.cancelAt) {
        cancelled = true;
        clock.Wake();
      }
    }
    waiter.Join();
    EXPECT_EQ(endedAt.load(), c.endsAt) << c.deadline;
  }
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
