// Which thread may use an object, written down and checked in debug builds.
//
// An object that one thread at a time may use keeps a ThreadAffinity and
// calls Check at its entry points. The first Check binds it to the calling
// thread; a later Check from another thread reports the object and the two
// threads and aborts. Builds with NDEBUG check nothing.
//
// Two ways to pass an object to another thread:
// - A handoff (HandOffThread): the calling thread stops using what it used,
//   e.g. start-up handing the game to the frame thread, or the frame thread
//   parking for a pause. Every binding made so far is released, so each
//   object binds again to its next user, and the calling thread's handoff
//   hooks run (an OpenGL context current on it is released, so that another
//   thread can make it current).
// - A hold (ScopedThreadHold): the calling thread holds the owning threads
//   stopped at a safe point (the window thread while the frame thread is
//   paused). While it holds, its checks pass without binding anything.
//
// Any thread may call everything here.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace velmora::platform {

class ThreadAffinity {
 public:
  // `what` names the object in the report.
#ifdef NDEBUG
  void Check(const char* what) const { (void)what; }
#else
  void Check(const char* what) const;
#endif
  // The next Check binds to its caller.
  void Release() { bound_.store(kUnbound); }

 private:
  static constexpr uint64_t kUnbound = 0;
  // The bound thread's number and the handoff generation it was bound in.
  mutable std::atomic<uint64_t> bound_{kUnbound};
};

// Releases every binding and runs the calling thread's handoff hooks.
void HandOffThread();

// A hook runs on the thread that calls HandOffThread. Returns an id for
// RemoveHandOffHook; removal waits for a hook running on another thread.
int AddHandOffHook(std::function<void()> hook);
void RemoveHandOffHook(int id);

class ScopedThreadHold {
 public:
  ScopedThreadHold();
  ~ScopedThreadHold();
  ScopedThreadHold(const ScopedThreadHold&) = delete;
  ScopedThreadHold& operator=(const ScopedThreadHold&) = delete;
};
// The same as counted calls, for holds that do not follow one scope.
void EnterThreadHold();
void LeaveThreadHold();
bool IsHoldingThreads();

}  // namespace velmora::platform
