// The main window's procedure, sizes and menu, on the headless window.
#include <gtest/gtest.h>

#include <vector>

#include "app/AppWnd.h"
#include "app/FrameThread.h"
#include "platform/HeadlessWindow.h"

namespace velmora {
namespace {

using namespace platform;

// The picture is the largest centred 16:9 rectangle that fits, and the two bars fill what is left
// on either side. 1280x1024 gives a 1280x720 picture and 304 spare rows, 152 above and 152 below.
// An exact 16:9 monitor gets zero-size bars at its edges.
TEST(AppWndTest, FullScreenPictureAndBarsForMonitorSizes) {
  struct Case {
    int w, h;
    WindowRect picture, bar1, bar2;
  };
  const Case cases[] = {
      {1920, 1200, {0, 60, 1920, 1080}, {0, 0, 1920, 60}, {0, 1140, 1920, 60}},
      {2560, 1080, {320, 0, 1920, 1080}, {0, 0, 320, 1080}, {2240, 0, 320, 1080}},
      {1920, 1080, {0, 0, 1920, 1080}, {0, 0, 1920, 0}, {0, 1080, 1920, 0}},
      {1280, 1024, {0, 152, 1280, 720}, {0, 0, 1280, 152}, {0, 872, 1280, 152}},
      {1024, 768, {0, 96, 1024, 576}, {0, 0, 1024, 96}, {0, 672, 1024, 96}},
      {3440, 1440, {440, 0, 2560, 1440}, {0, 0, 440, 1440}, {3000, 0, 440, 1440}},
  };
  for (const Case& c : cases) {
    FullScreenLayout l = ComputeFullScreenLayout(c.w, c.h);
    EXPECT_EQ(l.picture, c.picture) << c.w << "x" << c.h;
    EXPECT_EQ(l.bar1, c.bar1) << c.w << "x" << c.h;
    EXPECT_EQ(l.bar2, c.bar2) << c.w << "x" << c.h;
  }
}

// Left, right and corner edges keep the width, while top and bottom keep the height; each is first
// raised to a third of 1024x576. Width 100 becomes 341, and 341 × 9 / 16 = 191.8 becomes 191.
// Height 50 becomes 192, and 192 × 16 / 9 = 341.3 becomes 341.
TEST(AppWndTest, AspectSizingFollowsTheDraggedEdgeAndKeepsAThirdOfTheDefault) {
  struct Case {
    int edge, w, h;
    ClientSize expected;
  };
  const Case cases[] = {
      {WMSZ_RIGHT, 1280, 500, {1280, 720}},  {WMSZ_BOTTOMRIGHT, 2048, 10, {2048, 1152}},
      {WMSZ_LEFT, 100, 576, {341, 191}},                                       // at least a third of the default width
      {WMSZ_BOTTOM, 1500, 720, {1280, 720}}, {WMSZ_TOP, 900, 50, {341, 192}},  // at least a third of the default height
      {WMSZ_TOPLEFT, 800, 900, {800, 450}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComputeAspectSizing(c.edge, c.w, c.h), c.expected) << "edge " << c.edge << " " << c.w << "x" << c.h;
  }
  // With a window frame the frame is taken off before the ratio applies.
  EXPECT_EQ(ComputeAspectSizing(WMSZ_RIGHT, 1296, 700, 16, 59), (ClientSize{1280, 720}));
}

// The first top item is a menu of three, two commands around a separator; the other two top items
// are commands themselves.
TEST(AppWndTest, MenuHasThePartsItemsAndCommandIds) {
  Menu menu = MainMenu2();
  ASSERT_EQ(menu.items.size(), 3u);
  EXPECT_EQ(menu.items[0].label, "ファイル(&F)");
  ASSERT_EQ(menu.items[0].items.size(), 3u);
  EXPECT_EQ(menu.items[0].items[0].commandId, 40042u);
  EXPECT_TRUE(menu.items[0].items[1].IsSeparator());
  EXPECT_EQ(menu.items[0].items[2].commandId, 40023u);
  EXPECT_EQ(menu.items[1].commandId, 40038u);
  EXPECT_EQ(menu.items[2].commandId, 40034u);
  EXPECT_EQ(MenuMnemonic(menu.items[2].label), 'V');
  EXPECT_EQ(MenuDisplayText(menu.items[1].label), "SaveDataを開く(S)");
}

// One recorded postLayerMessage call; the defaulted == lets whole lists be compared.
struct Posted {
  intptr_t target;
  int code;
  intptr_t a1, a2;
  bool operator==(const Posted&) const = default;
};

// Replaces the window's services with lambdas that record posts and output rects, count exit
// questions, and answer with exitAnswer and moviePlaying.
struct WndFixture {
  HeadlessWindow window;
  CAppWnd wnd{window};
  std::vector<Posted> posted;
  std::vector<std::pair<int, int>> outputRects;
  int exitAnswer = 0;
  int asked = 0;
  bool moviePlaying = false;

  WndFixture() {
    AppWndServices s;
    s.postLayerMessage = [this](intptr_t t, int c, intptr_t a1, intptr_t a2) {
      posted.push_back({t, c, a1, a2});
      return true;
    };
    s.setOutputRect = [this](int w, int h) { outputRects.emplace_back(w, h); };
    s.askExit = [this] {
      ++asked;
      return exitAnswer;
    };
    s.isMoviePlaying = [this] { return moviePlaying; };
    wnd.SetServices(s);
  }
  // Removes every queued window message and returns them in order.
  std::vector<WindowMessage> Drain() {
    std::vector<WindowMessage> out;
    WindowMessage m;
    while (window.PeekMessage(m, true)) out.push_back(m);
    return out;
  }
};

TEST(AppWndTest, InputMessagesBecomeLayerMessages) {
  WndFixture f;
  // The client area is twice 1024x576, so mouse points are halved: (1024, 576) becomes (512, 288).
  f.window.SetClientArea({0, 0, 2048, 1152});
  f.wnd.WindowProc({WM_KEYDOWN, VK_RETURN, 0x1C0001});
  f.wnd.WindowProc({WM_KEYUP, VK_RETURN, 0xC01C0001});
  f.wnd.WindowProc({WM_CHAR, 'a', 1});
  EXPECT_EQ(f.wnd.WindowProc({WM_MOUSEWHEEL, 0xFF880000, MakeLParam(1024, 576)}), 1);
  EXPECT_EQ(f.wnd.WindowProc({WM_XBUTTONDOWN, 0x10000, MakeLParam(20, 40)}), 1);
  f.wnd.WindowProc({WM_XBUTTONUP, 0x20000, MakeLParam(20, 40)});
  f.wnd.WindowProc({kMsgLayerNotify, 0, 0x5000});
  // Alt+key is the system's, not the game's.
  f.wnd.WindowProc({WM_SYSKEYDOWN, 'X', 0});
  // Keys keep their wParam and lParam as codes 0, 1 and 2 to target 0, the Alt key press adds
  // nothing, and the notify's lParam becomes the target.
  std::vector<Posted> expected = {
      {0, 0, VK_RETURN, 0x1C0001},
      {0, 1, VK_RETURN, static_cast<intptr_t>(0xC01C0001)},
      {0, 2, 'a', 1},
      {0, 0x11, 0xFF880000, MakeLParam(512, 288)},
      {0, 0x18, 0x10000, MakeLParam(10, 20)},
      {0, 0x19, 0x20000, MakeLParam(10, 20)},
      {0x5000, 0x100000, 0, 0},
  };
  EXPECT_EQ(f.posted, expected);
}

TEST(AppWndTest, AltEnterAndMaximizeToggleFullScreenAndTellTheLayers) {
  WndFixture f;
  // Each toggle posts code 3 to target −1, with 1 for full screen and 0 for windowed.
  EXPECT_TRUE(f.wnd.TranslateAccelerator({WM_SYSKEYDOWN, VK_RETURN, MakeKeyLParam(0x1C, false, false, false)}));
  EXPECT_TRUE(f.wnd.IsFullScreen());
  // A held key's repeat does not toggle back.
  EXPECT_FALSE(f.wnd.TranslateAccelerator({WM_SYSKEYDOWN, VK_RETURN, MakeKeyLParam(0x1C, false, true, false)}));
  EXPECT_FALSE(f.wnd.TranslateAccelerator({WM_KEYDOWN, VK_RETURN, 0}));
  EXPECT_TRUE(f.wnd.IsFullScreen());
  // Here the maximise command leaves full screen, and the caption's maximise enters it again.
  f.wnd.WindowProc({WM_SYSCOMMAND, SC_MAXIMIZE, 0});
  EXPECT_FALSE(f.wnd.IsFullScreen());
  f.wnd.WindowProc({WM_SYSCOMMAND, SC_MAXIMIZE_CAPTION, 0});
  EXPECT_TRUE(f.wnd.IsFullScreen());
  std::vector<Posted> expected = {{-1, 3, 1, 0}, {-1, 3, 0, 0}, {-1, 3, 1, 0}};
  EXPECT_EQ(f.posted, expected);
  // The headless monitor is 1024x576: the picture fills it.
  ASSERT_FALSE(f.outputRects.empty());
  EXPECT_EQ(f.outputRects.back(), std::make_pair(1024, 576));
  // The version command leaves full screen first.
  f.wnd.WindowProc({WM_COMMAND, kCmdVersion, 0});
  EXPECT_FALSE(f.wnd.IsFullScreen());
  ASSERT_EQ(f.window.MessageBoxLog().size(), 1u);
  EXPECT_EQ(f.window.MessageBoxLog()[0], "Version情報: Velmora\nRelease 1.01");
}

TEST(AppWndTest, SizingKeepsSixteenByNineAndSetsTheOutputRect) {
  WndFixture f;
  // Dragging the right edge to 1280 wide forces 720 high, and the reset command restores 1024x576;
  // each size reaches setOutputRect in order.
  f.wnd.WindowProc({WM_SIZING, WMSZ_RIGHT, MakeLParam(1280, 600)});
  EXPECT_EQ(f.window.GetClientArea(), (WindowRect{0, 0, 1280, 720}));
  f.wnd.WindowProc({WM_COMMAND, kCmdResetWindowSize, 0});
  EXPECT_EQ(f.window.GetClientArea(), (WindowRect{0, 0, 1024, 576}));
  std::vector<std::pair<int, int>> expected = {{1280, 720}, {1024, 576}};
  EXPECT_EQ(f.outputRects, expected);
}

TEST(AppWndTest, CloseAsksAndOnlyYesDestroysTheWindow) {
  WndFixture f;
  f.moviePlaying = true;
  // While a movie plays, the close stops before askExit is reached.
  f.wnd.WindowProc({WM_CLOSE, 0, 0});
  EXPECT_EQ(f.asked, 0) << "the close button does nothing during a window movie";
  f.moviePlaying = false;
  f.exitAnswer = 1;  // the second button
  // The exit command asks as a close does; answer 1 keeps the window and queues nothing, while
  // answer 0 destroys it and queues WM_QUIT with code 0.
  f.wnd.WindowProc({WM_COMMAND, kCmdExit, 0});
  EXPECT_EQ(f.asked, 1);
  EXPECT_FALSE(f.wnd.IsDestroyed());
  EXPECT_TRUE(f.Drain().empty());
  f.exitAnswer = 0;
  f.wnd.WindowProc({WM_CLOSE, 0, 0});
  EXPECT_TRUE(f.wnd.IsDestroyed());
  auto messages = f.Drain();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, WM_QUIT);
  EXPECT_EQ(messages[0].wParam, 0u);
}

TEST(AppWndTest, WindowThreadMessagesOfTheFrameThread) {
  WndFixture f;
  f.wnd.WindowProc({kMsgShowMenuStrip, 1, 0});
  EXPECT_TRUE(f.window.IsMenuStripShown());
  f.wnd.WindowProc({kMsgShowMenuStrip, 0, 0});
  EXPECT_FALSE(f.window.IsMenuStripShown());
  EXPECT_EQ(f.wnd.WindowProc({kMsgNothing, 0, 0}), 1);
  int resets = 0;
  // Set through Services() after construction, and the count shows the window calls this very
  // function.
  f.wnd.Services().resetDevice = [&] { ++resets; };
  f.wnd.WindowProc({kMsgResetDevice, 0, 0});
  EXPECT_EQ(resets, 1);
  // Ending the modal loop and the first destroy each queue a WM_QUIT; the second destroy adds
  // none.
  f.wnd.WindowProc({kMsgEndModalLoop, 0, 0});
  f.wnd.WindowProc({kMsgDestroyWindow, 0, 0});
  f.wnd.WindowProc({kMsgDestroyWindow, 0, 0});  // once only
  auto messages = f.Drain();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].message, WM_QUIT);
  EXPECT_EQ(messages[1].message, WM_QUIT);
}

TEST(AppWndTest, MessageLoopReturnsTheQuitCodeAndTranslatesTheAccelerator) {
  WndFixture f;
  // The accelerator takes Alt+Enter, toggling full screen and posting the first record, and 'A' is
  // posted second. The loop returns the quit code 5 and leaves 'B' queued.
  f.window.PostMessage(WM_SYSKEYDOWN, VK_RETURN, MakeKeyLParam(0x1C, false, false, false));
  f.window.PostMessage(WM_KEYDOWN, 'A', 0);
  f.window.PostQuitMessage(5);
  f.window.PostMessage(WM_KEYDOWN, 'B', 0);
  EXPECT_EQ(RunMessageLoop(f.wnd), 5);
  EXPECT_TRUE(f.wnd.IsFullScreen());
  ASSERT_EQ(f.posted.size(), 2u);
  EXPECT_EQ(f.posted[1], (Posted{0, 0, 'A', 0}));
  EXPECT_EQ(f.Drain().size(), 1u) << "messages after the quit message stay queued";
}

}  // namespace
}  // namespace velmora
