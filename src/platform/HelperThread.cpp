/*
 * Keeps one worker thread for the program's life that runs posted jobs one at a time. Post stores
 * the job under the mutex, sets busy_ and counts posted_. Loop wakes on the condition variable,
 * runs the job outside the lock and then bumps done_. WaitDone spins, then sleeps, until done_
 * reaches posted_, and only then clears busy_, so each Post must follow the previous owner's wait.
 */
#include "platform/HelperThread.h"

#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace velmora::platform {

namespace detail {

// How long WaitForChange looks before it sleeps.
constexpr int64_t kSpinNs = 300'000;

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

int64_t SpinStartNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// True while less than kSpinNs (0.3 ms) has passed since sinceNs.
bool SpinTimeLeft(int64_t sinceNs) { return SpinStartNs() - sinceNs < kSpinNs; }

}  // namespace detail

// A function-local static is built on the first call and destroyed at exit, which runs the
// destructor's join.
HelperThread& HelperThread::Shared() {
  static HelperThread helper;
  return helper;
}

// Loop returns only once job_ is empty, so a job posted before quit_ is set still runs before Join
// returns.
HelperThread::~HelperThread() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  cond_.notify_all();
  thread_.Join();
}

// The lock keeps concurrent callers from starting two threads; once quit_ is set, no thread is
// started.
bool HelperThread::Prepare() {
  std::lock_guard lock(mutex_);
  if (thread_.Joinable()) return true;
  return !quit_ && thread_.Start([this] { Loop(); });
}

// Refused while busy_ is set, which lasts until the last owner's WaitDone even after its job has
// returned.
bool HelperThread::Post(std::function<void()> job) {
  if (!Prepare()) return false;
  {
    std::lock_guard lock(mutex_);
    if (busy_ || quit_) return false;
    busy_ = true;
    job_ = std::move(job);
    ++posted_;
  }
  cond_.notify_one();
  return true;
}

// Example: with posted_ 3 and done_ 2 it waits until done_ reads 3. The release increment in Loop
// pairs with the acquire loads, so the job's writes are visible once this returns.
void HelperThread::WaitDone() {
  uint32_t target;
  {
    std::lock_guard lock(mutex_);
    target = posted_;
  }
  for (uint32_t done = done_.load(std::memory_order_acquire); done != target;) done = WaitForChange(done_, done);
  std::lock_guard lock(mutex_);
  busy_ = false;
}

void HelperThread::Loop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      cond_.wait(lock, [this] { return quit_ || job_; });
      if (!job_) return;  // quitting with nothing left to run
      job = std::move(job_);
      job_ = nullptr;
    }
    job();
    job = nullptr;  // what the job holds goes before its owner hears of the end
    done_.fetch_add(1, std::memory_order_release);
    done_.notify_all();
  }
}

// On refusal helper_ stays null, so Wait and the destructor do nothing and the caller runs the
// body itself.
bool HelperJob::Start(std::function<void()> body) {
  if (helper_) return false;
  HelperThread& helper = HelperThread::Shared();
  if (!helper.Post(std::move(body))) return false;
  helper_ = &helper;
  return true;
}

void HelperJob::Wait() {
  if (!helper_) return;
  helper_->WaitDone();
  helper_ = nullptr;
}

}  // namespace velmora::platform
