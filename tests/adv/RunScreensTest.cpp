// The start, interval and end layers: when they hand over, to which screen,
// and what they leave in the screen history.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "adv/EffectScreenFrameLayer.h"
#include "adv/IntervalScreenLayer.h"
#include "adv/TestEndLayer.h"
#include "adv/TestStartLayer.h"
#include "base/AppContext.h"
#include "layer/LayerTestSupport.h"
#include "platform/HeadlessWindow.h"
#include "platform/KeyCodes.h"

namespace velmora::test {
namespace {

// Tests for the start, interval and end layers, run over a headless window and a manual clock
// through the layer manager. Each test builds its screens under Root(), switches between them
// through the fixture's effect-screen transition, advances time with Tick and then checks what is
// running, what is visible, what reached the window queue and what is left in the screen history.
// CommandScreen appends every command it receives to the fixture's commands_ vector, so a test can
// see which command a screen got first.
class CommandScreen : public CScreenLayer {
 public:
  CommandScreen(CFrameLayer* parent, int id, std::vector<int>* log) : CScreenLayer(parent, id), log_(log) {}
  // Returning 1 marks the command as handled, and the code is logged in arrival order, which lets
  // the interval test check that kCmdLoaded came first.
  int OnCommand(int code, LayerParam, LayerParam) override {
    log_->push_back(code);
    return 1;
  }

 private:
  std::vector<int>* log_;
};

class RunScreensTest : public LayerTest {
 protected:
  RunScreensTest() {
    // The window is registered before any layer is built, so layers that post window messages (the
    // end layer's close request) reach window_ and can be read back with PeekMessage.
    AppContext().window = &window_;
    transition_ = new CEffectScreenFrameLayer(Root());
  }
  ~RunScreensTest() override {
    // Both global hooks are cleared because the reader lambdas capture test-local vectors and
    // flags by reference, and they would dangle in a later test.
    AppContext().window = nullptr;
    CIntervalScreenLayer::SetSaveFileReader(nullptr);
  }
  // The clock moves first and the layers tick after, so a phase sees the new time on this pass;
  // Tick(0) runs one pass without moving time.
  void Tick(uint32_t ms) {
    clock_.Advance(ms);
    manager_->TickLayers();
  }
  // Holding Control is what these tests use as fast-forward; the event is applied to the headless
  // window rather than set on a layer.
  void FastForward(bool held) {
    window_.Apply({0, held ? platform::HeadlessInputEvent::Kind::KeyDown : platform::HeadlessInputEvent::Kind::KeyUp,
                   platform::VK_CONTROL, 0});
  }
  // Switches to `screen` at once, as a finished transition would.
  void ShowNow(CScreenLayer* screen) {
    // Effect kind 0 with duration 0 makes the switch finish on the next pass, which Tick(0)
    // supplies.
    transition_->SetEffectKind(0);
    transition_->SetToScreen(screen);
    transition_->SetDuration(0);
    // An ASSERT inside a void helper only leaves the helper, so the calling test goes on even when
    // the transition refuses to start.
    ASSERT_TRUE(transition_->StartTransition());
    Tick(0);
  }

  platform::HeadlessWindow window_;
  CEffectScreenFrameLayer* transition_;
  std::vector<int> commands_;
};

TEST_F(RunScreensTest, StartLayerHandsOverToTheLogoNoEarlierThanItsSecondTick) {
  struct Case {
    bool fastForward;
    std::vector<uint32_t> steps;  // ms before each tick
    size_t handOverTick;          // index of the tick that hands over
  };
  // Cumulative times of the ticks are 0, 50, 99 and 100 ms, so only the fourth tick (index 3) is
  // past 99 ms; under fast-forward the hand-over still waits for index 1.
  const Case cases[] = {
      {false, {0, 50, 49, 1}, 3},  // 100 ms > 99
      {true, {0, 0, 0}, 1},        // fast-forward, but not on the first tick
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fastForward);
    manager_.reset();
    // Each case gets a new manager, a new transition and new layers, so the second case cannot see
    // state left by the first.
    manager_ = std::make_unique<CLayerManager>();
    AppContext().layerManager = manager_.get();
    transition_ = new CEffectScreenFrameLayer(Root());
    auto* start = new CTestStartLayer(Root());
    auto* logo = new CScreenLayer(Root(), CTestStartLayer::kHandOverScreenId);
    start->SetVisible(true);
    manager_->SetCurrentScreen(start);
    EXPECT_STREQ(start->GetName(), "CTestStartLayer");
    FastForward(c.fastForward);
    EXPECT_EQ(start->SendMessage(0, 0, 0), 1);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      clock_.Advance(c.steps[i]);
      // One tick of the start layer only (the transition would end at once
      // under fast-forward).
      start->TickPhases();
      // The transition must stay idle on every tick before handOverTick and be running from it on.
      EXPECT_EQ(transition_->IsRunning(), i >= c.handOverTick) << i;
    }
    EXPECT_EQ(transition_->RunningFrom(), start);
    EXPECT_EQ(transition_->RunningTo(), logo);
    // The hand-over is a plain 1000 ms effect with no mask, and phase 0 of the start layer is left
    // stopped.
    EXPECT_EQ(transition_->GetDuration(), 1000);
    EXPECT_EQ(transition_->GetEffectKind(), 0);
    EXPECT_FALSE(transition_->HasMask());
    EXPECT_EQ(start->FindPhase(0)->stopped, true);
    // Control is released so the next case, and the next test, start without fast-forward.
    FastForward(false);
  }
}

TEST_F(RunScreensTest, IntervalScreenLoadsThenFadesToTheSavedScreenAndLeavesNoHistory) {
  std::vector<std::string> reads;
  CIntervalScreenLayer::SetSaveFileReader([&](const char* path) {
    reads.push_back(path);
    return true;
  });
  auto* file = new CScreenLayer(Root(), 15);
  auto* title = new CommandScreen(Root(), CIntervalScreenLayer::kFallbackScreenId, &commands_);
  auto* saved = new CommandScreen(Root(), 11, &commands_);
  auto* interval = new CIntervalScreenLayer(Root());
  // -1 means no load has been requested yet.
  EXPECT_EQ(interval->GetTargetScreenId(), -1);
  file->SetVisible(true);
  manager_->SetCurrentScreen(file);

  // Screen 11 exists and is the target; 42 has no screen, so the interval screen falls back to the
  // title screen.
  for (int target : {11, 42}) {
    SCOPED_TRACE(target);
    reads.clear();
    interval->RequestLoad(target, "Save\\Save01.sav");
    ShowNow(interval);
    // Commands are cleared after the switch so only those sent from the load onward are checked.
    commands_.clear();
    EXPECT_EQ(reads, std::vector<std::string>{"Save\\Save01.sav"});
    EXPECT_EQ(manager_->GetKeyFocus(), interval);
    // 499 ms is one short of the wait; the 500th ms starts the 2000 ms fade.
    Tick(499);
    EXPECT_FALSE(transition_->IsRunning());
    Tick(1);
    CScreenLayer* expected = target == 11 ? static_cast<CScreenLayer*>(saved) : title;
    ASSERT_TRUE(transition_->IsRunning());
    EXPECT_EQ(transition_->RunningFrom(), interval);
    EXPECT_EQ(transition_->RunningTo(), expected);
    EXPECT_EQ(transition_->GetDuration(), 2000);
    ASSERT_FALSE(commands_.empty());
    EXPECT_EQ(commands_[0], CIntervalScreenLayer::kCmdLoaded);
    Tick(2000);
    EXPECT_TRUE(expected->IsVisible());
    EXPECT_FALSE(interval->IsVisible());
    const auto& history = manager_->ScreenHistory();
    // The interval screen must not stay in the history, so going back never returns to it.
    EXPECT_EQ(std::count(history.begin(), history.end(), interval), 0);
  }
}

TEST_F(RunScreensTest, IntervalScreenHidesTheScreenLeftBelowOnlyWhenTheFileWasRead) {
  bool readOk = true;
  CIntervalScreenLayer::SetSaveFileReader([&](const char*) { return readOk; });
  auto* opener = new CScreenLayer(Root(), 0);
  auto* file = new CScreenLayer(Root(), 15);
  auto* saved = new CScreenLayer(Root(), 11);
  auto* interval = new CIntervalScreenLayer(Root());
  struct Case {
    bool read;
    bool openerVisible;
  };
  const Case cases[] = {
      {true, false},  // the loaded game replaces the title below the file screen
      {false, true},  // a refused file goes back to the file screen over the title
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read);
    readOk = c.read;
    opener->SetVisible(true);
    saved->SetVisible(false);
    file->SetVisible(true);
    manager_->SetCurrentScreen(file);
    interval->RequestLoad(11, "Save\\Save01.sav", opener);
    ShowNow(interval);
    // A successful read hides the opener at once; a refused file leaves it visible below the file
    // screen.
    EXPECT_EQ(opener->IsVisible(), c.openerVisible);
    Tick(500);
    Tick(2000);
    // Either way, after the 500 ms wait and the 2000 ms fade the saved screen is shown.
    EXPECT_TRUE(saved->IsVisible());
  }
}

TEST_F(RunScreensTest, EndLayerAsksTheWindowToCloseHalfASecondAfterItIsShown) {
  auto* end = new CTestEndLayer(Root());
  // The Shown command alone starts the 500 ms timer; no transition is involved.
  EXPECT_EQ(end->SendCommand(kScreenCmdShown, 0, 0), 1);
  // At 499 ms the queue is drained and must hold no destroy request.
  Tick(499);
  platform::WindowMessage message;
  while (window_.PeekMessage(message, true)) EXPECT_NE(message.message, CTestEndLayer::kMsgDestroyWindow);
  Tick(1);
  bool destroy = false;
  while (window_.PeekMessage(message, true)) destroy |= message.message == CTestEndLayer::kMsgDestroyWindow;
  EXPECT_TRUE(destroy);
  // A further second brings no second request, so the close is asked for once.
  Tick(1000);
  while (window_.PeekMessage(message, true)) EXPECT_NE(message.message, CTestEndLayer::kMsgDestroyWindow);
}

}  // namespace
}  // namespace velmora::test
