#include "app/FrameThread.h"

#include <algorithm>
#include <chrono>

#include "base/AppTime.h"
#include "platform/ThreadAffinity.h"

namespace velmora {

namespace {

// Pauses taken by a thread other than the window thread: they only count.
thread_local int t_otherPauses = 0;

// Layer mouse codes of the buttons, in the order the mouse step examines them.
constexpr int kPressCodes[3] = {kMouseLeftDown, kMouseRightDown, kMouseMiddleDown};
constexpr int kReleaseCodes[3] = {kMouseLeftUp, kMouseRightUp, kMouseMiddleUp};

}  // namespace

CFrameThread::CFrameThread(IFrameClient& client, platform::Window& window, std::function<int()> messageLoop,
                           const FrameThreadOptions& options)
    : client_(client),
      window_(window),
      messageLoop_(std::move(messageLoop)),
      options_(options),
      windowThread_(std::this_thread::get_id()) {
  if (!options_.noThread) thread_.Start([this] { WorkerMain(); });
}

CFrameThread::~CFrameThread() {
  destroying_ = true;
  stopRequest_ = true;
  Wake();
  ResumeFrameThread();
  // A worker still held by another pause wakes up to the stop request.
  { std::lock_guard lock(parkMutex_); }
  parkChanged_.notify_all();
  if (thread_.Joinable()) {
    stopped_.Wait(0);
    thread_.Join();
  }
}

void CFrameThread::WorkerMain() {
  RunWorkerLoop();
  // Nothing runs any more: a later pause must not wait for the worker.
  {
    std::lock_guard lock(parkMutex_);
    parked_ = true;
  }
  parkChanged_.notify_all();
}

void CFrameThread::WaitUntilRunAllowed() {
  std::unique_lock lock(parkMutex_);
  if (!runAllowed_ || awaitPause_) {
    // What this thread uses (a graphics context) is handed over before the
    // pausing thread learns that it is parked.
    platform::HandOffThread();
    parked_ = true;
    parkChanged_.notify_all();
    parkChanged_.wait(lock,
                      [this] { return (runAllowed_ && !awaitPause_) || (destroying_.load() && stopRequest_.load()); });
  }
  parked_ = false;
}

void CFrameThread::AllowRun(bool allowed) {
  {
    std::lock_guard lock(parkMutex_);
    runAllowed_ = allowed;
  }
  runAllowedFlag_ = allowed;
  if (allowed) parkChanged_.notify_all();
  // A worker asleep between iterations comes round to park.
  if (!allowed) Wake();
}

bool CFrameThread::IsRunAllowed() {
  std::lock_guard lock(parkMutex_);
  return runAllowed_;
}

int CFrameThread::RunWorkerLoop() {
  Pacing pacing;
  while (TickFrame(pacing)) {
  }
  bool modal = inModal_.load();
  if (!destroying_.load()) stopRequest_ = false;
  if (!modal || destroying_.load()) stopped_.Set();
  return 0;
}

bool CFrameThread::TickFrame(Pacing& pacing) {
  if (stopRequest_.load()) return false;
  const uint32_t now = GetTimeMs();
  if (options_.noThread) {
    if (!IsRunAllowed()) return true;
  } else {
    // Parked here while paused.
    WaitUntilRunAllowed();
  }
  if (options_.sleepUntilDue) {
    // What comes from here on wakes the sleep at the end of this iteration.
    std::lock_guard lock(wakeMutex_);
    wake_ = false;
  }
  if (!stopRequest_.load()) {
    if (now - pacing.windowStart > 1000) {
      pacing.windowStart = now;
      pacing.renderCount = 0;
    }
    client_.BeginIteration(now);
    client_.DeliverMessages();
    int mouse = MouseStep();
    client_.TickLayers();
    const uint32_t fps = static_cast<uint32_t>(frameRate_.load());
    if (fps == 0 || (now - pacing.windowStart > pacing.renderCount * 1000 / fps && mouse != 0)) {
      if (!client_.RenderFrame()) window_.PostMessage(kMsgResetDevice, 0, 0);
      renders_.fetch_add(1);
      if (pacing.renderCount <= fps) ++pacing.renderCount;
    }
    client_.EndIteration(now);
    iterations_.fetch_add(1);
  }
  if (options_.manualClock) {
    options_.manualClock->Advance(1);
    if (options_.afterClockStep) options_.afterClockStep();
  } else if (options_.sleepUntilDue) {
    WaitForWork(pacing, now);
  } else {
    platform::SleepMs(1);
  }
  return !stopRequest_.load();
}

void CFrameThread::Wake() {
  {
    std::lock_guard lock(wakeMutex_);
    wake_ = true;
  }
  wakeChanged_.notify_all();
}

void CFrameThread::WaitForWork(const Pacing& pacing, uint32_t now) {
  // Nothing that moves by itself: a safety net of a few looks a second
  // for whatever changes without a wake.
  constexpr uint32_t kIdleWaitMs = 100;
  const uint32_t fps = static_cast<uint32_t>(frameRate_.load());
  uint32_t wait = kIdleWaitMs;
  if (fps == 0) {
    wait = 1;
  } else if (client_.IsAnimating()) {
    // The pacing renders once now - windowStart passes renderCount frames.
    const uint32_t count = pacing.renderCount <= fps ? pacing.renderCount : fps + 1;
    const uint32_t due = pacing.windowStart + count * 1000 / fps + 1;
    const uint32_t left = due - now;
    wait = left > 1000 ? 1 : std::max<uint32_t>(left, 1);
  }
  std::unique_lock lock(wakeMutex_);
  wakeChanged_.wait_for(lock, std::chrono::milliseconds(wait),
                        [this] { return wake_ || stopRequest_.load() || !runAllowedFlag_.load(); });
}

int CFrameThread::MouseStep() {
  // While the menu is open the mouse belongs to it.
  if (window_.IsMenuOpen()) return 1;
  if (!window_.IsFullScreen() && !window_.IsForeground()) return 1;
  CursorState& mouse = client_.Mouse();
  if (!PollCursor(window_, mouse)) return 1;
  if (mouse.moved) {
    // There is no menu bar outside the picture here, so the strip comes down
    // over the top band in a window as well as in full screen.
    if (mouse.y < kMenuStripBand && !client_.IsMenuStripShown()) {
      window_.PostMessage(kMsgShowMenuStrip, 1, 0);
      client_.SetMenuStripShown(true);
      return 0;
    }
    if (mouse.y >= kMenuStripBand && client_.IsMenuStripShown()) {
      window_.PostMessage(kMsgShowMenuStrip, 0, 0);
      client_.SetMenuStripShown(false);
    }
    return client_.DispatchMouse(kMouseMove, mouse.x, mouse.y);
  }
  for (int i = 0; i < 3; ++i) {
    if (mouse.pressed[i]) {
      mouse.pressed[i] = false;
      client_.DispatchMouse(kPressCodes[i], mouse.x, mouse.y);
      return 1;
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (mouse.released[i]) {
      mouse.released[i] = false;
      client_.DispatchMouse(kReleaseCodes[i], mouse.x, mouse.y);
      return 1;
    }
  }
  return 1;
}

void CFrameThread::PauseFrameThread() {
  if (!IsWindowThread()) {
    ++t_otherPauses;
    return;
  }
  {
    std::lock_guard lock(pauseMutex_);
    ++pauseCount_;
    if (pauseCount_ > 1 || paused_.load()) {
      EndAwaitPause();
      return;
    }
  }
  AllowRun(false);
  if (!options_.noThread) {
    // The worker parks once its current iteration has finished.
    std::unique_lock lock(parkMutex_);
    parkChanged_.wait(lock, [this] { return parked_; });
  }
  EndAwaitPause();
  paused_ = true;
  // Until the resume, this thread may use what the frame thread uses.
  platform::EnterThreadHold();
  holding_ = true;
}

void CFrameThread::ResumeFrameThread() {
  if (!IsWindowThread()) {
    if (t_otherPauses > 0) --t_otherPauses;
    return;
  }
  {
    std::lock_guard lock(pauseMutex_);
    if (pauseCount_ > 0) --pauseCount_;
    if (pauseCount_ > 0) return;
  }
  // Everything this thread used (at start-up, or during the pause) goes back
  // to the frame thread.
  if (holding_) platform::LeaveThreadHold();
  holding_ = false;
  platform::HandOffThread();
  AllowRun(true);
  paused_ = false;
}

void CFrameThread::AwaitPause() {
  std::lock_guard lock(parkMutex_);
  awaitPause_ = true;
}

// The pause the worker waited for has come.
void CFrameThread::EndAwaitPause() {
  std::lock_guard lock(parkMutex_);
  awaitPause_ = false;
}

bool CFrameThread::StepWhilePaused(const std::function<void()>& work) {
  const uint32_t now = GetTimeMs();
  client_.BeginIteration(now);
  work();
  client_.EndIteration(now);
  if (!options_.manualClock) return false;
  options_.manualClock->Advance(1);
  if (options_.afterClockStep) options_.afterClockStep();
  return true;
}

int CFrameThread::RunModalLoop(CFrameLayer* modal) {
  bool expected = false;
  if (!inModal_.compare_exchange_strong(expected, true)) return 0;
  const bool onWindowThread = IsWindowThread();
  auto setModal = [&](CFrameLayer* layer) {
    // The window thread touches the layer manager only while the worker is
    // parked.
    if (onWindowThread) PauseFrameThread();
    client_.SetModalLayer(layer);
    if (onWindowThread) ResumeFrameThread();
  };
  setModal(modal);
  int result = 0;
  if (onWindowThread) {
    modalOnFrameThread_ = 0;
    result = messageLoop_ ? messageLoop_() : 0;
  } else {
    modalOnFrameThread_ = 1;
    result = RunWorkerLoop();
  }
  setModal(nullptr);
  inModal_ = false;
  return result;
}

void CFrameThread::EndModalLoop() {
  if (!inModal_.load()) return;
  if (modalOnFrameThread_.load() == 0) {
    window_.PostMessage(kMsgEndModalLoop, 0, 0);
  } else {
    stopRequest_ = true;
    stopped_.Reset();
    Wake();
  }
}

}  // namespace velmora
