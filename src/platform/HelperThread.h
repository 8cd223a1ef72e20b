// A thread kept for the whole run for short jobs that split work with the
// calling thread (deciphering the scenario while it is read).
//
// Making a thread and waiting for its end cost a few hundred microseconds
// on some systems, as much as reading 20 MB; the helper is made once, early
// at start-up, and sleeps between jobs. It takes one job at a time: while
// it is busy, Start says so and the caller does the work itself.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/Thread.h"

namespace velmora::platform {

// Waits until `value` is no longer `old` and returns what it became. Looks
// for a short while before it sleeps: waking from a sleep takes tens of
// microseconds on some systems, longer than most waits between two threads
// that share a job.
template <typename T>
T WaitForChange(const std::atomic<T>& value, T old);

class HelperThread {
 public:
  // The program's helper, made on the first call.
  static HelperThread& Shared();

  HelperThread() = default;
  ~HelperThread();
  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;

  // Makes the thread now rather than at the first job. False when the
  // system refused.
  bool Prepare();

 private:
  friend class HelperJob;

  bool Post(std::function<void()> job);
  void WaitDone();
  void Loop();

  std::mutex mutex_;
  std::condition_variable cond_;
  std::function<void()> job_;
  bool busy_ = false;  // a job was posted and its owner has not seen it end
  bool quit_ = false;
  std::atomic<uint32_t> done_{0};  // jobs that have returned
  uint32_t posted_ = 0;
  Thread thread_;
};

// One job on the shared helper; its destructor waits for it.
class HelperJob {
 public:
  HelperJob() = default;
  ~HelperJob() { Wait(); }
  HelperJob(const HelperJob&) = delete;
  HelperJob& operator=(const HelperJob&) = delete;

  // Runs `body` on the helper. False when the helper is busy or has no
  // thread; the caller then runs the work itself.
  bool Start(std::function<void()> body);
  // Waits until `body` has returned; nothing when no job was started.
  void Wait();

 private:
  HelperThread* helper_ = nullptr;
};

namespace detail {
void CpuRelax();
bool SpinTimeLeft(int64_t sinceNs);
int64_t SpinStartNs();
}  // namespace detail

template <typename T>
T WaitForChange(const std::atomic<T>& value, T old) {
  const int64_t start = detail::SpinStartNs();
  T now;
  for (int n = 1; (now = value.load(std::memory_order_acquire)) == old; ++n) {
    if (n % 64 != 0 || detail::SpinTimeLeft(start)) {
      detail::CpuRelax();
      continue;
    }
    value.wait(old, std::memory_order_acquire);
  }
  return now;
}

}  // namespace velmora::platform
