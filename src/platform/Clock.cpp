#include "platform/Clock.h"

#include <time.h>

namespace velmora::platform {

namespace {

SystemClock g_systemClock;
std::atomic<Clock*> g_clock{&g_systemClock};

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
  moved_.wait(lock, [&] { return static_cast<int32_t>(deadlineMs - NowMs()) <= 0 || (cancelled && cancelled()); });
}

void ManualClock::Wake() {
  // Taking the lock orders this change after a waiter's last look.
  { std::lock_guard lock(waitMutex_); }
  moved_.notify_all();
}

Clock& GetClock() { return *g_clock.load(std::memory_order_acquire); }

void SetClock(Clock* clock) { g_clock.store(clock ? clock : &g_systemClock, std::memory_order_release); }

uint32_t NowMs() { return GetClock().NowMs(); }

}  // namespace velmora::platform
