// CFrameThread: the thread that runs all game logic and all drawing.
//
// Each iteration of its loop (TickFrame) delivers the queued layer messages,
// runs the mouse step, ticks the layer tree and, paced at the frame rate,
// draws and presents. The window thread gets exclusive access to everything
// the frame thread uses with the counted PauseFrameThread/ResumeFrameThread;
// RunModalLoop runs a nested loop on whichever thread calls it.
//
// Ownership and threads: created by start-up on the window thread (which
// becomes "the window thread" of this object), started paused; Resume lets
// it tick. The client and the window outlive the object. Destruction stops
// the worker and waits for it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "app/FrameClient.h"
#include "platform/Clock.h"
#include "platform/Thread.h"
#include "platform/Window.h"

namespace velmora {

// Window messages the frame thread posts to the main window.
inline constexpr uint32_t kMsgResetDevice = platform::WM_USER;           // 0x400
inline constexpr uint32_t kMsgEndModalLoop = platform::WM_USER + 1;      // 0x401
inline constexpr uint32_t kMsgShowMenuStrip = platform::WM_USER + 2;     // 0x402
inline constexpr uint32_t kMsgNothing = platform::WM_USER + 3;           // 0x403
inline constexpr uint32_t kMsgDestroyWindow = platform::WM_USER + 4;     // 0x404
inline constexpr uint32_t kMsgLayerNotify = platform::WM_USER + 0x1000;  // 0x1400

// The top band of the logical screen that brings up the menu strip.
inline constexpr int kMenuStripBand = 15;

struct FrameThreadOptions {
  // Set: the worker advances this clock by 1 ms per iteration instead of
  // sleeping 1 ms (headless runs, tests). Not owned.
  platform::ManualClock* manualClock = nullptr;
  // Called after each step of the manual clock: the other threads that run
  // on the program clock catch up with it, so that a run repeats exactly.
  std::function<void()> afterClockStep;
  // Do not start a worker thread; the caller runs iterations itself with
  // TickFrame (tests).
  bool noThread = false;
  // On the real clock, wait between iterations until the next frame is due
  // (while the client animates) or until Wake (while it does not), instead
  // of looking again every millisecond.
  bool sleepUntilDue = false;
};

class CFrameThread {
 public:
  // `window` receives the frame thread's window messages; `messageLoop` is
  // the window thread's message loop, run nested by RunModalLoop there.
  CFrameThread(IFrameClient& client, platform::Window& window, std::function<int()> messageLoop,
               const FrameThreadOptions& options = {});
  ~CFrameThread();
  CFrameThread(const CFrameThread&) = delete;
  CFrameThread& operator=(const CFrameThread&) = delete;

  void SetFrameRate(int fps) { frameRate_.store(fps < 0 ? 0 : fps); }

  // Any thread: work for the frame thread came (a message, input); a
  // sleeping worker runs its next iteration at once.
  void Wake();

  void PauseFrameThread();
  void ResumeFrameThread();
  int RunModalLoop(CFrameLayer* modal);
  void EndModalLoop();
  bool IsInModalLoop() const { return inModal_.load(); }
  bool IsWindowThread() const { return std::this_thread::get_id() == windowThread_; }
  bool IsPaused() const { return paused_.load(); }
  // Frame thread: it goes no further than the end of this iteration until
  // the window thread pauses it, because it has just posted the window
  // thread work that does (a run on the manual clock must not move on
  // meanwhile, or it would not repeat).
  void AwaitPause();
  // Window thread, while it holds the worker paused for the movie window:
  // one iteration of what must go on without the layers, the client's
  // begin (scripted input) and end (pictures due, the end of a timed run)
  // around `work`, then on the manual clock its step. False on the real
  // clock, where the caller waits instead.
  bool StepWhilePaused(const std::function<void()>& work);

  // One iteration of the worker loop with the loop-local pacing state; the
  // frame-rate window and render count live in `pacing`. Returns false when
  // the loop must end (the stop request was set). Public for tests that run
  // the loop by hand (FrameThreadOptions::noThread).
  struct Pacing {
    uint32_t windowStart = 0;
    uint32_t renderCount = 0;
  };
  bool TickFrame(Pacing& pacing);

  // Counters for tests and benchmarks.
  uint64_t IterationCount() const { return iterations_.load(); }
  uint64_t RenderCount() const { return renders_.load(); }

  // The mouse step of one iteration (public for tests): returns 0 when the
  // iteration must not render.
  int MouseStep();

 private:
  int RunWorkerLoop();
  void WorkerMain();
  // The top of an iteration while paused: the worker parks until it may run
  // (or is being destroyed).
  void WaitUntilRunAllowed();
  void AllowRun(bool allowed);
  bool IsRunAllowed();
  void EndAwaitPause();
  // The sleep between two iterations on the real clock.
  void WaitForWork(const Pacing& pacing, uint32_t now);

  IFrameClient& client_;
  platform::Window& window_;
  std::function<int()> messageLoop_;
  FrameThreadOptions options_;
  std::thread::id windowThread_;

  platform::ManualResetEvent stopped_{false};
  // The pause protocol. The window thread clears runAllowed_ and waits until
  // the worker is parked at the top of its loop; the worker parks while
  // runAllowed_ is clear. parked_ is also true before the worker first
  // looks and after it has ended, so that a pause then does not wait.
  std::mutex parkMutex_;
  std::condition_variable parkChanged_;
  bool runAllowed_ = false;
  std::atomic<bool> runAllowedFlag_{false};  // runAllowed_ for the sleep, without parkMutex_
  bool parked_ = true;
  bool awaitPause_ = false;
  std::atomic<bool> stopRequest_{false};
  std::atomic<bool> destroying_{false};
  std::atomic<int> frameRate_{60};
  std::atomic<bool> paused_{false};
  std::atomic<bool> inModal_{false};
  std::atomic<int> modalOnFrameThread_{0};
  // Pauses of the window thread (the ones that park the worker) and of any
  // other thread (which only count, so that a pair stays a pair).
  std::mutex pauseMutex_;
  int pauseCount_ = 0;
  // The window thread holds the worker paused (platform::ScopedThreadHold's
  // count); window thread only.
  bool holding_ = false;
  // Set by Wake; a waiting worker looks at it.
  std::mutex wakeMutex_;
  std::condition_variable wakeChanged_;
  bool wake_ = false;
  std::atomic<uint64_t> iterations_{0};
  std::atomic<uint64_t> renders_{0};
  platform::Thread thread_;
};

}  // namespace velmora
