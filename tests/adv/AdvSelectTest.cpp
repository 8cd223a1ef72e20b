// The story choices: the column of buttons, their hover colours, the show
// and hide fades with the story screen's run messages, keyboard clicks, the
// save block, and two small pictures on the reference device.
// Fixture: btn_01.png / btn_02.png are 200 x 40.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "adv/AdvSelect.h"
#include "adv/AdvSelectMan.h"
#include "layer/LayerTestSupport.h"
#include "layer/PushButtonLayer.h"
#include "layer/SpriteLayer.h"
#include "layer/StringLayer.h"
#include "platform/KeyCodes.h"
#include "scenario/AdvMessage.h"
#include "support/Golden.h"

namespace velmora::test {
namespace {

// The story screen as the choices see it: it writes down the run messages
// and the chosen targets.
class StoryStandIn : public CFrameLayer {
 public:
  // Sets the visible and enabled flags on itself; the base class is built with id 0.
  explicit StoryStandIn(CFrameLayer* parent) : CFrameLayer(parent, 0) { flags_ |= kLayerVisible | kLayerEnabled; }
  // Logs only two codes: a run message becomes "run <a1>", and a chosen message becomes "chose
  // <target>", with a2 read as a C string. Every other code is ignored and 0 is returned. Tests
  // compare this log in order.
  int OnMessage(int code, LayerParam a1, LayerParam a2) override {
    if (code == ADVMSG_SET_RUN) log.push_back("run " + std::to_string(a1));
    if (code == ADVMSG_CHOICE_SELECTED) log.push_back(std::string("chose ") + reinterpret_cast<const char*>(a2));
    return 0;
  }
  std::vector<std::string> log;
};

// Copies at most sizeof-1 bytes of each string into the record's fixed arrays, so longer text or
// targets are cut to fit.
ChoiceRecord Record(const std::string& text, const std::string& target) {
  ChoiceRecord r;
  std::strncpy(r.text, text.c_str(), sizeof r.text - 1);
  std::strncpy(r.target, target.c_str(), sizeof r.target - 1);
  return r;
}

// Formats a layer's rectangle as "left,top WxH". For example, a rect from 412,220 to 612,265 gives
// "412,220 200x45".
std::string RectText(const CFrameLayer& layer) {
  LayerRect r;
  layer.GetRect(r);
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}

class AdvSelectTest : public ::testing::Test {
 protected:
  AdvSelectTest() {
    story_ = new StoryStandIn(scene_.Root());
    choices_ = new CAdvSelectMan(story_, CAdvSelectMan::kId);
  }

  // Announces `texts.size()` choices (or `expected`), one item each with
  // target "t<i>", and reaches the click wait.
  void Offer(const std::vector<std::string>& texts, int expected = -1, bool wait = true) {
    // A negative expected count announces as many choices as texts. An explicit count lets a test
    // announce more or fewer than the items it sends.
    choices_->SendMessage(ADVMSG_CHOICE_BEGIN, expected < 0 ? static_cast<int>(texts.size()) : expected, 0);
    for (size_t i = 0; i < texts.size(); ++i) {
      ChoiceRecord r = Record(texts[i], "t" + std::to_string(i));
      // Each record is a loop-local passed by address. The test later reads Record() after the
      // loop, which shows the manager keeps its own copy.
      choices_->SendMessage(ADVMSG_CHOICE_ITEM, static_cast<LayerParam>(i), reinterpret_cast<LayerParam>(&r));
    }
    // With wait false the choices are only built, not shown, so layout can be checked without any
    // fade.
    if (wait) choices_->SendMessage(ADVMSG_WAIT_CLICK, 0, 0);
  }
  // Moves the manual clock first, then runs the phases once, so every phase sees the new time.
  void Tick(uint32_t ms) {
    clock_.Advance(ms);
    scene_.Root()->TickPhases();
  }
  // Sends a hit-area event of button `index`, as its hit area does.
  void ButtonEvent(int index, int event) { choices_->Button(index)->SendCommand(CAdvSelect::kHitArea, event, 0); }

  // Members initialise in declaration order. The clock must exist before clockScope_ installs it,
  // and the game folder before the scene.
  platform::ManualClock clock_{1000};
  platform::ScopedClock clockScope_{clock_};
  ScopedGameFolder game_;
  ScopedLayerScene scene_{0x000000};
  StoryStandIn* story_;
  CAdvSelectMan* choices_;
};

TEST_F(AdvSelectTest, TheColumnIsCentredForTheAnnouncedNumberOfAtMostTen) {
  ASSERT_TRUE(game_.ok());
  struct Case {
    std::vector<std::string> texts;
    int expected;
    std::vector<std::string> rects;
  };
  const std::vector<std::string> eleven(11, "c");
  // The tops step by 45 pixels and the column is centred. Three buttons make 135 pixels:
  // (576-135)/2 truncates to 220. Ten make 450: (576-450)/2 = 63. The left edge is 512-100 = 412.
  const Case cases[] = {
      {{"a", "b", "c"}, 3, {"412,220 200x45", "412,265 200x45", "412,310 200x45"}},
      {std::vector<std::string>(10, "c"),
       10,
       {"412,63 200x45", "412,108 200x45", "412,153 200x45", "412,198 200x45", "412,243 200x45", "412,288 200x45",
        "412,333 200x45", "412,378 200x45", "412,423 200x45", "412,468 200x45"}},
      // More announced than the column holds: placed as for ten; the eleventh is dropped.
      {eleven, 11, {"412,63 200x45", "412,108 200x45"}},
      // An empty caption makes no button; the column stays placed for three.
      {{"a", "", "c"}, 3, {"412,220 200x45", "412,265 200x45"}},
  };
  // Clear() runs before each case so buttons from the previous case are not counted.
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - cases));
    choices_->Clear();
    Offer(c.texts, c.expected, false);
    // Buttons are made for non-empty captions, at most ten. The eleven case gives 10; {"a","","c"}
    // gives 2.
    const int made =
        std::min<int>(10, static_cast<int>(std::count_if(c.texts.begin(), c.texts.end(),
                                                         [](const std::string& t) { return !t.empty(); })));
    ASSERT_EQ(choices_->ButtonCount(), made);
    // Only the listed rects are checked, so the eleven case checks just its first two buttons.
    for (size_t i = 0; i < c.rects.size(); ++i) {
      const CAdvSelect* button = choices_->Button(static_cast<int>(i));
      EXPECT_EQ(RectText(*button), c.rects[i]) << "button " << i;
      // Tab indices are 1-based in column order.
      EXPECT_EQ(button->GetTabIndex(), static_cast<int>(i) + 1);
    }
  }
  // Each button keeps its own record: the second button leads to the third target.
  EXPECT_STREQ(choices_->Button(1)->Record().text, "c");
  EXPECT_STREQ(choices_->Button(1)->Record().target, "t2");
}

TEST_F(AdvSelectTest, HoverColoursRunBetweenTheirEndpoints) {
  struct Case {
    int t;
    uint32_t hover, leave;
  };
  // The colours cross over 200 ms. At 100 the red channel rising from AA to FF is 170+42 = 0xD4,
  // and the green channel falling from FF is 255-42 = 0xD5, so half steps are truncated.
  const Case cases[] = {{0, 0xAAFFAA, 0xFFAAAA}, {100, 0xD4D5AA, 0xD5D4AA}, {200, 0xFFAAAA, 0xAAFFAA}};
  for (const Case& c : cases) {
    EXPECT_EQ(CAdvSelect::HoverColour(c.t), c.hover) << c.t;
    EXPECT_EQ(CAdvSelect::LeaveColour(c.t), c.leave) << c.t;
  }

  ASSERT_TRUE(game_.ok());
  Offer({"a", "b"});
  CAdvSelect* button = choices_->Button(1);
  // Entering a button makes it the manager's active child.
  ButtonEvent(1, kButtonEntered);
  EXPECT_EQ(choices_->GetActiveChildId(), 1);
  Tick(100);
  // The highlight ramps over 200 ms: 255*100/200 = 127.5, truncated to 127.
  EXPECT_EQ(button->Highlight()->GetOpacity(), 127);
  // The caption's upper colour carries full alpha on top of the hover colour.
  EXPECT_EQ(button->Caption()->GetUpperColour(), 0xFFD4D5AAu);
  // At 250 ms, past the 200 ms end, the values clamp to the end colour and the hover phase is
  // marked stopped.
  Tick(150);
  EXPECT_EQ(button->Highlight()->GetOpacity(), 255);
  EXPECT_EQ(button->Caption()->GetUpperColour(), 0xFFFFAAAAu);
  EXPECT_EQ(button->FindPhase(CAdvSelect::kHoverPhase)->stopped, true);
  // Leaving clears the active child and fades back to the rest colours over the same 200 ms.
  ButtonEvent(1, kButtonLeft);
  EXPECT_EQ(choices_->GetActiveChildId(), -1);
  Tick(200);
  EXPECT_EQ(button->Highlight()->GetOpacity(), 0);
  EXPECT_EQ(button->Caption()->GetUpperColour(), 0xFFAAFFAAu);
}

TEST_F(AdvSelectTest, ShownAtTheClickWaitChosenThenHiddenAndTheStoryRunsOn) {
  ASSERT_TRUE(game_.ok());
  Offer({"yes", "no"});
  // Reaching the click wait with announced choices shows them at once and sends "run 0" to the
  // story screen.
  EXPECT_TRUE(choices_->IsShown());
  EXPECT_EQ(story_->log, std::vector<std::string>{"run 0"});
  EXPECT_FALSE(choices_->IsEnabled());
  // The show fade lasts 1000 ms. Clicks and keys stay disabled, and EnableIfReady cannot enable
  // them, until it ends.
  Tick(500);
  EXPECT_EQ(choices_->GetOpacity(), 127);
  EXPECT_FALSE(choices_->IsEnabled());
  EXPECT_FALSE(choices_->OfferKey(platform::VK_RETURN));  // not before the fade ends
  choices_->EnableIfReady();
  EXPECT_FALSE(choices_->IsEnabled());
  Tick(500);
  EXPECT_EQ(choices_->GetOpacity(), 255);
  EXPECT_TRUE(choices_->IsEnabled());
  // Once shown, EnableIfReady puts back an enable that other code turned off.
  choices_->SetEnable(false);  // the backlog opens and closes
  choices_->EnableIfReady();
  EXPECT_TRUE(choices_->IsEnabled());

  ButtonEvent(1, kButtonClicked);
  EXPECT_EQ(story_->log, (std::vector<std::string>{"run 0", "chose t1"}));
  // Closing starts the fade out and disables the choices. EnableIfReady no longer re-enables them.
  choices_->SendMessage(CAdvSelectMan::kMsgClose, 0, 0);
  EXPECT_FALSE(choices_->IsEnabled());
  choices_->EnableIfReady();
  EXPECT_FALSE(choices_->IsEnabled());
  // Later checks show the log still holding only "chose t1", so this click is ignored.
  ButtonEvent(0, kButtonClicked);  // a second click while fading out is no choice
  Tick(500);
  // Half way out: 255-127 = 128.
  EXPECT_EQ(choices_->GetOpacity(), 128);
  EXPECT_TRUE(choices_->IsShown());
  Tick(500);
  // When the fade out ends, the buttons and announced count are cleared and "run 1" lets the story
  // go on.
  EXPECT_FALSE(choices_->IsShown());
  EXPECT_EQ(choices_->ButtonCount(), 0);
  EXPECT_EQ(choices_->ExpectedCount(), 0);
  EXPECT_EQ(choices_->GetOpacity(), 0);
  EXPECT_EQ(story_->log, (std::vector<std::string>{"run 0", "chose t1", "run 1"}));
  // The buttons leave the child list only when deleted layers are purged.
  scene_.Root()->PurgeDeleted();
  EXPECT_EQ(choices_->GetChildCount(), 0);

  // Announced choices without a single button are never shown.
  story_->log.clear();
  // Two empty captions make no button. The announced count is reset to 0 and no run message is
  // sent.
  Offer({"", ""});
  EXPECT_FALSE(choices_->IsShown());
  EXPECT_EQ(choices_->ExpectedCount(), 0);
  EXPECT_TRUE(story_->log.empty());
  // Ordinary pages do nothing.
  choices_->SendMessage(ADVMSG_WAIT_CLICK, 0, 0);
  EXPECT_FALSE(choices_->IsShown());

  // The next choices take clicks again, whether or not the old fade's record is gone.
  Offer({"again"});
  // A full 1000 ms fade is run before the click, so the new buttons are enabled.
  Tick(1000);
  ButtonEvent(0, kButtonClicked);
  EXPECT_EQ(story_->log, (std::vector<std::string>{"run 0", "chose t0"}));
}

TEST_F(AdvSelectTest, TheKeyboardPressesTheButtonUnderTheCursor) {
  ASSERT_TRUE(game_.ok());
  // The fake host records where the choices move the cursor.
  ScopedFakeHost host;
  EXPECT_FALSE(choices_->OfferKey(platform::VK_TAB));  // nothing shown
  Offer({"a", "b", "c"});
  Tick(1000);
  // Return presses only the active button, and none is active yet.
  EXPECT_FALSE(choices_->OfferKey(platform::VK_RETURN));  // no button under the cursor
  EXPECT_TRUE(choices_->OfferKey(platform::VK_TAB));
  // Tab moves the cursor to the first button's centre: 412+200/2 = 512, 220+45/2 = 242.
  EXPECT_EQ(host.host.cursor, std::vector<std::string>{"512,242"});

  // The pointer reaches the second button through the layer tree.
  scene_.Root()->DispatchMouse(kMouseMove, 0, 512, 290);
  EXPECT_EQ(choices_->GetActiveChildId(), 1);
  EXPECT_NE(choices_->Button(1)->FindPhase(CAdvSelect::kHoverPhase), nullptr);
  // Return presses the hovered button, reports its target, and clears the active child.
  EXPECT_TRUE(choices_->OfferKey(platform::VK_RETURN));
  EXPECT_EQ(story_->log, (std::vector<std::string>{"run 0", "chose t1"}));
  EXPECT_EQ(choices_->GetActiveChildId(), -1);
}

TEST_F(AdvSelectTest, TheSaveBlockRestoresTheShownButtonsWithoutAFade) {
  ASSERT_TRUE(game_.ok());
  std::vector<uint8_t> idle;
  // With nothing shown the block is the single flag byte 0.
  choices_->WriteBlock(idle);
  EXPECT_EQ(idle, std::vector<uint8_t>{0});

  Offer({"a", "", "c"});
  Tick(1000);
  std::vector<uint8_t> block;
  choices_->WriteBlock(block);
  // Layout: flag byte, announced count in bytes 1-4, made count in bytes 5-8 with its low byte
  // first, then one record per made button.
  ASSERT_EQ(block.size(), 1 + 4 + 4 + 2 * sizeof(ChoiceRecord));
  EXPECT_EQ(block[0], 1);
  EXPECT_EQ(block[1], 3);  // announced
  EXPECT_EQ(block[5], 2);  // made

  auto* other = new CAdvSelectMan(story_, 6);
  size_t pos = 0;
  // With apply false the block is only checked: pos advances but nothing is shown.
  EXPECT_TRUE(other->ReadBlock(block, pos, false));
  EXPECT_EQ(pos, block.size());
  EXPECT_FALSE(other->IsShown());
  pos = 0;
  std::vector<uint8_t> twice = block;
  // An idle block follows the first. Reading stops at the end of the first block.
  twice.insert(twice.end(), idle.begin(), idle.end());
  ASSERT_TRUE(other->ReadBlock(twice, pos, true));
  EXPECT_EQ(pos, block.size());
  EXPECT_TRUE(other->IsShown());
  EXPECT_TRUE(other->IsEnabled());
  EXPECT_EQ(other->GetOpacity(), 255);
  // Restoring shows the buttons at full opacity and enabled, with no show phase.
  EXPECT_EQ(other->FindPhase(CAdvSelectMan::kShowPhase), nullptr);
  ASSERT_EQ(other->ButtonCount(), 2);
  EXPECT_EQ(RectText(*other->Button(1)), "412,265 200x45");
  EXPECT_STREQ(other->Button(1)->Record().target, "t2");
  // Reading the following idle block from pos clears the restored choices.
  ASSERT_TRUE(other->ReadBlock(twice, pos, true));  // the idle block clears them
  EXPECT_FALSE(other->IsShown());
  EXPECT_EQ(other->ButtonCount(), 0);

  // Rewrites the made count, filling the upper three bytes as a sign would: -1 becomes FF FF FF
  // FF.
  auto withCount = [&](int32_t count) {
    std::vector<uint8_t> b = block;
    b[5] = static_cast<uint8_t>(count);
    b[6] = b[7] = b[8] = static_cast<uint8_t>(count < 0 ? 0xFF : 0);
    return b;
  };
  const std::vector<uint8_t> damaged[] = {
      {},
      {2},
      std::vector<uint8_t>(block.begin(), block.end() - 1),
      std::vector<uint8_t>(block.begin(), block.begin() + 7),
      withCount(11),
      withCount(-1),
      withCount(3),  // claims a third record the block does not hold
  };
  // Each damaged block must fail with pos untouched and the shown choices unchanged, whether or
  // not apply is set.
  for (const auto& bytes : damaged) {
    SCOPED_TRACE("damaged " + std::to_string(&bytes - damaged));
    for (bool apply : {false, true}) {
      size_t at = 0;
      EXPECT_FALSE(choices_->ReadBlock(bytes, at, apply));
      EXPECT_EQ(at, 0u);
      EXPECT_TRUE(choices_->IsShown());
      EXPECT_EQ(choices_->ButtonCount(), 2);
    }
  }
  // A start position past the end of the block fails.
  size_t beyond = block.size() + 1;
  EXPECT_FALSE(choices_->ReadBlock(block, beyond, true));

  // The story screen's reset clears them at once.
  choices_->Clear();
  EXPECT_FALSE(choices_->IsShown());
  EXPECT_EQ(choices_->ButtonCount(), 0);
  EXPECT_FALSE(choices_->IsEnabled());
}

TEST_F(AdvSelectTest, PicturesAtRestAndHovered) {
  ASSERT_TRUE(game_.ok());
  Offer({"\x82\xCD\x82\xA2", "\x82\xA2\x82\xA2\x82\xA6"});  // はい, いいえ
  Tick(1000);
  ButtonEvent(1, kButtonEntered);
  // The hover fade runs its full 200 ms before the picture is taken.
  Tick(200);
  scene_.Root()->TickPhases();
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(scene_.Render(pixels));
  // Two buttons make a 90-pixel column: (576-90)/2 = 243, then 243+45 = 288. Each crop is the
  // 40-pixel image height, not the 45-pixel pitch.
  const std::vector<uint32_t> rest = CropScreen(pixels, 412, 243, 200, 40);
  const std::vector<uint32_t> hovered = CropScreen(pixels, 412, 288, 200, 40);
  EXPECT_TRUE(MatchesGoldenArgb("adv", "choice_rest", rest.data(), 200, 40));
  EXPECT_TRUE(MatchesGoldenArgb("adv", "choice_hovered", hovered.data(), 200, 40));
}

TEST(AdvSelectWithoutDataTest, ButtonsKeepAUsableSizeAndStillChoose) {
  TempDir empty;  // a game folder without Screen.pak
  // getcwd with a null buffer allocates the path, which is freed at the end.
  char* previous = getcwd(nullptr, 0);
  ASSERT_NE(previous, nullptr);
  ASSERT_EQ(chdir(empty.path().c_str()), 0);
  {
    platform::ManualClock clock{1000};
    platform::ScopedClock clockScope(clock);
    ScopedLayerScene scene(0x000000);
    auto* story = new StoryStandIn(scene.Root());
    auto* choices = new CAdvSelectMan(story, CAdvSelectMan::kId);
    choices->SendMessage(ADVMSG_CHOICE_BEGIN, 1, 0);
    ChoiceRecord r = Record("a", "only");
    choices->SendMessage(ADVMSG_CHOICE_ITEM, 0, reinterpret_cast<LayerParam>(&r));
    choices->SendMessage(ADVMSG_WAIT_CLICK, 0, 0);
    clock.Advance(1000);
    scene.Root()->TickPhases();
    ASSERT_EQ(choices->ButtonCount(), 1);
    // Without the picture a button is 400x45. The single button is centred at 512-200 = 312 and
    // (576-45)/2 = 265.
    EXPECT_EQ(RectText(*choices->Button(0)), "312,265 400x45");
    // A move, press and release at the button's centre make a full mouse click through the layer
    // tree.
    scene.Root()->DispatchMouse(kMouseMove, 0, 512, 285);
    scene.Root()->DispatchMouse(kMouseLeftDown, 0, 512, 285);
    scene.Root()->DispatchMouse(kMouseLeftUp, 0, 512, 285);
    EXPECT_EQ(story->log, (std::vector<std::string>{"run 0", "chose only"}));
  }
  EXPECT_EQ(chdir(previous), 0);
  free(previous);
}

}  // namespace
}  // namespace velmora::test
