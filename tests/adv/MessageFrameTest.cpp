// The message frame: its children from the layout, the frame messages with
// the window-buttons option on and off, hover highlights, the commands its
// buttons send and the background's opacity.
// Fixture layout: sprites 1 and 3-32, row 2 without a picture, hit areas
// 33-42.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "adv/InfoLayer.h"
#include "adv/MessageFrame.h"
#include "base/AppContext.h"
#include "layer/LayerTestSupport.h"
#include "layer/PushButtonLayer.h"
#include "layer/SpriteLayer.h"

namespace velmora::test {
namespace {

using Frame = Velmora_CMessageFrame;

// Ids of the visible pictures among 3-32.
std::vector<int> VisiblePictures(const Frame& frame) {
  std::vector<int> out;
  for (int id = 3; id <= 32; ++id) {
    const CFrameLayer* child = frame.FindChild(id);
    if (child && child->IsVisible()) out.push_back(id);
  }
  return out;
}

// Ids of the enabled buttons.
std::vector<int> EnabledButtons(const Frame& frame) {
  std::vector<int> out;
  for (int id = Frame::kFirstButton; id <= Frame::kLastButton; ++id) {
    const CFrameLayer* child = frame.FindChild(id);
    if (child && child->IsEnabled()) out.push_back(id);
  }
  return out;
}

std::vector<int> Range(int first, int last) {
  std::vector<int> out;
  for (int id = first; id <= last; ++id) out.push_back(id);
  return out;
}

// `base` with `remove` taken out and `add` put in, sorted.
std::vector<int> Changed(std::vector<int> base, const std::vector<int>& remove, const std::vector<int>& add) {
  // Example: Changed(Range(3, 12), {10}, {20}) gives 3-9, 11, 12, 20.
  std::erase_if(base, [&](int id) { return std::find(remove.begin(), remove.end(), id) != remove.end(); });
  base.insert(base.end(), add.begin(), add.end());
  std::sort(base.begin(), base.end());
  return base;
}

class MessageFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(game_.ok());
    SetSaveRoot(saves_.path());
    parent_ = std::make_unique<RecordingLayer>(nullptr, 0, &log_, "story");
    info_ = std::make_unique<CInfoLayer>(nullptr);
  }
  void TearDown() override {
    parent_.reset();
    // parent_ and anything still under it go first, while info_, which the frames were given,
    // still exists.
    info_.reset();
    SetSaveRoot("");
  }

  // A frame under the recording parent; `option` is the window-buttons
  // option, -1 for no settings layer.
  Frame* MakeFrame(int option) {
    CInfoLayer* info = nullptr;
    if (option >= 0) {
      // The option is written before the frame is built, so the frame reads it from its first
      // message on.
      info_->Settings().windowButtons = static_cast<uint8_t>(option);
      info = info_.get();
    }
    auto* frame = new Frame(parent_.get(), info);
    frame->SetVisible(true);
    return frame;
  }

  ScopedGameFolder game_;
  ScopedSoftGraphics graphics_;
  TempDir saves_;
  std::vector<std::string> log_;
  std::unique_ptr<RecordingLayer> parent_;
  std::unique_ptr<CInfoLayer> info_;
};

TEST_F(MessageFrameTest, LayoutGivesBackgroundPicturesAndButtons) {
  Frame* frame = MakeFrame(-1);
  EXPECT_STREQ(frame->GetName(), "Velmora MessageFrame");
  EXPECT_EQ(frame->GetId(), 3);
  for (int id : Changed(Range(1, 32), {2}, {})) {
    EXPECT_NE(dynamic_cast<CSpriteLayer*>(frame->FindChild(id)), nullptr) << id;
  }
  for (int id = 33; id <= 42; ++id) {
    EXPECT_NE(dynamic_cast<CPushButtonLayer*>(frame->FindChild(id)), nullptr) << id;
  }
  EXPECT_EQ(frame->FindChild(2), nullptr);  // the unused row makes no hit area
  // 41 children: 31 sprites (1 and 3-32) plus 10 buttons (33-42).
  EXPECT_EQ(frame->GetChildCount(), 41);
  EXPECT_TRUE(frame->FindChild(1)->IsVisible());
  // Only 3-12 show at first. For a button b, picture b-30 is its normal face, b-20 its disabled
  // face and b-10 its highlight (e.g. 37: 7, 17, 27).
  EXPECT_EQ(VisiblePictures(*frame), Range(3, 12));
  EXPECT_EQ(EnabledButtons(*frame), Range(33, 42));
  EXPECT_EQ(frame->GetOpacity(), 255);
  EXPECT_EQ(frame->FindChild(1)->GetOpacity(), Frame::kDefaultWindowOpacity);
}

TEST_F(MessageFrameTest, FrameMessagesShowPicturesAndEnableButtons) {
  struct Case {
    const char* what;
    int option;  // window-buttons option; -1: no settings layer
    std::vector<std::pair<int, int>> messages;
    bool frameEnabled;
    std::vector<int> pictures;
    std::vector<int> buttons;
    int hovered = 0;  // button the pointer is over before the messages
  };
  const std::vector<int> normal = Range(3, 12);
  const std::vector<int> all = Range(33, 42);
  // 0x20 disables the frame. 0x21 enables it again only when the option is 1 and a settings layer
  // exists. 0x24 with 0 swaps picture 10 for 20 and disables button 40. Turning save, load or the
  // quick ones off does the same for their own button.
  const Case cases[] = {
      {"disable", 1, {{0x20, 0}}, false, normal, all},
      {"enable with the option", 1, {{0x20, 0}, {0x21, 0}}, true, normal, all},
      {"enable without the option", 0, {{0x20, 0}, {0x21, 0}}, false, normal, all},
      {"enable without settings", -1, {{0x20, 0}, {0x21, 0}}, false, normal, all},
      {"no voice", 1, {{0x24, 0}}, true, Changed(normal, {10}, {20}), Changed(all, {40}, {})},
      {"voice again", 1, {{0x24, 0}, {0x24, 1}}, true, normal, all},
      {"voice hides its highlight", 1, {{0x24, 1}}, true, normal, all, 40},
      {"auto on with the option", 1, {{ADVMSG_FRAME_AUTO, 1}}, true, Changed(normal, {}, {28}), all},
      {"auto off with the option", 1, {{ADVMSG_FRAME_AUTO, 1}, {ADVMSG_FRAME_AUTO, 0}}, true, normal, all},
      {"auto on without the option", 0, {{ADVMSG_FRAME_AUTO, 1}}, true, normal, all},
      {"skip on with the option", 1, {{ADVMSG_FRAME_SKIP, 1}}, true, Changed(normal, {}, {27}), all},
      {"skip on without settings", -1, {{ADVMSG_FRAME_SKIP, 1}}, true, normal, all},
      {"save off", 1, {{ADVMSG_FRAME_SAVE, 0}}, true, Changed(normal, {5}, {15}), Changed(all, {35}, {})},
      {"load off", 0, {{ADVMSG_FRAME_LOAD, 0}}, true, Changed(normal, {6}, {16}), Changed(all, {36}, {})},
      {"quick save off", 1, {{ADVMSG_FRAME_QSAVE, 0}}, true, Changed(normal, {3}, {13}), Changed(all, {33}, {})},
      {"quick load off", 1, {{ADVMSG_FRAME_QLOAD, 0}}, true, Changed(normal, {4}, {14}), Changed(all, {34}, {})},
      {"quick load back on", 1, {{ADVMSG_FRAME_QLOAD, 0}, {ADVMSG_FRAME_QLOAD, 1}}, true, normal, all},
      {"all four off",
       -1,
       {{ADVMSG_FRAME_SAVE, 0}, {ADVMSG_FRAME_LOAD, 0}, {ADVMSG_FRAME_QSAVE, 0}, {ADVMSG_FRAME_QLOAD, 0}},
       true,
       Changed(normal, {3, 4, 5, 6}, {13, 14, 15, 16}),
       Changed(all, {33, 34, 35, 36}, {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Frame* frame = MakeFrame(c.option);
    // The hover comes before the messages, so the "voice hides its highlight" case checks that
    // 0x24 with 1 removes highlight 30.
    if (c.hovered) frame->SendCommand(c.hovered, kButtonEntered, 0);
    for (auto [code, a1] : c.messages) frame->SendMessage(code, a1, 0);
    EXPECT_EQ(frame->IsEnabled(), c.frameEnabled);
    EXPECT_EQ(VisiblePictures(*frame), c.pictures);
    EXPECT_EQ(EnabledButtons(*frame), c.buttons);
    // The messages change which pictures show, never their opacity.
    for (int id = 3; id <= 22; ++id) EXPECT_EQ(frame->FindChild(id)->GetOpacity(), 255) << id;
    delete frame;  // leaves the parent's child list
  }
}

TEST_F(MessageFrameTest, HoverShowsTheHighlightAndIndicatorsKeepTheirs) {
  struct Case {
    int option;
    int button;
    std::vector<std::pair<int, int>> messages;  // sent before the pointer enters
    bool afterLeaving;                          // highlight still shown once the pointer left
  };
  // Skip keeps button 37's highlight 27, and auto keeps button 38's highlight 28, but only with
  // the option on. In each other case, leaving hides the highlight.
  const Case cases[] = {
      {1, 33, {}, false},
      {1, 39, {}, false},
      {1, 42, {}, false},
      {1, 37, {}, false},
      {1, 37, {{ADVMSG_FRAME_SKIP, 1}}, true},
      {1, 37, {{ADVMSG_FRAME_AUTO, 1}}, false},
      {1, 38, {{ADVMSG_FRAME_AUTO, 1}}, true},
      {1, 38, {{ADVMSG_FRAME_AUTO, 1}, {ADVMSG_FRAME_AUTO, 0}}, false},
      {0, 38, {{ADVMSG_FRAME_AUTO, 1}}, false},
      {0, 37, {{ADVMSG_FRAME_SKIP, 1}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - cases));
    Frame* frame = MakeFrame(c.option);
    for (auto [code, a1] : c.messages) frame->SendMessage(code, a1, 0);
    const int highlight = c.button - 10;
    frame->SendCommand(c.button, kButtonEntered, 0);
    EXPECT_TRUE(frame->FindChild(highlight)->IsVisible());
    std::vector<int> others = VisiblePictures(*frame);
    // Drops highlights (23 and up) and checks that the normal faces stay as they were.
    std::erase_if(others, [](int id) { return id >= 23; });
    EXPECT_EQ(others, Range(3, 12));
    frame->SendCommand(c.button, kButtonLeft, 0);
    EXPECT_EQ(frame->FindChild(highlight)->IsVisible(), c.afterLeaving);
    delete frame;  // leaves the parent's child list
  }
}

TEST_F(MessageFrameTest, ClicksSendTheButtonsCommandsToTheStoryScreen) {
  // Each click sends one command to the parent. Buttons 37 and 38 carry -1.
  const std::pair<int, std::string> cases[] = {
      {33, "story cmd 8194 0"},  {34, "story cmd 8195 0"},  {35, "story cmd 4098 0"}, {36, "story cmd 4099 0"},
      {37, "story cmd 4100 -1"}, {38, "story cmd 4101 -1"}, {39, "story cmd 4103 0"}, {40, "story cmd 4102 0"},
      {41, "story cmd 4097 0"},  {42, "story cmd 4351 0"},
  };
  Frame* frame = MakeFrame(1);
  for (const auto& [button, sent] : cases) {
    log_.clear();
    frame->SendCommand(button, kButtonClicked, 0);
    EXPECT_EQ(log_, std::vector<std::string>{sent}) << button;
  }
  log_.clear();
  frame->SendCommand(2, kButtonClicked, 0);  // the unused row
  frame->SendCommand(37, kButtonPressed, 0);
  // Neither the row without a hit area nor a press sends anything.
  EXPECT_TRUE(log_.empty());
}

TEST_F(MessageFrameTest, AClickThroughTheHitAreaReachesTheStoryScreen) {
  Frame* frame = MakeFrame(1);
  parent_->SetRectXYWH(0, 0, 960, 540);
  frame->SetRectXYWH(0, 0, 960, 540);
  parent_->UpdateAbsRect();
  // x = 100 + 160 + 5 = 265, y = 505, a point inside button 37.
  const int x = 100 + 40 * 4 + 5, y = 505;  // inside button 37
  frame->DispatchMouse(kMouseMove, 0, x, y);
  EXPECT_TRUE(frame->FindChild(27)->IsVisible());
  log_.clear();
  frame->DispatchMouse(kMouseLeftDown, 0, x, y);
  frame->DispatchMouse(kMouseLeftUp, 0, x, y);
  EXPECT_EQ(log_, std::vector<std::string>{"story cmd 4100 -1"});
  // After the click, highlight 27 is hidden again.
  EXPECT_FALSE(frame->FindChild(27)->IsVisible());
}

TEST_F(MessageFrameTest, BackgroundShowsTheWindowOpacityScaledByTheFrames) {
  struct Case {
    int settings;      // window opacity in the settings; -1: no settings layer
    int message;       // 0x22's a1, -1: none
    int frameOpacity;  // SetOpacity's argument
    int expectedFrame;
    int expectedBackground;
  };
  // The background is window opacity times frame opacity over 255: 200 at 128 gives 100, and 255
  // at 51 gives 51. Without settings the window opacity is 128. 300 is clamped to 255. A 0x22
  // value replaces the settings value (200 with 100 gives 100).
  const Case cases[] = {
      {-1, -1, 255, 255, 128},  {-1, -1, 0, 0, 0},      {-1, -1, 300, 255, 128}, {200, -1, 255, 255, 200},
      {200, -1, 128, 128, 100}, {255, -1, 51, 51, 51},  {0, -1, 255, 255, 0},    {200, 100, 255, 255, 100},
      {-1, 255, 128, 128, 128}, {-1, 10, 255, 255, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - cases));
    if (c.settings >= 0) info_->Settings().windowOpacity = c.settings;
    Frame* frame = MakeFrame(c.settings >= 0 ? 1 : -1);
    if (c.message >= 0) frame->SendMessage(ADVMSG_FRAME_OPACITY, c.message, 0);
    frame->SetOpacity(c.frameOpacity);
    EXPECT_EQ(frame->GetOpacity(), c.expectedFrame);
    EXPECT_EQ(frame->FindChild(1)->GetOpacity(), c.expectedBackground);
    delete frame;  // leaves the parent's child list
  }
}

TEST_F(MessageFrameTest, ButtonMessagesRestoreTheOpacityOnlyWhileTheWindowShows) {
  struct Case {
    bool shown;
    int expectedFrame;
    int expectedBackground;
  };
  // The save message reads the settings' 200 again either way. A shown frame returns to 255
  // (background 200). A hidden one keeps 64, so the background is 200 * 64 / 255, about 50.
  const Case cases[] = {{true, 255, 200}, {false, 64, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown ? "shown" : "hidden");
    info_->Settings().windowOpacity = 200;
    Frame* frame = MakeFrame(1);
    frame->SendMessage(ADVMSG_FRAME_OPACITY, 40, 0);
    frame->SetOpacity(64);
    frame->SetVisible(c.shown);
    frame->SendMessage(ADVMSG_FRAME_SAVE, 1, 0);  // reads the settings' window opacity again
    EXPECT_EQ(frame->GetOpacity(), c.expectedFrame);
    EXPECT_EQ(frame->FindChild(1)->GetOpacity(), c.expectedBackground);
    delete frame;  // leaves the parent's child list
  }
}

TEST(MessageFrameWithoutDataTest, NoTableGivesAnEmptyFrameThatStillTakesMessages) {
  TempDir empty;  // a game folder without Screen.pak
  char* previous = getcwd(nullptr, 0);
  ASSERT_NE(previous, nullptr);
  ASSERT_EQ(chdir(empty.path().c_str()), 0);
  {
    ScopedSoftGraphics graphics;
    Velmora_CMessageFrame frame(nullptr, nullptr);
    // With no layout the frame has no children, yet it takes every message and command without
    // failing.
    EXPECT_EQ(frame.GetChildCount(), 0);
    for (int code : {0x20, 0x21, 0x22, 0x24, ADVMSG_FRAME_AUTO, ADVMSG_FRAME_SKIP, ADVMSG_FRAME_SAVE, ADVMSG_FRAME_LOAD,
                     ADVMSG_FRAME_QSAVE, ADVMSG_FRAME_QLOAD}) {
      frame.SendMessage(code, 1, 0);
    }
    frame.SendCommand(37, kButtonEntered, 0);
    frame.SendCommand(37, kButtonClicked, 0);
    // SetOpacity returns the opacity it set.
    EXPECT_EQ(frame.SetOpacity(100), 100);
  }
  EXPECT_EQ(chdir(previous), 0);
  free(previous);
}

}  // namespace
}  // namespace velmora::test
