/*
 * Tracks which thread owns an object in debug builds. Each object's bound_ packs a handoff
 * generation into the high 32 bits and a small thread number into the low ones. Check claims an
 * unbound or stale binding and aborts on use from any other thread. HandOffThread starts a new
 * generation, so every binding can be taken once more, and then runs the registered hooks. A
 * per-thread hold count suspends checking entirely.
 */
#include "platform/ThreadAffinity.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/Log.h"

namespace velmora::platform {

namespace {

// Threads are numbered from 1 as they first check; 0 is none.
std::atomic<uint32_t> g_nextThreadNumber{1};
thread_local uint32_t t_threadNumber = 0;
thread_local int t_holds = 0;
std::atomic<uint32_t> g_generation{1};

// This is used only by the debug Check, hence the unused marker.
[[maybe_unused]] uint32_t ThisThreadNumber() {
  if (t_threadNumber == 0) t_threadNumber = g_nextThreadNumber.fetch_add(1);
  return t_threadNumber;
}

struct Hook {
  int id;
  std::function<void()> run;
};
std::mutex& HookMutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<Hook>& Hooks() {
  static std::vector<Hook> hooks;
  return hooks;
}
int g_nextHookId = 1;

}  // namespace

#ifndef NDEBUG
void ThreadAffinity::Check(const char* what) const {
  if (t_holds > 0) return;
  const uint64_t generation = g_generation.load();
  const uint64_t mine = generation << 32 | ThisThreadNumber();
  uint64_t bound = bound_.load();
  // Unbound, or bound before the last handoff: the caller takes it.
  while (bound == kUnbound || (bound >> 32) != generation) {
    if (bound_.compare_exchange_weak(bound, mine)) return;
  }
  if (bound == mine) return;
  LogError("%s is used by thread %u but belongs to thread %u", what, ThisThreadNumber(), static_cast<uint32_t>(bound));
  std::abort();
}
#endif

void HandOffThread() {
  g_generation.fetch_add(1);
  // Hooks run with the mutex held, so a hook that calls AddHandOffHook or RemoveHandOffHook would
  // deadlock on the non-recursive mutex.
  std::lock_guard lock(HookMutex());
  for (const Hook& hook : Hooks()) hook.run();
}

int AddHandOffHook(std::function<void()> hook) {
  std::lock_guard lock(HookMutex());
  const int id = g_nextHookId++;
  Hooks().push_back({id, std::move(hook)});
  return id;
}

void RemoveHandOffHook(int id) {
  std::lock_guard lock(HookMutex());
  std::erase_if(Hooks(), [id](const Hook& h) { return h.id == id; });
}

ScopedThreadHold::ScopedThreadHold() { EnterThreadHold(); }
ScopedThreadHold::~ScopedThreadHold() { LeaveThreadHold(); }
void EnterThreadHold() { ++t_holds; }
void LeaveThreadHold() {
  // The count never drops below zero, so an unmatched Leave cannot cancel a later Enter.
  if (t_holds > 0) --t_holds;
}
bool IsHoldingThreads() { return t_holds > 0; }

}  // namespace velmora::platform
