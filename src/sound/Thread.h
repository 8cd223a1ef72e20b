// IThread / CThread: a worker thread with a stop event, the base of the
// streaming and fade threads of a sound.
//
// The owner starts it, asks it to stop, and Stop waits until the thread has
// ended; only then may the owner touch what the thread uses or delete it.
// The thread body (Run) polls IsRunning and sleeps with Sleep, which the stop
// event cuts short.
//
// Sleep counts time on the program clock, not in real time: under a manual
// clock a sound thread wakes when the clock reaches its deadline, so a run
// (and the sound it mixes) is exactly repeatable. WaitForIdleThreads lets a
// test or a headless run that moves the clock wait until every sound thread
// has done the work due by now.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/Clock.h"
#include "platform/Thread.h"
#include "sound/Event.h"

namespace velmora {

class IThread {
 public:
  virtual IEvent* GetStopEvent() = 0;
  virtual void MarkEnded() = 0;
  virtual void Stop() = 0;
  virtual void RequestStop() = 0;
  // True when the stop event was set within `ms` milliseconds.
  virtual bool Sleep(uint32_t ms) = 0;
  virtual void ClearRunning() = 0;
  virtual bool IsRunning() const = 0;
  virtual void ResetStopEvent() = 0;
  virtual void SetStopEvent() = 0;
  // False when a thread already runs.
  virtual bool Start() = 0;
  virtual ~IThread() = default;
  // True while a thread is started and has not been waited for.
  virtual bool HasThread() const = 0;
  virtual void SetRunning() = 0;
  virtual void Run() = 0;
};

class CThread : public IThread {
 public:
  CThread() = default;
  ~CThread() override;
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  IEvent* GetStopEvent() override { return &stopEvent_; }
  void MarkEnded() override;
  void Stop() override;
  void RequestStop() override;
  bool Sleep(uint32_t ms) override;
  void ClearRunning() override { running_ = false; }
  bool IsRunning() const override { return running_; }
  void ResetStopEvent() override { stopEvent_.Reset(); }
  void SetStopEvent() override { SignalStop(); }
  bool Start() override;
  bool HasThread() const override;
  void SetRunning() override {
    running_ = true;
    stopEvent_.Reset();
  }

  // Waits (at most `timeoutMs` real milliseconds) until every running sound
  // thread sleeps towards a time later than the clock's now. False on time-out.
  static bool WaitForIdleThreads(uint32_t timeoutMs = 5000);

 private:
  void ThreadMain();

  // Sets the stop event and wakes a sleep on a manual clock.
  void SignalStop();

  CEvent stopEvent_;
  CEvent exitEvent_;
  std::atomic<platform::ManualClock*> sleepClock_{nullptr};  // the manual clock a Sleep waits on
  std::atomic<bool> running_{false};
  mutable std::mutex mutex_;  // guards thread_ and started_ against two owners
  platform::Thread thread_;
  bool started_ = false;
  std::atomic<bool> sleeping_{false};
  std::atomic<uint32_t> deadline_{0};
};

}  // namespace velmora
