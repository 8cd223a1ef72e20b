/*
 * Tests screen layers and the code around them: arrow, Tab, Return and Space handling over
 * children in tab order; the broadcasts sent when a screen is hidden or shown; the order of
 * messages and the history kept when switching screens; and the children that a layout in
 * Screen.pak builds on a screen. Navigation never sets the active child directly: it moves the
 * cursor through the FakeHost, which only records the position, so the tests check those records.
 * The screens under test write their commands and broadcasts into a shared log.
 */
#include <gtest/gtest.h>

#include "layer/LayerTestSupport.h"
#include "layer/LayoutBuilder.h"
#include "layer/PushButtonLayer.h"
#include "layer/ScreenLayer.h"
#include "layer/ScreenSwitch.h"
#include "layer/SpriteLayer.h"
#include "platform/KeyCodes.h"

namespace velmora::test {
namespace {

using Log = std::vector<std::string>;

// A screen that records the commands it gets.
class RecordingScreen : public CScreenLayer {
 public:
  RecordingScreen(CFrameLayer* parent, int id, Log* log) : CScreenLayer(parent, id), log_(log) {}
  // Logs the command and its first argument, and returns 0 so that nothing else is affected by the
  // logging.
  int OnCommand(int code, LayerParam a1, LayerParam) override {
    log_->push_back("cmd " + std::to_string(code) + " " + std::to_string(a1));
    return 0;
  }

 private:
  Log* log_;
};

// Every test starts with visible screen 20 under the root, which writes its commands into `log_`.
class ScreenLayerTest : public LayerTest {
 protected:
  ScreenLayerTest() {
    screen_ = new RecordingScreen(Root(), 20, &log_);
    screen_->SetVisible(true);
  }
  // A child at (x, y) of 20x10 with a tab index.
  CFrameLayer* AddChild(int id, int tab, int x, bool enabled = true, bool visible = true) {
    auto* child = new CPushButtonLayer(screen_, id);
    child->SetRectXYWH(x, 100, 20, 10);
    child->SetTabIndex(tab);
    child->SetEnable(enabled);
    child->SetVisible(visible);
    return child;
  }
  // Sends a key-down straight to the screen and returns 1 when the screen handled it.
  int Key(int vk) { return screen_->DispatchKey(kInputKeyDown, vk, 0); }

  ScopedFakeHost fake_;
  Log log_;
  RecordingScreen* screen_;
};

TEST_F(ScreenLayerTest, NavigationMovesTheCursorOverTabOrder) {
  AddChild(1, 2, 100);
  AddChild(2, 0, 200);
  AddChild(3, 1, 300);
  AddChild(4, 5, 400, false);        // disabled
  AddChild(5, 6, 500, true, false);  // hidden
  // Only enabled, visible children with a tab index of 0 or more are candidates: 2 (tab 0), 3 (tab
  // 1) and 1 (tab 2). Down and Tab step forward, Up and Shift+Tab step back, and both ends wrap
  // around.
  AddChild(6, -1, 600);              // not reachable

  struct Case {
    int activeId;  // -1: none
    int key;
    bool shift;
    const char* cursor;
  } cases[] = {
      {-1, platform::VK_DOWN, false, "210,105"},  // smallest tab index
      {-1, platform::VK_UP, false, "110,105"},    // largest
      {-1, platform::VK_TAB, true, "110,105"},
      {2, platform::VK_DOWN, false, "310,105"},
      {3, platform::VK_DOWN, false, "110,105"},
      {1, platform::VK_DOWN, false, "210,105"},  // wraps around
      {2, platform::VK_UP, false, "110,105"},
      {2, platform::VK_TAB, false, "310,105"},
      {2, platform::VK_TAB, true, "110,105"},
      {6, platform::VK_DOWN, false, "210,105"},  // the active child is no candidate
  };
  for (const Case& c : cases) {
    screen_->SetActiveChildId(c.activeId);
    fake_.host.shiftHeld = c.shift;
    fake_.host.cursor.clear();
    EXPECT_EQ(Key(c.key), 1);
    EXPECT_EQ(fake_.host.cursor, (Log{c.cursor})) << c.activeId << " " << c.key;
  }
  // Keys that are not navigation keys, and key-ups, are left unhandled.
  EXPECT_EQ(Key('A'), 0);
  EXPECT_EQ(screen_->DispatchKey(kInputKeyUp, platform::VK_DOWN, 0), 0);
}

TEST_F(ScreenLayerTest, TabWithoutCandidatesClearsTheActiveChild) {
  AddChild(1, -1, 100);
  screen_->SetActiveChildId(1);
  // With no candidate, Tab is still handled but clears the active child instead of moving the
  // cursor.
  EXPECT_EQ(Key(platform::VK_TAB), 1);
  EXPECT_EQ(screen_->GetActiveChildId(), -1);
  EXPECT_TRUE(fake_.host.cursor.empty());
}

TEST_F(ScreenLayerTest, EnterClicksTheActiveChild) {
  CFrameLayer* button = AddChild(7, 0, 100);
  // Return with no active child is unhandled and plays no click sound.
  EXPECT_EQ(Key(platform::VK_RETURN), 0);  // no active child: nothing, no sound
  EXPECT_TRUE(fake_.host.sounds.empty());
  EXPECT_TRUE(log_.empty());

  static_cast<CPushButtonLayer*>(button)->OnMouse(kMouseMove, 0, 105, 105);  // hover: active child 7
  EXPECT_EQ(screen_->GetActiveChildId(), 7);
  log_.clear();
  fake_.host.sounds.clear();
  EXPECT_EQ(Key(platform::VK_SPACE), 1);
  // The click reaches the screen as four commands, each carrying the button's id 7.
  EXPECT_EQ(log_, (Log{"cmd 7 258", "cmd 7 264", "cmd 7 259", "cmd 7 263"}));
  EXPECT_EQ(fake_.host.sounds, (Log{kClickSound}));
  EXPECT_EQ(screen_->GetActiveChildId(), -1);
  EXPECT_EQ(static_cast<CPushButtonLayer*>(button)->GetState(), 0u);  // reset by command 0x10
}

TEST_F(ScreenLayerTest, ShowingAndHidingBroadcastsIntoTheSubtree) {
  Log childLog;
  new RecordingLayer(screen_, 1, &childLog, "C");
  screen_->SetVisible(false);
  screen_->SetVisible(true);
  // Hiding broadcasts 1 into the subtree and showing broadcasts 0.
  EXPECT_EQ(childLog, (Log{"C bc 1 0", "C bc 0 0"}));
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

class ScreenSwitchTest : public LayerTest {};

TEST_F(ScreenSwitchTest, ProtocolAndHistory) {
  Log log;
  struct Screen : CScreenLayer {
    Screen(CFrameLayer* parent, int id, Log* log) : CScreenLayer(parent, id), log_(log) {}
    int OnCommand(int code, LayerParam, LayerParam) override {
      log_->push_back(std::to_string(GetId()) + " cmd " + std::to_string(code) + (IsEnabled() ? " on" : " off"));
      return 0;
    }
    int OnBroadcast(int code, LayerParam, LayerParam) override {
      log_->push_back(std::to_string(GetId()) + " bc " + std::to_string(code));
      return 0;
    }
    Log* log_;
  };
  auto* a = new Screen(Root(), 1, &log);
  auto* b = new Screen(Root(), 2, &log);
  auto* c = new Screen(Root(), 3, &log);
  // The transition layer has no parent, so it is never part of the drawn tree.
  CFrameLayer transition(nullptr, 993);
  a->SetVisible(true);
  manager_->SetCurrentScreen(a);
  log.clear();

  ASSERT_TRUE(SwitchScreenNow(*manager_, &transition, nullptr, b));
  // Both screens get broadcast 0, then the incoming screen and then the outgoing one get a command
  // while disabled; the outgoing screen is hidden (broadcast 1), the incoming one is shown again
  // and gets a third command once enabled.
  EXPECT_EQ(log, (Log{"1 bc 0", "2 bc 0", "2 cmd 65537 off", "1 cmd 65536 off", "1 bc 1", "2 bc 0", "2 cmd 65538 on"}));
  EXPECT_FALSE(a->IsVisible());
  EXPECT_TRUE(b->IsVisible() && b->IsEnabled() && a->IsEnabled());
  EXPECT_EQ(manager_->GetCurrentScreen(), b);

  ASSERT_TRUE(SwitchScreenNow(*manager_, &transition, nullptr, c));
  // Each forward switch appends the screen that was current: a on the switch to b, then b on the
  // switch to c.
  EXPECT_EQ(manager_->ScreenHistory(), (std::vector<CFrameLayer*>{a, b}));
  // Going back pops and appends nothing.
  ASSERT_TRUE(SwitchScreenNow(*manager_, &transition, nullptr, nullptr));
  EXPECT_EQ(manager_->GetCurrentScreen(), b);
  EXPECT_EQ(manager_->ScreenHistory(), (std::vector<CFrameLayer*>{a}));
  // Without history recording nothing is appended, and going back is refused.
  manager_->SetHistoryEnabled(false);
  ASSERT_TRUE(SwitchScreenNow(*manager_, &transition, nullptr, c));
  EXPECT_EQ(manager_->ScreenHistory(), (std::vector<CFrameLayer*>{a}));
  EXPECT_FALSE(SwitchScreenNow(*manager_, &transition, nullptr, nullptr));
  EXPECT_EQ(manager_->GetCurrentScreen(), c);
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

class LayoutBuilderTest : public LayerTest {
 protected:
  ScopedGameFolder game_;
};

TEST_F(LayoutBuilderTest, RowsBecomeSpritesAndHitAreas) {
  ASSERT_TRUE(game_.ok());
  CScreenLayer screen(Root(), 0);
  EXPECT_EQ(BuildLayout(&screen, ".\\Screen.pak|Title|"), 8);
  // The Title layout makes eight children numbered 1 to 8: seven sprites and, in place 8, a layer
  // that is not a sprite, which the checks below treat as an enabled button with tab index 8.
  ASSERT_EQ(screen.GetChildCount(), 8);
  for (int id = 1; id <= 8; ++id) {
    CFrameLayer* child = screen.FindChild(id);
    ASSERT_NE(child, nullptr) << id;
    EXPECT_TRUE(child->IsVisible()) << id;
    EXPECT_EQ(child->GetOpacity(), 255);
    EXPECT_EQ(dynamic_cast<CSpriteLayer*>(child) != nullptr, id != 8) << id;
  }
  LayerRect r;
  screen.FindChild(3)->GetRect(r);
  // Child 3 is 96x96 at (200, 330).
  EXPECT_EQ(r, (LayerRect{200, 330, 296, 426}));
  CFrameLayer* start = screen.FindChild(8);
  EXPECT_TRUE(start->IsEnabled());
  EXPECT_EQ(start->GetTabIndex(), 8);
  start->GetAbsRect(r);
  EXPECT_EQ(r, (LayerRect{420, 470, 600, 510}));
  // A layout group with no rows builds nothing and returns 0.
  EXPECT_EQ(BuildLayout(&screen, ".\\Screen.pak|Nothing|"), 0);
}

}  // namespace
}  // namespace velmora::test
