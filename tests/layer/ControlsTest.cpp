/*
 * Exercises a push button placed under a recording parent, and a bounding layer that tracks
 * another layer. The fixture builds both layers under Root() and captures every notification the
 * button sends to its parent as a log line. It also captures every sound played on a fake host.
 * Mouse codes are fed to the button one at a time. Take() drains the log after each step, so a
 * step is compared only against the lines that step added. The tests check the button's return
 * value, the parent's active child id and its hit rectangle. Only a tick of the layer manager
 * makes the bounding layer drop its tracked pointer.
 */
#include <gtest/gtest.h>

#include "layer/BoundingLayer.h"
#include "layer/LayerTestSupport.h"
#include "layer/PushButtonLayer.h"

namespace velmora::test {
namespace {

using Log = std::vector<std::string>;

class ControlsTest : public LayerTest {
 protected:
  ControlsTest() {
    // The parent is added to Root(), so the tree built by the LayerTest fixture holds it;
    // notifications reach it as commands and are logged with the prefix "P".
    parent_ = new RecordingLayer(Root(), 1, &log_, "P");
    // Tab index 5 becomes the id the parent sees in each notification line, which is why N()
    // builds "P cmd 5 ...".
    button_ = new CPushButtonLayer(parent_, 5);
    button_->SetRectXYWH(100, 100, 50, 20);
    button_->SetVisible(true);
    button_->SetEnable(true);
  }
  int Mouse(int code, int x, int y) { return parent_->DispatchMouse(code, 0, x, y); }
  // Swapping with an empty vector returns what was logged and leaves log_ empty for the next step.
  Log Take() {
    Log out;
    out.swap(log_);
    return out;
  }

  // Collects the names of the sounds played, so tests can check both order and silence.
  ScopedFakeHost fake_;
  Log log_;
  RecordingLayer* parent_;
  CPushButtonLayer* button_;
};

// Notification lines as the parent sees them: "P cmd 5 <a1>".
std::string N(int notification) { return "P cmd 5 " + std::to_string(notification); }

// SetRectXYWH(100, 100, 50, 20) gives a right edge of 150 and a bottom of 120. Both edges count as
// inside, so (150,120) hits and (151,120) misses.
TEST_F(ControlsTest, ButtonBasics) {
  EXPECT_EQ(button_->GetTabIndex(), 5);
  EXPECT_STREQ(button_->GetName(), "CPushButtonLayer");
  // Edges are inside.
  EXPECT_TRUE(button_->HitTest(100, 100));
  EXPECT_TRUE(button_->HitTest(150, 120));
  EXPECT_FALSE(button_->HitTest(151, 120));
  // With this state flag any point hits, even (0,0), which is far outside the rectangle.
  button_->SetState(kButtonStateHitEverywhere);
  EXPECT_TRUE(button_->HitTest(0, 0));
  // The reset command clears every state bit, including the flag set just above.
  button_->OnCommand(kButtonCmdReset, 0, 0);
  EXPECT_EQ(button_->GetState(), 0u);
}

// Each row checks the return value, the new notifications and the parent's active child id.
// Entering makes the button the parent's active child (5). The release clears it back to -1 and
// sends three notifications. A second release with no press in between sends nothing.
TEST_F(ControlsTest, ButtonClickSequence) {
  struct Step {
    int code, x, y, result;
    Log notifications;
    int activeChild;
  } steps[] = {
      {kMouseMove, 110, 110, 0, {N(0x106), N(0x100)}, 5},  // entering a sounding button returns 0
      {kMouseMove, 111, 110, 1, {N(0x100)}, 5},
      {kMouseWheel, 111, 110, 1, {N(0x101)}, 5},
      {kMouseLeftDown, 111, 110, 1, {N(0x102)}, 5},
      {kMouseLeftUp, 111, 110, 1, {N(0x108), N(0x107), N(0x103)}, -1},
      {kMouseLeftUp, 111, 110, 1, {}, -1},  // no press: nothing more
  };
  for (const Step& s : steps) {
    EXPECT_EQ(button_->OnMouse(s.code, 0, s.x, s.y), s.result) << s.code;
    EXPECT_EQ(Take(), s.notifications) << s.code;
    EXPECT_EQ(parent_->GetActiveChildId(), s.activeChild) << s.code;
  }
  // One hover sound from entering and one click sound from the release; moves within the button
  // and the wheel play nothing.
  EXPECT_EQ(fake_.host.sounds, (Log{kHoverSound, kClickSound}));
}

// Moving out while pressed sends only 0x107 and 0x103; 0x108, which follows a release inside, is
// not sent. The release outside then returns 0, and the button's state ends at 0.
TEST_F(ControlsTest, PressMoveOutReleaseGivesNoClick) {
  button_->OnMouse(kMouseMove, 0, 110, 110);
  button_->OnMouse(kMouseLeftDown, 0, 110, 110);
  Take();
  EXPECT_EQ(button_->OnMouse(kMouseMove, 0, 300, 300), 0);
  EXPECT_EQ(Take(), (Log{N(0x107), N(0x103)}));
  EXPECT_EQ(parent_->GetActiveChildId(), -1);
  EXPECT_EQ(button_->OnMouse(kMouseLeftUp, 0, 300, 300), 0);
  EXPECT_EQ(button_->OnMouse(kMouseMove, 0, 301, 300), 0);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(button_->GetState(), 0u);
}

// In the silent state the entering move returns 1, not 0. No sound is played, yet the notification
// sequence matches a sounding button's.
TEST_F(ControlsTest, SilentButtonPlaysNothingAndTakesTheEnteringMove) {
  button_->SetState(kButtonStateSilent);
  EXPECT_EQ(button_->OnMouse(kMouseMove, 0, 110, 110), 1);
  button_->OnMouse(kMouseLeftDown, 0, 110, 110);
  button_->OnMouse(kMouseLeftUp, 0, 110, 110);
  EXPECT_TRUE(fake_.host.sounds.empty());
  EXPECT_EQ(Take(), (Log{N(0x106), N(0x100), N(0x102), N(0x108), N(0x107), N(0x103)}));
}

// The bounding layer always has id 998. An unrelated message returns 0. kMsgTrackLayer carries the
// layer pointer in its second parameter and returns 1.
TEST_F(ControlsTest, BoundingLayerTracksAndForgets) {
  auto* bounding = new CBoundingLayer(Root());
  EXPECT_EQ(bounding->GetId(), 998);
  EXPECT_EQ(bounding->OnMessage(0x101, 0, 0), 0);
  EXPECT_EQ(bounding->OnMessage(kMsgTrackLayer, 0, reinterpret_cast<LayerParam>(button_)), 1);
  EXPECT_EQ(bounding->GetTrackedLayer(), button_);
  button_->MarkForDeletion();
  // Marking only schedules deletion; the tick destroys the button, and the tracked pointer is
  // cleared along with it.
  manager_->TickLayers();
  EXPECT_EQ(bounding->GetTrackedLayer(), nullptr);
}

}  // namespace
}  // namespace velmora::test
