#include "sound/Thread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <vector>

#include "base/AppTime.h"
#include "platform/Clock.h"

namespace velmora {

namespace {

std::mutex g_liveMutex;
std::vector<const CThread*> g_live;  // threads between Start and the end of Run
// Signalled when a live thread goes to sleep or ends: what WaitForIdleThreads
// waits for.
std::condition_variable g_liveChanged;

void AnnounceLiveChange() {
  { std::lock_guard live(g_liveMutex); }
  g_liveChanged.notify_all();
}

}  // namespace

CThread::~CThread() { Stop(); }

void CThread::MarkEnded() {
  std::lock_guard lock(mutex_);
  started_ = false;
}

void CThread::SignalStop() {
  stopEvent_.Set();
  if (platform::ManualClock* clock = sleepClock_.load()) clock->Wake();
}

void CThread::RequestStop() {
  running_ = false;
  SignalStop();
}

void CThread::Stop() {
  RequestStop();
  std::lock_guard lock(mutex_);
  if (started_ && !thread_.IsCurrent()) {
    exitEvent_.Wait(0);
    thread_.Join();
  }
  started_ = false;
}

bool CThread::HasThread() const {
  std::lock_guard lock(mutex_);
  return started_;
}

bool CThread::Start() {
  std::lock_guard lock(mutex_);
  // A thread that ended by itself is collected before a new one starts.
  if (started_ && !exitEvent_.IsSet()) return false;
  thread_.Join();
  started_ = false;
  running_ = true;
  stopEvent_.Reset();
  exitEvent_.Reset();
  sleeping_ = false;
  {
    std::lock_guard live(g_liveMutex);
    g_live.push_back(this);
  }
  if (!thread_.Start([this] { ThreadMain(); })) {
    std::lock_guard live(g_liveMutex);
    g_live.erase(std::find(g_live.begin(), g_live.end(), this));
    running_ = false;
    return false;
  }
  started_ = true;
  return true;
}

void CThread::ThreadMain() {
  Run();
  // Signalled before leaving the live list, so that a thread seen as gone by
  // WaitForIdleThreads can be started again at once.
  exitEvent_.Set();
  {
    std::lock_guard live(g_liveMutex);
    g_live.erase(std::find(g_live.begin(), g_live.end(), this));
  }
  g_liveChanged.notify_all();
}

bool CThread::Sleep(uint32_t ms) {
  const uint32_t deadline = GetTimeMs() + ms;
  deadline_ = deadline;
  sleeping_ = true;
  AnnounceLiveChange();
  bool stopped = false;
  if (auto* manual = dynamic_cast<platform::ManualClock*>(&platform::GetClock())) {
    // The clock wakes the sleep when it moves, the stop when it is set.
    sleepClock_ = manual;
    manual->WaitUntil(deadline, [this] { return stopEvent_.IsSet(); });
    sleepClock_ = nullptr;
    stopped = stopEvent_.IsSet();
  } else {
    for (;;) {
      if (stopEvent_.IsSet()) {
        stopped = true;
        break;
      }
      const int32_t left = static_cast<int32_t>(deadline - GetTimeMs());
      if (left <= 0) break;
      if (stopEvent_.Wait(static_cast<uint32_t>(left)) == IEvent::kSignalled) {
        stopped = true;
        break;
      }
    }
  }
  sleeping_ = false;
  return stopped;
}

bool CThread::WaitForIdleThreads(uint32_t timeoutMs) {
  auto idle = [] {
    const uint32_t now = GetTimeMs();
    for (const CThread* t : g_live) {
      if (!t->sleeping_ || static_cast<int32_t>(t->deadline_ - now) <= 0 || t->stopEvent_.IsSet()) return false;
    }
    return true;
  };
  // A thread becomes idle only by going to sleep or ending, and both are
  // announced; the time-out is real time, a guard against a thread that
  // never sleeps.
  std::unique_lock live(g_liveMutex);
  return g_liveChanged.wait_for(live, std::chrono::milliseconds(timeoutMs), idle);
}

}  // namespace velmora
