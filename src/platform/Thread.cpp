/*
 * Implements the manual-reset event as a flag guarded by a mutex and a condition variable. It also
 * implements a thread wrapper that cleans up SDL's per-thread storage when the body ends, and a
 * sleep that yields when the time is 0.
 */
#include "platform/Thread.h"

#include <SDL.h>

#include <chrono>
#include <system_error>

namespace velmora::platform {

void ManualResetEvent::Set() {
  {
    std::lock_guard lock(mutex_);
    set_ = true;
  }
  // Notifying after the lock is released lets woken waiters take the mutex at once; the flag is
  // already true when they recheck it.
  cond_.notify_all();
}

void ManualResetEvent::Reset() {
  std::lock_guard lock(mutex_);
  set_ = false;
}

bool ManualResetEvent::IsSet() const {
  std::lock_guard lock(mutex_);
  return set_;
}

WaitResult ManualResetEvent::Wait(uint32_t timeoutMs) {
  try {
    std::unique_lock lock(mutex_);
    if (timeoutMs == 0) {
      // The predicate form handles spurious wakeups and returns at once if Set came before the
      // wait.
      cond_.wait(lock, [this] { return set_; });
      return WaitResult::Signalled;
    }
    return cond_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return set_; }) ? WaitResult::Signalled
                                                                                               : WaitResult::TimedOut;
  } catch (const std::system_error&) {
    return WaitResult::Failed;
  }
}

bool Thread::Start(std::function<void()> body) {
  // A thread whose body has ended stays joinable until Join, so Start refuses again until then.
  if (thread_.joinable() || !body) return false;
  try {
    thread_ = std::thread([body = std::move(body)] {
      body();
      // What the window and OpenGL library kept for this thread (its
      // current context, for one) goes with it; it frees its own threads'
      // only.
      SDL_TLSCleanup();
    });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void Thread::Join() {
  // A thread that joins itself would throw, so Join from the thread's own body, including through
  // the destructor, does nothing.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void SleepMs(uint32_t ms) {
  if (ms == 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

}  // namespace velmora::platform
