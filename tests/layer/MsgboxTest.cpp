/*
 * Tests message boxes built from designs in Screen.pak: the box's children and centred placement,
 * answers by mouse and by keyboard, the hover highlight, dragging limited to the 1024x576 screen,
 * the cases that return -1, and the single-box claim under concurrent openers. ShowMessageBox runs
 * its modal loop through the FakeHost that the fixture installs, so the loop runs on the test
 * thread and each call of `modalBody` stands for one nested-loop iteration. Step replays such an
 * iteration in the frame thread's order, and the script inside `modalBody` decides when the box
 * gets its answer.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "layer/LayerIds.h"
#include "layer/LayerTestSupport.h"
#include "layer/MsgboxLayer.h"
#include "layer/PushButtonLayer.h"
#include "platform/KeyCodes.h"

namespace velmora::test {
namespace {

class MsgboxTest : public LayerTest {
 protected:
  // One nested-loop iteration as the frame thread runs it: messages, one
  // mouse event, phases.
  void Step(int code, int x, int y) {
    manager_->DeliverMessages();
    // A code of 0 skips the mouse, so a step can deliver queued key messages and run phases
    // without moving the hover.
    if (code) manager_->RouteMouse(code, 0, x, y);
    manager_->TickLayers();
  }

  // The working folder moves into the folder that holds Screen.pak, so design paths of the form
  // ".\\Screen.pak|..." resolve; `fake_` supplies the modal loop, the cursor record and the system
  // messages that these tests check.
  ScopedGameFolder game_;
  ScopedFakeHost fake_;
};

// "ゲームを終了しますか？" in Shift-JIS.
const char kQuestion[] = "\x83\x51\x81\x5b\x83\x80\x82\xf0\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81\x48";

TEST_F(MsgboxTest, DesignBuildsACentredBox) {
  ASSERT_TRUE(game_.ok());
  CMsgboxLayer box(Root(), "mbyesno", kQuestion);
  ASSERT_TRUE(box.IsDesignLoaded());
  EXPECT_EQ(box.GetId(), 997);
  EXPECT_STREQ(box.GetName(), "CMsgboxLayer");
  EXPECT_FALSE(box.IsVisible());
  // The box is 400x160, centred on the 1024x576 screen: (1024 - 400) / 2 = 312 and (576 - 160) / 2
  // = 208.
  EXPECT_EQ(box.GetBoxRect(), (LayerRect{312, 208, 712, 368}));
  EXPECT_EQ(box.GetChildCount(), 8);
  EXPECT_STREQ(box.FindChild(2)->GetName(), kQuestion);
  // Child 4 is the highlight of the first button and stays hidden until that button is hovered.
  EXPECT_FALSE(box.FindChild(4)->IsVisible());
  EXPECT_TRUE(box.FindChild(6)->IsVisible());
  EXPECT_NE(dynamic_cast<CPushButtonLayer*>(box.FindChild(8)), nullptr);
  LayerRect r;
  box.FindChild(8)->GetAbsRect(r);
  // Button 8 sits at offset (220, 110) inside the box (532 - 312, 318 - 208) and is 120x32; its
  // centre is (592, 334).
  EXPECT_EQ(r, (LayerRect{532, 318, 652, 350}));
}

TEST_F(MsgboxTest, ClickOnTheSecondButtonReturnsOne) {
  ASSERT_TRUE(game_.ok());
  std::vector<std::string> log;
  new RecordingLayer(Root(), 50, &log, "W");
  fake_.host.modalBody = [&](int i) {
    if (i == 0) {
      EXPECT_TRUE(manager_->IsMsgboxOpen());
      EXPECT_EQ(manager_->GetModalLayer(), Root()->FindChild(997));
      // The box is added as the root's last child, so it is drawn over everything else.
      EXPECT_EQ(Root()->GetChildAt(Root()->GetChildCount() - 1), Root()->FindChild(997)) << "box on top";
    }
    // (592, 331) lies inside button 8 (532..652, 318..350). The two moves hover it first, and the
    // left-down on the third iteration answers the box with 1; later iterations do nothing.
    const int script[][3] = {{kMouseMove, 590, 330}, {kMouseMove, 592, 331}, {kMouseLeftDown, 592, 331}};
    if (i < 3) Step(script[i][0], script[i][1], script[i][2]);
  };
  EXPECT_EQ(ShowMessageBox(nullptr, "mbyesno", kQuestion), 1);
  EXPECT_FALSE(manager_->IsMsgboxOpen());
  EXPECT_EQ(Root()->FindChild(997), nullptr);
  EXPECT_EQ(manager_->GetModalLayer(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"W bc 4 0"}));  // the opening broadcast arrived in the loop
  // Every pause of the frame thread that the box makes is matched by a resume.
  EXPECT_EQ(fake_.host.pauses, fake_.host.resumes);
}

TEST_F(MsgboxTest, KeyboardOnTheFirstButtonReturnsZero) {
  ASSERT_TRUE(game_.ok());
  fake_.host.modalBody = [&](int i) {
    // (100, 100) is outside the box, so no button is active when Down arrives.
    if (i == 0) Step(kMouseMove, 100, 100);  // nothing hovered yet
    if (i == 1) {
      // Down moves the cursor onto the first button (the host would turn
      // that into a mouse move).
      manager_->QueueMessage(nullptr, kInputKeyDown, platform::VK_DOWN, 0);
      Step(0, 0, 0);
      // The FakeHost only records the cursor, so the test replays the mouse move itself; 432,334
      // lies on the same row as the second button's centre (592, 334).
      ASSERT_EQ(fake_.host.cursor, (std::vector<std::string>{"432,334"}));
      Step(kMouseMove, 432, 334);
      CFrameLayer* box = Root()->FindChild(997);
      EXPECT_EQ(box->GetActiveChildId(), 5);
      EXPECT_TRUE(box->FindChild(4)->IsVisible()) << "highlight shown on hover";
    }
    if (i == 2) {
      manager_->QueueMessage(nullptr, kInputKeyDown, platform::VK_RETURN, 0);
      Step(0, 0, 0);
    }
  };
  // Return on the active first button (child 5) answers 0.
  EXPECT_EQ(ShowMessageBox(Root(), "mbyesno", "?"), 0);
}

TEST_F(MsgboxTest, HighlightFollowsTheHover) {
  ASSERT_TRUE(game_.ok());
  // Made directly rather than through ShowMessageBox, so no modal loop runs and mouse moves go
  // straight to the box.
  auto* box = new CMsgboxLayer(Root(), "mbyesno", nullptr);
  box->SetVisible(true);
  CFrameLayer* yesOn = box->FindChild(4);
  CFrameLayer* noOn = box->FindChild(7);
  struct Case {
    int x, y;
    bool yes, no;
  } cases[] = {{400, 330, true, false}, {600, 330, false, true}, {500, 250, false, false}};
  for (const Case& c : cases) {
    box->DispatchMouse(kMouseMove, 0, c.x, c.y);
    EXPECT_EQ(yesOn->IsVisible(), c.yes) << c.x;
    EXPECT_EQ(noOn->IsVisible(), c.no) << c.x;
  }
  EXPECT_NE(box->FindChild(2), nullptr);  // without a text row 2 is a picture
  EXPECT_EQ(box->FindChild(2)->GetName(), std::string("CSpriteLayer"));
}

TEST_F(MsgboxTest, DraggingKeepsTheBoxOnScreen) {
  ASSERT_TRUE(game_.ok());
  auto* box = new CMsgboxLayer(Root(), "mbyes", nullptr);
  box->SetVisible(true);
  struct Case {
    int fromX, fromY, toX, toY;
    LayerRect after;
  } cases[] = {
      {320, 220, 0, 0, {0, 0, 400, 160}},           // pinned to the top-left
      {10, 10, 2000, 2000, {624, 416, 1024, 576}},  // and to the bottom-right
      {700, 500, 650, 480, {574, 396, 974, 556}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(manager_->RouteMouse(kMouseLeftDown, 0, c.fromX, c.fromY), 1);
    EXPECT_EQ(manager_->GetCaptureLayer(), box);
    manager_->RouteMouse(kMouseMove, 0, c.toX, c.toY);
    EXPECT_EQ(manager_->RouteMouse(kMouseLeftUp, 0, c.toX, c.toY), 1);
    EXPECT_EQ(manager_->GetCaptureLayer(), nullptr);
    EXPECT_EQ(box->GetBoxRect(), c.after);
  }
  // After the last drag the box spans 574..974 by 396..556, so (10, 10) misses it: nothing is
  // captured and 0 is returned.
  EXPECT_EQ(manager_->RouteMouse(kMouseLeftDown, 0, 10, 10), 0);  // outside the box
}

TEST_F(MsgboxTest, SecondBoxAndMissingDesignReturnMinusOne) {
  ASSERT_TRUE(game_.ok());
  EXPECT_EQ(ShowMessageBox(nullptr, "nosuchdesign", "x"), -1);
  EXPECT_EQ(ShowMessageBox(nullptr, "mbnobutton", "x"), -1);  // nothing could answer it
  ASSERT_EQ(fake_.host.messages.size(), 2u);
  // Both failures report through the host's system message; the first begins with the layer's
  // error prefix.
  EXPECT_EQ(fake_.host.messages[0].substr(0, 22), "CMsgboxLayer : Error: ");
  EXPECT_EQ(Root()->FindChild(997), nullptr);
  EXPECT_FALSE(fake_.host.inModal);

  int inner = 0;
  fake_.host.modalBody = [&](int) {
    inner = ShowMessageBox(nullptr, "mbyes", "again");
    // The inner box is refused with -1 because the outer one is open; EndModalLoop then ends the
    // outer loop after this iteration, with no button pressed.
    EndModalLoop();
  };
  EXPECT_EQ(ShowMessageBox(nullptr, "mbyes", "first"), -1);  // ended without a button
  EXPECT_EQ(inner, -1);
  EXPECT_FALSE(manager_->IsMsgboxOpen());
}

// Openers on several threads at once: exactly one gets the box each time.
TEST_F(MsgboxTest, OnlyOneOfManyOpenersWins) {
  for (int round = 0; round < 200; ++round) {
    std::atomic<bool> go{false};
    std::atomic<int> winners{0};
    std::vector<std::thread> openers;
    for (int t = 0; t < 4; ++t) {
      openers.emplace_back([&] {
        while (!go.load()) std::this_thread::yield();
        if (manager_->TryOpenMsgbox()) winners.fetch_add(1);
      });
    }
    go = true;
    for (auto& opener : openers) opener.join();
    ASSERT_EQ(winners.load(), 1) << "round " << round;
    ASSERT_TRUE(manager_->IsMsgboxOpen());
    manager_->CloseMsgbox();
  }
  // A box claimed elsewhere turns a new one away and stays claimed.
  ASSERT_TRUE(game_.ok());
  // The claim is made without any layer, so ShowMessageBox is refused, builds no layer 997 and
  // leaves the claim in place.
  ASSERT_TRUE(manager_->TryOpenMsgbox());
  EXPECT_EQ(ShowMessageBox(nullptr, "mbyes", "second"), -1);
  EXPECT_TRUE(manager_->IsMsgboxOpen());
  EXPECT_EQ(Root()->FindChild(997), nullptr);
  manager_->CloseMsgbox();
}

}  // namespace
}  // namespace velmora::test
