// Threads, events and sleeping.
//
// ManualResetEvent stands for a manual-reset event: once Set it stays
// signalled, releasing every waiter, until Reset. Thread runs a function on a
// new thread and is joined by Join() or by its destructor.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace velmora::platform {

enum class WaitResult { Signalled, TimedOut, Failed };

class ManualResetEvent {
 public:
  explicit ManualResetEvent(bool initiallySet = false) : set_(initiallySet) {}
  ManualResetEvent(const ManualResetEvent&) = delete;
  ManualResetEvent& operator=(const ManualResetEvent&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;
  // Waits until the event is signalled or timeoutMs real milliseconds have
  // passed; 0 waits without limit.
  WaitResult Wait(uint32_t timeoutMs = 0);

 private:
  mutable std::mutex mutex_;
  std::condition_variable cond_;
  bool set_;
};

class Thread {
 public:
  Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread() { Join(); }

  // Starts `body` on a new thread; false when a thread is already running or
  // the system refused to create one.
  bool Start(std::function<void()> body);
  // Waits for the thread to end; does nothing when none was started.
  void Join();
  bool Joinable() const { return thread_.joinable(); }
  bool IsCurrent() const { return thread_.get_id() == std::this_thread::get_id(); }

 private:
  std::thread thread_;
};

// Sleeps at least `ms` real milliseconds (0 yields).
void SleepMs(uint32_t ms);

}  // namespace velmora::platform
