/*
 * Implements the clock service. A process-wide SystemClock is installed through an atomic pointer,
 * and SetClock swaps in a caller's clock. ManualClock keeps its time in an atomic and wakes
 * waiters through a condition variable whenever it moves. Calendar time is either the system's
 * own, or a fixed start plus the whole seconds the installed clock has moved since
 * SetCalendarStart, under its own mutex. ParseCalendarTime checks the exact text shape, then lets
 * mktime validate the date.
 */
#include "platform/Clock.h"

#include <time.h>

#include <cstdio>

namespace velmora::platform {

namespace {

SystemClock g_systemClock;
std::atomic<Clock*> g_clock{&g_systemClock};

struct CalendarStart {
  bool fixed = false;
  std::time_t start = 0;
  uint32_t atMs = 0;
};
std::mutex g_calendarMutex;
CalendarStart g_calendar;

}  // namespace

uint32_t SystemClock::NowMs() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Truncation to 32 bits is the intended wrap-around.
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

void ManualClock::Advance(uint32_t ms) {
  now_.fetch_add(ms, std::memory_order_acq_rel);
  Wake();
}

void ManualClock::Set(uint32_t ms) {
  now_.store(ms, std::memory_order_release);
  Wake();
}

void ManualClock::WaitUntil(uint32_t deadlineMs, const std::function<bool()>& cancelled) {
  std::unique_lock lock(waitMutex_);
  // The signed view of the unsigned difference stays right across the wrap: with deadline 5, a now
  // of 4294967295 gives 6 (not yet), and a now of 10 gives -5 (reached).
  moved_.wait(lock, [&] { return static_cast<int32_t>(deadlineMs - NowMs()) <= 0 || (cancelled && cancelled()); });
}

void ManualClock::Wake() {
  // Taking the lock orders this change after a waiter's last look.
  { std::lock_guard lock(waitMutex_); }
  moved_.notify_all();
}

Clock& GetClock() { return *g_clock.load(std::memory_order_acquire); }

// Passing null puts back the process-wide system clock.
void SetClock(Clock* clock) { g_clock.store(clock ? clock : &g_systemClock, std::memory_order_release); }

uint32_t NowMs() { return GetClock().NowMs(); }

std::time_t CalendarNow() {
  std::lock_guard lock(g_calendarMutex);
  if (!g_calendar.fixed) return std::time(nullptr);
  // The unsigned difference survives the wrap, and only whole seconds count, so 2500 ms later adds
  // 2 seconds.
  return g_calendar.start + static_cast<std::time_t>((NowMs() - g_calendar.atMs) / 1000u);
}

void SetCalendarStart(std::time_t start) {
  std::lock_guard lock(g_calendarMutex);
  // Records the installed clock's reading as the moment the start applies to.
  g_calendar = CalendarStart{true, start, NowMs()};
}

std::tm LocalCalendarTime() {
  const std::time_t now = CalendarNow();
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

bool ParseCalendarTime(const std::string& text, std::time_t& out) {
  int year, month, day, hour, minute, second, used = 0;
  if (text.size() != 19 ||
      std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &used) !=
          6 ||
      used != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') {
    return false;
  }
  // sscanf's %d also accepts signs and spaces, so each digit position is checked on its own.
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  const std::time_t t = mktime(&tm);
  // mktime moves a 31st of February into March: such a date is refused.
  if (t == static_cast<std::time_t>(-1) || tm.tm_year != year - 1900 || tm.tm_mon != month - 1 || tm.tm_mday != day ||
      hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  out = t;
  return true;
}

}  // namespace velmora::platform
