// The transition layer's protocol as the two screens see it: broadcasts,
// commands, captures, enabled and visible states, current screen and history.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "adv/EffectScreenFrameLayer.h"
#include "adv/ScreenTransition.h"
#include "base/AppContext.h"
#include "layer/LayerTestSupport.h"
#include "platform/HeadlessWindow.h"
#include "platform/KeyCodes.h"

namespace velmora::test {
namespace {

// A screen that writes what reaches it into a shared log.
class TraceScreen : public CScreenLayer {
 public:
  // Keeps a raw pointer to the fixture's log, shared by all three screens; the tag tells their
  // entries apart, e.g. "A bc 0" against "B bc 0".
  TraceScreen(CFrameLayer* parent, int id, std::vector<std::string>* log, std::string tag)
      : CScreenLayer(parent, id), log_(log), tag_(std::move(tag)) {}
  // Logs every command, whoever sends it, and answers 1. A command whose second argument is not
  // the transition layer gets " (other a2)", so the expected logs also show that each command came
  // from the layer.
  int OnCommand(int code, LayerParam, LayerParam a2) override {
    char text[64];
    // %#x prints the code with its 0x prefix, so code 0x10001 to B is logged as "B cmd 0x10001".
    snprintf(text, sizeof text, "%s cmd %#x%s", tag_.c_str(), code, a2 == expectedA2 ? "" : " (other a2)");
    log_->push_back(text);
    // kScreenCmdShown is the 0x10002 that ends a transition, so onShown runs inside the layer's
    // own finish and may start the next transition from there.
    if (code == kScreenCmdShown && onShown) onShown();
    return 1;
  }
  int OnBroadcast(int code, LayerParam, LayerParam a2) override {
    // Only the transition's broadcasts (a screen's own show/hide carry itself).
    if (a2 == expectedA2) log_->push_back(tag_ + " bc " + std::to_string(code));
    return 0;
  }
  // Logs before drawing, so the log records the enabled state each screen had when it was drawn,
  // here during the captures StartTransition makes.
  void RenderContent() override {
    log_->push_back(tag_ + " render " + (IsEnabled() ? "enabled" : "disabled"));
    CScreenLayer::RenderContent();
  }

  // Zero until the fixture sets it to the layer's address; only entries carrying that address
  // count as the transition's.
  LayerParam expectedA2 = 0;
  std::function<void()> onShown;

 private:
  std::vector<std::string>* log_;
  std::string tag_;
};

class EffectScreenFrameLayerTest : public ::testing::Test {
 protected:
  // clockScope_ is built from clock_ and manager_ from scene_; both rely on clock_ and scene_
  // being declared earlier in the class.
  EffectScreenFrameLayerTest() : clockScope_(clock_) {
    a_ = Screen(10, "A");
    b_ = Screen(11, "B");
    c_ = Screen(12, "C");
    layer_ = new CEffectScreenFrameLayer(Root());
    // From here on only the layer's broadcasts are logged, and only commands from elsewhere are
    // marked.
    for (TraceScreen* s : {a_, b_, c_}) s->expectedA2 = reinterpret_cast<LayerParam>(layer_);
    a_->SetVisible(true);
    // A is the current, visible screen, so a start with no from screen has a screen to leave;
    // after SetCurrentScreen(nullptr) such a start is refused.
    manager_->SetCurrentScreen(a_);
    // The window receives FastForward's Control key events; the destructor clears the pointer
    // because window_ dies with the fixture.
    AppContext().window = &window_;
  }
  ~EffectScreenFrameLayerTest() override { AppContext().window = nullptr; }

  CFrameLayer* Root() { return scene_.Root(); }
  TraceScreen* Screen(int id, const char* tag) { return new TraceScreen(Root(), id, &log_, tag); }
  // The kind is reset to 0 on every call; a null from takes the current screen and a null to goes
  // back through the history.
  bool Start(CScreenLayer* from, CScreenLayer* to, int duration) {
    layer_->SetEffectKind(0);
    layer_->SetFromScreen(from);
    layer_->SetToScreen(to);
    layer_->SetDuration(duration);
    return layer_->StartTransition();
  }
  // The layer's elapsed time follows the manual clock, so Tick(399) then Tick(1) gives 399 and
  // then 400.
  void Tick(uint32_t ms) {
    clock_.Advance(ms);
    manager_->TickLayers();
  }
  // Holding Control makes the next tick finish the running transition at once.
  void FastForward(bool held) {
    window_.Apply({0, held ? platform::HeadlessInputEvent::Kind::KeyDown : platform::HeadlessInputEvent::Kind::KeyUp,
                   platform::VK_CONTROL, 0});
  }
  std::vector<CFrameLayer*> History() { return manager_->ScreenHistory(); }

  platform::ManualClock clock_{1000};
  platform::ScopedClock clockScope_;
  // The reference device, so that the screens are captured.
  ScopedLayerScene scene_{0};
  CLayerManager* manager_ = &scene_.Manager();
  std::vector<std::string> log_;
  TraceScreen *a_, *b_, *c_;
  CEffectScreenFrameLayer* layer_;
  platform::HeadlessWindow window_;
};

TEST_F(EffectScreenFrameLayerTest, StartRunsTheProtocolAndSwitchesTheCurrentScreenAtOnce) {
  b_->SetEnable(false);  // its enabled state comes back at the end
  ASSERT_TRUE(Start(nullptr, b_, 400));
  // The start broadcasts 0 to both screens, commands B with 0x10001, captures both while disabled,
  // and commands A with 0x10000 last.
  EXPECT_EQ(log_, (std::vector<std::string>{"A bc 0", "B bc 0", "B cmd 0x10001", "A render disabled",
                                            "B render disabled", "A cmd 0x10000"}));
  // The current screen switches when the transition starts, not when it ends; A goes onto the
  // history.
  EXPECT_EQ(manager_->GetCurrentScreen(), b_);
  EXPECT_EQ(History(), std::vector<CFrameLayer*>{a_});
  EXPECT_TRUE(layer_->IsVisible());
  EXPECT_FALSE(a_->IsEnabled());
  // While it runs, A stays visible under the layer and B stays hidden.
  EXPECT_TRUE(a_->IsVisible());
  EXPECT_FALSE(b_->IsVisible());
  EXPECT_TRUE(IsScreenTransitionRunning());

  log_.clear();
  Tick(399);
  EXPECT_EQ(layer_->GetElapsed(), 399);
  EXPECT_TRUE(log_.empty());
  // The 400th millisecond ends it, and only B, the to screen, is told, with 0x10002.
  Tick(1);
  EXPECT_EQ(log_, std::vector<std::string>{"B cmd 0x10002"});
  EXPECT_EQ(layer_->GetElapsed(), 400);
  EXPECT_TRUE(a_->IsEnabled());
  // Each screen gets back its own enabled state: A true, B the false set before the start.
  EXPECT_FALSE(b_->IsEnabled());
  EXPECT_FALSE(a_->IsVisible());
  EXPECT_TRUE(b_->IsVisible());
  EXPECT_FALSE(layer_->IsVisible());
  EXPECT_FALSE(layer_->IsRunning());
  EXPECT_FALSE(IsScreenTransitionRunning());
  EXPECT_EQ(manager_->GetCurrentScreen(), b_);
}

TEST_F(EffectScreenFrameLayerTest, GoingBackPopsTheHistoryAndKeepFromVisibleLastsOneTransition) {
  ASSERT_TRUE(Start(nullptr, b_, 0));
  // A duration of 0 ends on the next tick.
  Tick(1);
  // KeepFromVisible holds for the next transition only and is cleared when it ends.
  layer_->SetKeepFromVisible(true);
  ASSERT_TRUE(Start(nullptr, c_, 0));
  Tick(1);
  EXPECT_TRUE(b_->IsVisible());  // left visible below C
  EXPECT_FALSE(layer_->GetKeepFromVisible());
  EXPECT_EQ(History(), (std::vector<CFrameLayer*>{a_, b_}));

  // Both null means going back: B is popped off the history {A, B} and made current again.
  ASSERT_TRUE(Start(nullptr, nullptr, 0));
  EXPECT_EQ(manager_->GetCurrentScreen(), b_);
  EXPECT_EQ(History(), std::vector<CFrameLayer*>{a_});
  EXPECT_FALSE(layer_->WentBack());  // cleared once the current screen is set
  Tick(1);
  EXPECT_FALSE(c_->IsVisible());
  EXPECT_TRUE(b_->IsVisible());
  ASSERT_TRUE(Start(nullptr, nullptr, 0));
  Tick(1);
  EXPECT_EQ(manager_->GetCurrentScreen(), a_);
  EXPECT_TRUE(History().empty());

  log_.clear();
  EXPECT_FALSE(Start(nullptr, nullptr, 0));  // nothing to go back to
  manager_->SetCurrentScreen(nullptr);
  EXPECT_FALSE(Start(nullptr, b_, 0));  // nothing to leave
  // Refused starts send nothing and leave the layer hidden.
  EXPECT_TRUE(log_.empty());
  EXPECT_FALSE(layer_->IsVisible());
}

TEST_F(EffectScreenFrameLayerTest, HistoryOffNeitherPopsNorAppends) {
  manager_->SetHistoryEnabled(false);
  ASSERT_TRUE(Start(nullptr, b_, 0));
  Tick(1);
  EXPECT_TRUE(History().empty());
  // With history off nothing was pushed, so there is nothing to go back to.
  EXPECT_FALSE(Start(nullptr, nullptr, 0));
}

TEST_F(EffectScreenFrameLayerTest, DurationZeroEndsOnTheFirstTickAndFastForwardOnTheNext) {
  ASSERT_TRUE(Start(nullptr, b_, 0));
  EXPECT_TRUE(layer_->IsRunning());
  // Even a tick in which no time passes ends a zero-length transition.
  Tick(0);
  EXPECT_FALSE(layer_->IsRunning());
  EXPECT_TRUE(b_->IsVisible());

  ASSERT_TRUE(Start(nullptr, c_, 5000));
  Tick(10);
  EXPECT_TRUE(layer_->IsRunning());
  FastForward(true);
  Tick(1);
  EXPECT_FALSE(layer_->IsRunning());
  // Fast forward sets elapsed to the full 5000, not the 11 ms that passed.
  EXPECT_EQ(layer_->GetElapsed(), 5000);
  EXPECT_TRUE(c_->IsVisible());
  // Releases the key again.
  FastForward(false);
}

TEST_F(EffectScreenFrameLayerTest, SecondStartFirstEndsTheRunningOne) {
  // Also when the exit stopped every phase, so that no tick ends it.
  for (bool stopped : {false, true}) {
    SCOPED_TRACE(stopped);
    // Puts A back as the current visible screen, since the previous round ended on C.
    a_->SetVisible(true);
    a_->SetEnable(true);
    b_->SetVisible(false);
    manager_->SetCurrentScreen(a_);
    ASSERT_TRUE(Start(nullptr, b_, 1000));
    Tick(10);
    // With every phase stopped, no tick would ever finish B's transition; the second start must
    // still do it.
    if (stopped) manager_->StopAllAnimations();
    log_.clear();
    ASSERT_TRUE(Start(nullptr, c_, 1000));
    ASSERT_GE(log_.size(), 2u);
    // Before C's transition begins, B's is finished with its shown command; the new one then
    // broadcasts 0 as B is left.
    EXPECT_EQ(log_[0], "B cmd 0x10002");
    EXPECT_EQ(log_[1], "B bc 0");
    EXPECT_TRUE(a_->IsEnabled());
    // A ends enabled and hidden, as after a normal end.
    EXPECT_FALSE(a_->IsVisible());
    EXPECT_EQ(manager_->GetCurrentScreen(), c_);
    Tick(1000);
    EXPECT_FALSE(layer_->IsRunning());
    EXPECT_TRUE(b_->IsEnabled());
    EXPECT_TRUE(c_->IsVisible());
  }
}

TEST_F(EffectScreenFrameLayerTest, AShownScreenMayStartTheNextTransition) {
  b_->onShown = [this] {
    // Cleared inside the call, so a later shown command to B cannot start yet another transition.
    b_->onShown = nullptr;
    ASSERT_TRUE(Start(nullptr, c_, 100));
  };
  ASSERT_TRUE(Start(nullptr, b_, 100));
  // This tick ends A to B, and B's shown command starts B to C within the same tick.
  Tick(100);
  // B's 0x10002 started B -> C, which is still under way.
  EXPECT_TRUE(layer_->IsRunning());
  EXPECT_EQ(layer_->RunningFrom(), b_);
  EXPECT_EQ(layer_->RunningTo(), c_);
  EXPECT_TRUE(layer_->IsVisible());
  EXPECT_TRUE(IsScreenTransitionRunning());
  Tick(100);
  EXPECT_FALSE(layer_->IsRunning());
  EXPECT_TRUE(c_->IsVisible());
  EXPECT_FALSE(b_->IsVisible());
  // Both A and B were left going forward, so both are on the history.
  EXPECT_EQ(History(), (std::vector<CFrameLayer*>{a_, b_}));
}

TEST_F(EffectScreenFrameLayerTest, EffectKindDropsTheMaskPathAndTheRequestDrivesTheLayer) {
  layer_->SetMaskPath(".\\Screen.pak|Mask|ramp.png");
  EXPECT_EQ(layer_->GetMaskPath(), ".\\Screen.pak|Mask|ramp.png");
  layer_->SetEffectKind(3);
  // Setting a kind drops the mask path.
  EXPECT_TRUE(layer_->GetMaskPath().empty());
  layer_->SetMaskPath("");
  EXPECT_TRUE(layer_->GetMaskPath().empty());

  ScreenTransitionRequest request;
  request.to = b_;
  request.durationMs = 250;
  request.kind = 6;
  request.mask = ".\\Screen.pak|Mask|missing.png";
  ASSERT_TRUE(StartScreenTransition(request));
  // StartScreenTransition copies the kind and duration from the request onto the layer.
  EXPECT_EQ(layer_->GetEffectKind(), 6);
  EXPECT_EQ(layer_->GetDuration(), 250);
  EXPECT_FALSE(layer_->HasMask());  // no picture: drawn without a mask
  Tick(250);
  EXPECT_TRUE(b_->IsVisible());
}

TEST_F(EffectScreenFrameLayerTest, TileWeightsFallFromTheCentre) {
  layer_->SetEffectKind(3);
  layer_->SetToScreen(b_);
  // Kind 3 with only a to screen set.
  ASSERT_TRUE(layer_->StartTransition());
  // (16 + 25 * 20, 12 + 25 * 11) = (516, 287): next to the centre.
  EXPECT_NEAR(layer_->TileWeight(20, 11), 1.0 - std::sqrt(17.0) / std::sqrt(345088.0), 1e-5);
  // The expected weights match 1 minus the distance from (512, 288) over sqrt(512² + 288²) =
  // sqrt(345088): tile (0, 0) sits at (16, 12), 496 and 276 away.
  EXPECT_NEAR(layer_->TileWeight(0, 0), 1.0 - std::sqrt(496.0 * 496.0 + 276.0 * 276.0) / std::sqrt(345088.0), 1e-5);
  // Tile (31, 23) sits at (791, 587), about 409 from (512, 288), which gives a weight near 0.30.
  EXPECT_LT(layer_->TileWeight(31, 23), 0.4f);
}

}  // namespace
}  // namespace velmora::test
