// The frame thread's loop under a manual clock: render pacing, the mouse
// step, the counted pause and the modal loops.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "app/FrameThread.h"
#include "platform/Clock.h"
#include "platform/HeadlessWindow.h"

namespace velmora {
namespace {

using platform::HeadlessInputEvent;
using platform::HeadlessWindow;
using platform::ManualClock;
using platform::WindowMessage;

struct MouseEvent {
  int code, x, y;
  bool operator==(const MouseEvent&) const = default;
};

class FakeClient : public IFrameClient {
 public:
  void DeliverMessages() override {}
  CursorState& Mouse() override { return mouse; }
  int DispatchMouse(int code, int x, int y) override {
    events.push_back({code, x, y});
    return 1;
  }
  void TickLayers() override {
    if (onTick) onTick();
  }
  bool RenderFrame() override {
    renderTimes.push_back(platform::NowMs());
    return renderOk;
  }
  void SetModalLayer(CFrameLayer* layer) override { modal = layer; }

  CursorState mouse;
  std::vector<MouseEvent> events;
  std::vector<uint32_t> renderTimes;
  bool renderOk = true;
  std::atomic<CFrameLayer*> modal{nullptr};
  std::function<void()> onTick;
};

std::vector<WindowMessage> Drain(HeadlessWindow& window) {
  std::vector<WindowMessage> out;
  WindowMessage m;
  while (window.PeekMessage(m, true)) out.push_back(m);
  return out;
}

// A frame thread run by hand on the test's thread, one iteration per ms.
struct ManualLoop {
  ManualClock clock{0};
  platform::ScopedClock scoped{clock};
  HeadlessWindow window;
  FakeClient client;
  std::unique_ptr<CFrameThread> frame;
  CFrameThread::Pacing pacing;

  explicit ManualLoop(int fps, std::function<int()> loop = nullptr) {
    FrameThreadOptions o;
    o.manualClock = &clock;
    o.noThread = true;
    frame = std::make_unique<CFrameThread>(client, window, std::move(loop), o);
    frame->SetFrameRate(fps);
    frame->ResumeFrameThread();
  }
  void Run(int iterations) {
    for (int i = 0; i < iterations; ++i) frame->TickFrame(pacing);
  }
};

TEST(FrameThreadTest, RenderPacingStaysWithinFrameRatePlusOnePerSecond) {
  for (int fps : {60, 30, 1}) {
    ManualLoop loop(fps);
    loop.Run(10000);
    const auto& t = loop.client.renderTimes;
    ASSERT_GE(t.size(), static_cast<size_t>(fps * 9)) << "fps " << fps;
    // Any window of one second holds at most fps + 1 renders.
    size_t first = 0;
    for (size_t last = 0; last < t.size(); ++last) {
      while (t[last] - t[first] >= 1000) ++first;
      ASSERT_LE(last - first + 1, static_cast<size_t>(fps + 1)) << "fps " << fps << " at " << t[last];
    }
  }
}

TEST(FrameThreadTest, FrameRateZeroRendersEveryIteration) {
  ManualLoop loop(0);
  loop.Run(500);
  EXPECT_EQ(loop.client.renderTimes.size(), 500u);
  EXPECT_EQ(loop.frame->IterationCount(), 500u);
}

TEST(FrameThreadTest, FailedRenderAsksTheWindowThreadForAReset) {
  ManualLoop loop(0);
  loop.client.renderOk = false;
  loop.Run(1);
  auto messages = Drain(loop.window);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, kMsgResetDevice);
}

TEST(FrameThreadTest, MouseStepDeliversTheMoveFirstAndOneButtonPerIteration) {
  ManualLoop loop(60);
  loop.window.Apply({0, HeadlessInputEvent::Kind::Move, 512, 288});
  loop.Run(1);
  ASSERT_EQ(loop.client.events.size(), 1u);
  EXPECT_EQ(loop.client.events[0], (MouseEvent{0x10, 512, 288}));

  // A move and two presses in the same iteration: the move, then one press
  // per later iteration.
  loop.client.events.clear();
  loop.window.Apply({0, HeadlessInputEvent::Kind::Move, 100, 200});
  loop.window.Apply({0, HeadlessInputEvent::Kind::ButtonDown, platform::VK_LBUTTON, 0});
  loop.window.Apply({0, HeadlessInputEvent::Kind::ButtonDown, platform::VK_RBUTTON, 0});
  loop.Run(1);
  ASSERT_EQ(loop.client.events.size(), 1u);
  EXPECT_EQ(loop.client.events[0].code, 0x10);
  loop.Run(1);
  loop.window.Apply({0, HeadlessInputEvent::Kind::ButtonUp, platform::VK_LBUTTON, 0});
  loop.Run(3);
  std::vector<MouseEvent> expected = {{0x10, 100, 200}, {0x12, 100, 200}, {0x16, 100, 200}, {0x13, 100, 200}};
  EXPECT_EQ(loop.client.events, expected);
}

TEST(FrameThreadTest, MouseStepIgnoresTheMouseInTheBackgroundOrWhileOutside) {
  ManualLoop loop(60);
  loop.window.SetForeground(false);
  loop.window.Apply({0, HeadlessInputEvent::Kind::Move, 10, 300});
  loop.Run(5);
  EXPECT_TRUE(loop.client.events.empty());

  // Outside the client area the cursor moves but the buttons are not read.
  loop.window.SetForeground(true);
  loop.window.Apply({0, HeadlessInputEvent::Kind::Move, 2000, 300});
  loop.window.Apply({0, HeadlessInputEvent::Kind::ButtonDown, platform::VK_LBUTTON, 0});
  loop.Run(3);
  ASSERT_EQ(loop.client.events.size(), 1u);
  EXPECT_EQ(loop.client.events[0], (MouseEvent{0x10, 2000, 300}));
}

TEST(FrameThreadTest, MenuStripShowsOnceOnEnteringTheTopBandAndHidesOnceOnLeaving) {
  ManualLoop loop(0);
  loop.window.Apply({0, HeadlessInputEvent::Kind::Move, 300, 300});
  loop.Run(1);
  Drain(loop.window);
  size_t rendersBefore = loop.client.renderTimes.size();
  loop.window.Apply({0, HeadlessInputEvent::Kind::Move, 300, 14});
  loop.Run(1);
  loop.window.Apply({0, HeadlessInputEvent::Kind::Move, 320, 5});
  loop.Run(1);
  loop.window.Apply({0, HeadlessInputEvent::Kind::Move, 320, 15});
  loop.Run(1);
  loop.window.Apply({0, HeadlessInputEvent::Kind::Move, 330, 400});
  loop.Run(1);
  auto messages = Drain(loop.window);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].message, kMsgShowMenuStrip);
  EXPECT_EQ(messages[0].wParam, 1u);
  EXPECT_EQ(messages[1].message, kMsgShowMenuStrip);
  EXPECT_EQ(messages[1].wParam, 0u);
  // Entering the band is not a move for the layers; the later moves are.
  std::vector<MouseEvent> expected = {{0x10, 300, 300}, {0x10, 320, 5}, {0x10, 320, 15}, {0x10, 330, 400}};
  EXPECT_EQ(loop.client.events, expected);
  // Unpaced, even the iteration that showed the strip renders.
  EXPECT_EQ(loop.client.renderTimes.size() - rendersBefore, 4u);
}

TEST(FrameThreadTest, ModalLoopOnTheWindowThreadDoesNotNestAndEndsByMessage) {
  CFrameLayer* const first = reinterpret_cast<CFrameLayer*>(0x1000);
  CFrameLayer* const second = reinterpret_cast<CFrameLayer*>(0x2000);
  ManualLoop* self = nullptr;
  int nestedResult = -1;
  CFrameLayer* modalDuringLoop = nullptr;
  ManualLoop loop(60, [&] {
    // The nested message loop: a second modal loop returns at once.
    nestedResult = self->frame->RunModalLoop(second);
    modalDuringLoop = self->client.modal.load();
    self->frame->EndModalLoop();
    return 7;
  });
  self = &loop;
  EXPECT_EQ(loop.frame->RunModalLoop(first), 7);
  EXPECT_EQ(nestedResult, 0);
  EXPECT_EQ(modalDuringLoop, first);
  EXPECT_EQ(loop.client.modal.load(), nullptr);
  EXPECT_FALSE(loop.frame->IsInModalLoop());
  auto messages = Drain(loop.window);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, kMsgEndModalLoop);

  // Without a modal loop EndModalLoop does nothing.
  loop.frame->EndModalLoop();
  EXPECT_TRUE(Drain(loop.window).empty());
  loop.Run(3);
  EXPECT_EQ(loop.frame->IterationCount(), 3u);
}

// The real worker thread: pauses nest, and a modal loop on the frame thread
// runs nested iterations until EndModalLoop.
TEST(FrameThreadTest, PausesNestAndTheWorkerRunsOnlyAfterTheLastResume) {
  ManualClock clock{0};
  platform::ScopedClock scoped{clock};
  HeadlessWindow window;
  FakeClient client;
  FrameThreadOptions o;
  o.manualClock = &clock;
  CFrameThread frame(client, window, nullptr, o);
  // Created paused.
  platform::SleepMs(20);
  EXPECT_EQ(frame.IterationCount(), 0u);
  frame.ResumeFrameThread();
  while (frame.IterationCount() < 10) platform::SleepMs(1);

  frame.PauseFrameThread();
  frame.PauseFrameThread();
  EXPECT_TRUE(frame.IsPaused());
  uint64_t parked = frame.IterationCount();
  platform::SleepMs(20);
  EXPECT_EQ(frame.IterationCount(), parked);
  frame.ResumeFrameThread();
  platform::SleepMs(20);
  EXPECT_EQ(frame.IterationCount(), parked) << "one resume of two must keep it paused";
  frame.ResumeFrameThread();
  while (frame.IterationCount() < parked + 10) platform::SleepMs(1);
  EXPECT_FALSE(frame.IsPaused());
}

// A pause that follows a resume at once still waits until the worker is
// parked: no iteration may run while the window thread holds it.
TEST(FrameThreadTest, NoIterationRunsBetweenAPauseAndItsResume) {
  ManualClock clock{0};
  platform::ScopedClock scoped{clock};
  HeadlessWindow window;
  FakeClient client;
  std::atomic<bool> holding{false}, ranWhileHeld{false};
  client.onTick = [&] {
    if (holding.load()) ranWhileHeld = true;
  };
  FrameThreadOptions o;
  o.manualClock = &clock;
  CFrameThread frame(client, window, nullptr, o);
  for (int i = 0; i < 300; ++i) {
    frame.ResumeFrameThread();
    if (i % 3 == 0) {
      const uint64_t from = frame.IterationCount();
      while (frame.IterationCount() == from) std::this_thread::yield();
    }
    frame.PauseFrameThread();
    holding = true;
    for (int k = 0; k < 20; ++k) std::this_thread::yield();
    holding = false;
  }
  EXPECT_FALSE(ranWhileHeld.load());
}

// Destroying the frame thread while pauses are still held ends the worker.
TEST(FrameThreadTest, DestroyedWhilePausedTheWorkerEnds) {
  ManualClock clock{0};
  platform::ScopedClock scoped{clock};
  HeadlessWindow window;
  FakeClient client;
  FrameThreadOptions o;
  o.manualClock = &clock;
  auto frame = std::make_unique<CFrameThread>(client, window, nullptr, o);
  frame->ResumeFrameThread();
  while (frame->IterationCount() < 5) std::this_thread::yield();
  frame->PauseFrameThread();
  frame->PauseFrameThread();
  frame.reset();  // returns only once the worker has ended
  SUCCEED();
}

TEST(FrameThreadTest, ModalLoopOnTheFrameThreadRunsNestedIterations) {
  ManualClock clock{0};
  platform::ScopedClock scoped{clock};
  HeadlessWindow window;
  FakeClient client;
  FrameThreadOptions o;
  o.manualClock = &clock;
  CFrameLayer* const box = reinterpret_cast<CFrameLayer*>(0x1000);
  std::atomic<int> ticks{0};
  std::atomic<int> nestedTicks{0};
  std::atomic<bool> returned{false};
  CFrameThread* framePtr = nullptr;
  client.onTick = [&] {
    int t = ++ticks;
    if (t == 5) {
      framePtr->RunModalLoop(box);  // blocks this handler until the box ends
      returned = true;
    } else if (framePtr->IsInModalLoop()) {
      EXPECT_EQ(client.modal.load(), box);
      EXPECT_EQ(framePtr->RunModalLoop(nullptr), 0);  // no nesting
      if (++nestedTicks == 20) framePtr->EndModalLoop();
    }
  };
  CFrameThread frame(client, window, nullptr, o);
  framePtr = &frame;
  frame.ResumeFrameThread();
  while (ticks < 40) platform::SleepMs(1);
  EXPECT_TRUE(returned);
  EXPECT_EQ(nestedTicks, 20);
  EXPECT_EQ(client.modal.load(), nullptr);
}

}  // namespace
}  // namespace velmora
