// Key tests, the fast-forward input and cursor placement.
#include <gtest/gtest.h>

#include "base/AppContext.h"
#include "input/Input.h"
#include "platform/HeadlessWindow.h"

namespace velmora {
namespace {

using namespace platform;

// Every test points the global window at a headless window whose key, button, focus, client area
// and cursor are set by hand. TearDown also clears layerManager, because one test stores the
// address of a manager on its own stack there.
struct InputFixture : ::testing::Test {
  HeadlessWindow window;
  void SetUp() override { AppContext().window = &window; }
  void TearDown() override {
    AppContext().window = nullptr;
    AppContext().layerManager = nullptr;
  }
  void Key(int vk, bool down) {
    // KeyDown and KeyUp events both go through the window, so later reads see the state the window
    // keeps.
    window.Apply({0, down ? HeadlessInputEvent::Kind::KeyDown : HeadlessInputEvent::Kind::KeyUp, vk, 0});
  }
  void Button(int vk, bool down) {
    window.Apply({0, down ? HeadlessInputEvent::Kind::ButtonDown : HeadlessInputEvent::Kind::ButtonUp, vk, 0});
  }
};

// A key reads as held only while it is down and the window is in the foreground; leaving the
// foreground hides the state without clearing it.
TEST_F(InputFixture, KeysReadAsHeldOnlyWhileTheWindowHasTheFocus) {
  EXPECT_FALSE(IsKeyDown(VK_SPACE));
  Key(VK_SPACE, true);
  Button(VK_RBUTTON, true);
  EXPECT_TRUE(IsKeyDown(VK_SPACE));
  EXPECT_TRUE(IsKeyDown(VK_RBUTTON));
  window.SetForeground(false);
  EXPECT_FALSE(IsKeyDown(VK_SPACE));
  EXPECT_FALSE(IsKeyDown(VK_RBUTTON));
  window.SetForeground(true);
  Key(VK_SPACE, false);
  EXPECT_FALSE(IsKeyDown(VK_SPACE));
  // With no window set, every key reads as up, even a button that is still held.
  AppContext().window = nullptr;
  EXPECT_FALSE(IsKeyDown(VK_RBUTTON));
}

// Control or the middle button counts as fast-forward. An open message box in the layer manager
// suppresses it, and so does a window in the background.
TEST_F(InputFixture, FastForwardIsControlOrTheMiddleButtonOutsideMessageBoxes) {
  EXPECT_FALSE(IsFastForwardHeld());
  Key(VK_CONTROL, true);
  EXPECT_TRUE(IsFastForwardHeld());
  CLayerManager manager;
  AppContext().layerManager = &manager;
  ASSERT_TRUE(manager.TryOpenMsgbox());
  EXPECT_FALSE(IsFastForwardHeld());
  manager.CloseMsgbox();
  EXPECT_TRUE(IsFastForwardHeld());
  Key(VK_CONTROL, false);
  Button(VK_MBUTTON, true);
  EXPECT_TRUE(IsFastForwardHeld());
  window.SetForeground(false);
  EXPECT_FALSE(IsFastForwardHeld());
}

// Logical coordinates on a 1024x576 screen are scaled to the client area with truncation. For
// example, 1023*1000/1024 is 999.02, so x is 999, and 575*563/576 is 562.02, so y is 562.
TEST_F(InputFixture, LogicalCursorPlacementScalesToTheClientArea) {
  struct Case {
    int clientW, clientH, x, y, expectX, expectY;
  };
  const Case cases[] = {
      {1024, 576, 1024, 576, 1024, 576},  // the bottom-right corner of the client area
      {2048, 1152, 512, 288, 1024, 576},
      {1280, 720, 100, 100, 125, 125},
      {1000, 563, 1023, 575, 999, 562},  // integer division
  };
  for (const Case& c : cases) {
    window.SetClientArea({0, 0, c.clientW, c.clientH});
    SetLogicalCursorPos(c.x, c.y);
    int x = -1, y = -1;
    ASSERT_TRUE(window.GetCursorPos(x, y));
    EXPECT_EQ(x, c.expectX) << c.clientW << "x" << c.clientH;
    EXPECT_EQ(y, c.expectY) << c.clientW << "x" << c.clientH;
  }
}

TEST_F(InputFixture, PollingMapsTheCursorAndTurnsButtonChangesIntoFlags) {
  struct Case {
    int clientW, clientH, cx, cy, lx, ly;
  };
  const Case cases[] = {
      {1024, 576, 0, 0, 0, 0},         {2048, 1152, 2047, 1151, 1023, 575},
      {1280, 720, 640, 360, 512, 288}, {1280, 720, -30, -5, 0, 0},  // left of and above the client area count as 0
      {800, 450, 801, 10, 1025, 12},
  };
  for (const Case& c : cases) {
    window.SetClientArea({0, 0, c.clientW, c.clientH});
    window.SetCursorPos(c.cx, c.cy);
    CursorState s;
    // A value no real poll produces, so the first poll always counts as a move; the second poll at
    // the same spot does not.
    s.x = -1;
    ASSERT_TRUE(PollCursor(window, s));
    EXPECT_EQ(s.x, c.lx) << c.cx << "," << c.cy;
    EXPECT_EQ(s.y, c.ly) << c.cx << "," << c.cy;
    EXPECT_TRUE(s.moved);
    ASSERT_TRUE(PollCursor(window, s));
    EXPECT_FALSE(s.moved);
  }

  window.SetClientArea({0, 0, 1024, 576});
  window.SetCursorPos(10, 10);
  CursorState s;
  // Pressed and released are edge flags, set only on the poll that sees the change; held follows
  // the button's current state.
  Button(VK_LBUTTON, true);
  PollCursor(window, s);
  EXPECT_TRUE(s.held[0] && s.pressed[0] && !s.released[0]);
  Button(VK_LBUTTON, false);
  PollCursor(window, s);
  EXPECT_TRUE(!s.held[0] && s.released[0]);
  // Outside the client area buttons are not read.
  window.SetCursorPos(2000, 10);
  Button(VK_RBUTTON, true);
  PollCursor(window, s);
  EXPECT_FALSE(s.held[1]);
  // An empty client area fails the poll.
  window.SetClientArea({0, 0, 0, 576});
  EXPECT_FALSE(PollCursor(window, s));
}

}  // namespace
}  // namespace velmora
