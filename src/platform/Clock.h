// Clock service: the one source of time for the whole program.
//
// Every timing decision (phases, fades, frame pacing) reads NowMs() of the
// installed clock. Production uses the monotonic system clock; tests and
// headless runs install a ManualClock and advance it themselves, so a run is
// exactly repeatable. The installed clock may be read from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>

namespace velmora::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds on a monotonic scale; wraps around after 2^32 ms like the
  // system tick count, so callers compare with unsigned differences.
  virtual uint32_t NowMs() const = 0;
};

// Monotonic system clock (CLOCK_MONOTONIC), millisecond resolution.
class SystemClock final : public Clock {
 public:
  uint32_t NowMs() const override;
};

// A clock that only moves when told to. Thread-safe.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(uint32_t startMs = 0) : now_(startMs) {}
  uint32_t NowMs() const override { return now_.load(std::memory_order_acquire); }
  // Moving the clock wakes every WaitUntil.
  void Advance(uint32_t ms);
  void Set(uint32_t ms);

  // Blocks until the clock reaches `deadlineMs` (compared as the unsigned
  // difference, like every reading of the clock) or `cancelled` returns
  // true. `cancelled` is asked again each time the clock moves and on Wake;
  // whoever changes what it reads calls Wake afterwards. Any thread.
  void WaitUntil(uint32_t deadlineMs, const std::function<bool()>& cancelled);
  void Wake();

 private:
  std::atomic<uint32_t> now_;
  std::mutex waitMutex_;
  std::condition_variable moved_;
};

// The installed clock. Until SetClock is called this is a process-wide
// SystemClock. The caller keeps ownership and must keep the clock alive while
// it is installed; SetClock(nullptr) restores the system clock.
Clock& GetClock();
void SetClock(Clock* clock);

// Shorthand for GetClock().NowMs().
uint32_t NowMs();

// Calendar time (dates of save files, the system report). It is the
// system's until SetCalendarStart fixes where it stands now; from then on it
// advances with NowMs() of the installed clock, so a run on the manual clock
// writes the same dates every time. Any thread.
std::time_t CalendarNow();
void SetCalendarStart(std::time_t start);
// CalendarNow() as local broken-down time.
std::tm LocalCalendarTime();
// Reads local time written "YYYY-MM-DDTHH:MM:SS" (a real date, seconds 0-59).
bool ParseCalendarTime(const std::string& text, std::time_t& out);

// Installs a clock for the lifetime of a scope (tests).
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock) { SetClock(&clock); }
  ~ScopedClock() { SetClock(nullptr); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace velmora::platform
