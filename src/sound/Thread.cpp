#include "sound/Thread.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "base/AppTime.h"
#include "platform/Clock.h"

namespace velmora {

namespace {

std::mutex g_liveMutex;
std::vector<const CThread*> g_live;  // threads between Start and the end of Run

bool OnSystemClock() { return dynamic_cast<const platform::SystemClock*>(&platform::GetClock()) != nullptr; }

}  // namespace

CThread::~CThread() { Stop(); }

void CThread::MarkEnded() {
  std::lock_guard lock(mutex_);
  started_ = false;
}

void CThread::RequestStop() {
  running_ = false;
  stopEvent_.Set();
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
  std::lock_guard live(g_liveMutex);
  g_live.erase(std::find(g_live.begin(), g_live.end(), this));
}

bool CThread::Sleep(uint32_t ms) {
  const uint32_t deadline = GetTimeMs() + ms;
  deadline_ = deadline;
  sleeping_ = true;
  const bool systemClock = OnSystemClock();
  bool stopped = false;
  for (;;) {
    if (stopEvent_.IsSet()) {
      stopped = true;
      break;
    }
    const int32_t left = static_cast<int32_t>(deadline - GetTimeMs());
    if (left <= 0) break;
    // Another clock moves on its own schedule: look at it every millisecond.
    if (stopEvent_.Wait(systemClock ? static_cast<uint32_t>(left) : 1) == IEvent::kSignalled) {
      stopped = true;
      break;
    }
  }
  sleeping_ = false;
  return stopped;
}

bool CThread::WaitForIdleThreads(uint32_t timeoutMs) {
  const platform::SystemClock realTime;
  const uint32_t start = realTime.NowMs();
  for (;;) {
    bool idle = true;
    {
      std::lock_guard live(g_liveMutex);
      const uint32_t now = GetTimeMs();
      for (const CThread* t : g_live) {
        if (!t->sleeping_ || static_cast<int32_t>(t->deadline_ - now) <= 0 || t->stopEvent_.IsSet()) {
          idle = false;
          break;
        }
      }
    }
    if (idle) return true;
    if (realTime.NowMs() - start >= timeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

}  // namespace velmora
