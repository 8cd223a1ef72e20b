// The backlog screen: tops and the scroll bar through the story screen's
// messages 0x10-0x14, step buttons, plates, voice buttons, colours from the
// speaker table, key focus, and one picture on the reference device.
// Fixture: LogScreen/layout.csv (bar rect row 10), Voice_Off/On 24 x 24;
// name plates ア -> np_a 40 x 20, イ -> np_b 30 x 10.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "adv/InfoLayer.h"
#include "adv/LogScreen.h"
#include "adv/NamePlate.h"
#include "base/AppContext.h"
#include "layer/LayerTestSupport.h"
#include "layer/PushButtonLayer.h"
#include "layer/ScrollBarLayer.h"
#include "layer/SpriteLayer.h"
#include "layer/StringLayer.h"
#include "platform/KeyCodes.h"
#include "scenario/GameData.h"
#include "support/Golden.h"

namespace velmora::test {
namespace {

const std::string kA = "\x83\x41";     // ア
const std::string kI = "\x83\x43";     // イ
const std::string kPlus = "\x81\x7B";  // ＋

class LogScreenTest : public ::testing::Test {
 protected:
  LogScreenTest() {
    // The backlog is built as a child of the recording layer, so every command it sends upward
    // lands in log_ as a "story cmd ..." line, which Commands() collects.
    story_ = new RecordingLayer(scene_.Root(), 2, &log_, "story");
    backlog_ = new Velmora_LogScreen(story_);
    backlog_->SetSource(&view_);
    // Voice names are collected in played_ instead of being played, so the voice test can check
    // which entry's voice a click asked for.
    backlog_->SetVoicePlayer([this](const std::string& voice) { played_.push_back(voice); });
  }
  // Appends one entry to the three parallel lists that view_ reads. Tests that shrink the log
  // resize all three together, so the lists stay the same length.
  void Add(const std::string& text, const std::string& speaker = "", const std::string& voice = "") {
    texts_.push_back(text);
    speakers_.push_back(speaker);
    voices_.push_back(voice);
  }
  // Opens the backlog the way the story screen's first upward step does.
  void Open() {
    const int count = view_.Count();
    backlog_->SendMessage(Velmora_LogScreen::kMsgCount, count, 0);
    // Shows the last three entries. With 5 entries it shows from 2 (e2, e3, e4). With fewer than 4
    // entries it starts at 0.
    backlog_->SendMessage(Velmora_LogScreen::kMsgShowFrom, count < 4 ? 0 : count - 3, 0);
  }
  // FindChild is dereferenced without a check, so these helpers are only used with ids the layout
  // creates.
  bool Shown(int id) const { return backlog_->FindChild(id)->IsVisible(); }
  bool Enabled(int id) const { return backlog_->FindChild(id)->IsEnabled(); }
  // The texts of the visible slots.
  std::vector<std::string> Slots() const {
    std::vector<std::string> out;
    for (int k = 0; k < Velmora_LogScreen::kSlots; ++k) {
      const CMessageStringLayer* text = backlog_->TextLayer(k);
      // Hidden slots are skipped, so the result has as many items as there are filled slots.
      if (text->IsVisible()) out.push_back(text->GetText());
    }
    return out;
  }
  std::vector<std::string> Commands() {
    std::vector<std::string> out;
    for (const std::string& line : log_) {
      // A prefix test. substr(6) drops "story ", leaving "cmd <code> <top>". log_ is cleared
      // afterwards, so each call returns only what arrived since the previous call.
      if (line.rfind("story cmd", 0) == 0) out.push_back(line.substr(6));
    }
    log_.clear();
    return out;
  }

  std::vector<std::string> log_;  // outlives the layers
  ScopedGameFolder game_;
  ScopedLayerScene scene_{0x000000};
  RecordingLayer* story_;
  Velmora_LogScreen* backlog_;
  std::vector<std::string> texts_, speakers_, voices_;
  // Declared after the three lists, so their addresses are valid when the view is built.
  CBacklogListsView view_{&texts_, &speakers_, &voices_};
  std::vector<std::string> played_;
};

TEST_F(LogScreenTest, TopsFollowTheBarAndReportToTheStoryScreen) {
  ASSERT_TRUE(game_.ok());
  for (const char* t : {"e0", "e1", "e2", "e3", "e4"}) Add(t);
  Open();
  // Five entries with three slots give a top of 5 - 3 = 2. The bar's range is 0-2.
  EXPECT_EQ(backlog_->Top(), 2);
  EXPECT_EQ(Slots(), (std::vector<std::string>{"e2", "e3", "e4"}));
  EXPECT_TRUE(backlog_->ScrollBar()->IsVisible());
  EXPECT_TRUE(Enabled(6));
  EXPECT_EQ(backlog_->ScrollBar()->GetMaximum(), 2);
  // Opening reports the new top to the story screen exactly once.
  EXPECT_EQ(Commands(), std::vector<std::string>{"cmd 12288 2"});

  struct Step {
    int message;  // or a step button id
    int top;
    int position;
  };
  // Up from 2 goes to 1 and then 0, and a third Up stays at 0. Each button id moves the top by one
  // entry here. Every step reports the current top, even when it did not move.
  const Step steps[] = {
      {Velmora_LogScreen::kMsgUp, 1, 1},
      {Velmora_LogScreen::kMsgUp, 0, 0},
      {Velmora_LogScreen::kMsgUp, 0, 0},
      {Velmora_LogScreen::kMsgDown, 1, 1},
      {9, 2, 2},
      {7, 1, 1},
      {6, 0, 0},
      {8, 1, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE("step " + std::to_string(&s - steps));
    // Messages start at 0x10 and step button ids lie below it, so the value alone picks the path.
    if (s.message >= 0x10) {
      backlog_->SendMessage(s.message, 0, 0);
    } else {
      backlog_->SendCommand(s.message, kButtonClicked, 0);
    }
    EXPECT_EQ(backlog_->Top(), s.top);
    // The position message returns the bar position, which tracks the top at every step.
    EXPECT_EQ(backlog_->SendMessage(Velmora_LogScreen::kMsgPosition, 0, 0), s.position);
    EXPECT_EQ(Commands(), std::vector<std::string>{"cmd 12288 " + std::to_string(s.top)});
  }
  // The last step left the top at 1, so slots show e1-e3.
  EXPECT_EQ(Slots(), (std::vector<std::string>{"e1", "e2", "e3"}));

  // The pressed picture of a step button follows the press.
  EXPECT_FALSE(Shown(2));
  // Child 2 is the pressed picture of step button 6. It is shown only between press and release.
  backlog_->SendCommand(6, kButtonPressed, 0);
  EXPECT_TRUE(Shown(2));
  backlog_->SendCommand(6, kButtonReleased, 0);
  EXPECT_FALSE(Shown(2));

  // A new count keeps the position in range without moving the page.
  backlog_->SendMessage(Velmora_LogScreen::kMsgShowFrom, 2, 0);
  // Discards the report of the jump to top 2, so the check below sees only what the new count
  // sends.
  Commands();
  texts_.resize(4);
  speakers_.resize(4);
  voices_.resize(4);
  // Four entries make the bar's maximum 4 - 3 = 1. The position is clamped from 2 to 1, but the
  // top stays at 2 and nothing is reported.
  backlog_->SendMessage(Velmora_LogScreen::kMsgCount, 4, 0);
  EXPECT_EQ(backlog_->SendMessage(Velmora_LogScreen::kMsgPosition, 0, 0), 1);
  EXPECT_EQ(backlog_->Top(), 2);
  EXPECT_TRUE(Commands().empty());
}

TEST_F(LogScreenTest, FewerThanFourEntriesHideTheBarAndStopTheSteps) {
  ASSERT_TRUE(game_.ok());
  for (const char* t : {"e0", "e1", "e2", "e3", "e4"}) Add(t);
  Open();
  texts_.resize(2);
  speakers_.resize(2);
  voices_.resize(2);
  // Reopening with 2 entries: count 2, shown from 0.
  Open();
  EXPECT_EQ(Slots(), (std::vector<std::string>{"e0", "e1"}));
  EXPECT_FALSE(backlog_->ScrollBar()->IsVisible());
  EXPECT_FALSE(backlog_->ScrollBar()->IsEnabled());
  for (int id = 6; id <= 9; ++id) EXPECT_FALSE(Enabled(id)) << id;
  // With the bar hidden, the position message answers kNoPosition instead of a number.
  EXPECT_EQ(backlog_->SendMessage(Velmora_LogScreen::kMsgPosition, 0, 0), Velmora_LogScreen::kNoPosition);
  Commands();
  // Neither messages nor the step button move the top or report anything while fewer than four
  // entries exist.
  backlog_->SendMessage(Velmora_LogScreen::kMsgUp, 0, 0);
  backlog_->SendMessage(Velmora_LogScreen::kMsgDown, 0, 0);
  backlog_->SendCommand(9, kButtonClicked, 0);
  EXPECT_EQ(backlog_->Top(), 0);
  EXPECT_TRUE(Commands().empty());
}

TEST_F(LogScreenTest, PlatesStackRightAboveTheirEntries) {
  ASSERT_TRUE(game_.ok());
  // The joined speaker gives one entry two plates.
  Add("one", kA + kPlus + kI);
  Add("two");
  Add("three", kI);
  Open();
  // Plate layers have ids 100 plus the slot.
  auto* first = dynamic_cast<Velmora_CNamePlate*>(backlog_->FindChild(100));
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsVisible());
  LayerRect a, b;
  first->Plate(0)->GetRect(a);
  first->Plate(1)->GetRect(b);
  // The second plate starts the first plate's width further right: np_a is 40 wide, so 160 + 40 =
  // 200.
  EXPECT_EQ(std::vector<int>({a.left, a.top, b.left, b.top}), std::vector<int>({160, 40, 200, 40}));
  // Slot 1 holds "two", which has no speaker.
  EXPECT_FALSE(Shown(101));  // no speaker
  auto* third = dynamic_cast<Velmora_CNamePlate*>(backlog_->FindChild(102));
  EXPECT_TRUE(third->IsVisible());
  third->Plate(0)->GetRect(a);
  EXPECT_EQ(std::vector<int>({a.left, a.top}), std::vector<int>({165, 405}));

  // Slots without an entry keep nothing of an earlier opening.
  texts_.resize(1);
  speakers_.resize(1);
  voices_.resize(1);
  // One entry now. Slot 2's plate from the three-entry opening must be hidden, not left over.
  Open();
  EXPECT_FALSE(Shown(102));
  EXPECT_EQ(Slots(), std::vector<std::string>{"one"});
}

TEST_F(LogScreenTest, VoiceButtonsWorkOnlyForEntriesWithAVoice) {
  ASSERT_TRUE(game_.ok());
  // Even entries (0, 2, 4) get a voice, so slots showing entries 2, 3 and 4 are voiced, unvoiced
  // and voiced.
  for (int i = 0; i < 5; ++i) Add("e" + std::to_string(i), "", i % 2 ? "" : "v_ha000" + std::to_string(i));
  Open();  // entries 2, 3, 4
  const bool voiced[] = {true, false, true};
  for (int k = 0; k < 3; ++k) {
    // Ids per slot k: button 300+k, plain picture 200+k, hover picture 220+k. The plain picture is
    // shown only for a voiced entry.
    EXPECT_EQ(Enabled(300 + k), voiced[k]) << k;
    EXPECT_EQ(Shown(200 + k), voiced[k]) << k;
    EXPECT_FALSE(Shown(220 + k)) << k;
  }
  LayerRect r;
  backlog_->FindChild(302)->GetRect(r);
  // The button rect is 24 x 24, the size of the Voice_Off/On pictures.
  EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}), std::vector<int>({75, 440, 99, 464}));

  // Hovering shows layer 400 at opacity 64 and swaps picture 200 for 220. Leaving swaps them back.
  backlog_->SendCommand(300, kButtonEntered, 0);
  EXPECT_TRUE(Shown(400));
  EXPECT_TRUE(Shown(220));
  EXPECT_FALSE(Shown(200));
  EXPECT_EQ(backlog_->FindChild(400)->GetOpacity(), 64);
  backlog_->SendCommand(300, kButtonLeft, 0);
  EXPECT_FALSE(Shown(400));
  EXPECT_FALSE(Shown(220));
  EXPECT_TRUE(Shown(200));

  // Slot 2 shows entry 4, so this plays v_ha0004.
  backlog_->SendCommand(302, kButtonClicked, 0);
  // After Up, slot 0 holds entry 1, which has no voice, and slot 1 holds entry 2.
  backlog_->SendMessage(Velmora_LogScreen::kMsgUp, 0, 0);  // entries 1, 2, 3
  EXPECT_FALSE(Enabled(300));
  backlog_->SendCommand(301, kButtonClicked, 0);
  // The voice goes only to the player callback. No message reaches the story screen.
  EXPECT_EQ(played_, (std::vector<std::string>{"v_ha0004", "v_ha0002"}));
  // The story screen hears nothing of it (its last voice stays).
  for (const std::string& line : log_) EXPECT_EQ(line.find("msg"), std::string::npos) << line;
}

TEST_F(LogScreenTest, ColoursComeFromTheSpeakerTable) {
  ASSERT_TRUE(game_.ok());
  TempDir saveRoot;
  // Points the save root at a temporary folder while the settings layer exists. It is reset at the
  // end.
  SetSaveRoot(saveRoot.path());
  {
    CInfoLayer info(nullptr);
    // The settings layer lives in the inner block. SetInfo(nullptr) below clears the pointer
    // before the layer is destroyed.
    backlog_->SetInfo(&info);
    const std::string heroine(kCast[0].displayName);
    Add("x", heroine);
    Add("y", "nobody");
    Add("z");  // narration
    info.Settings().textColours[0].enabled = 0;
    // Narration takes the colour of the table's last row, which the assert below confirms is the
    // default code.
    info.Settings().textColours.back().colour = 0x123456;  // "default"
    Open();
    const CStringLayer* first = backlog_->TextLayer(0)->Glyphs().at(0);
    // A cast member's colour fills both the upper and the lower colour. The OR forces alpha to
    // 0xFF.
    EXPECT_EQ(first->GetUpperColour(), 0xFF000000u | kCast[0].textColour);
    EXPECT_EQ(first->GetLowerColour(), 0xFF000000u | kCast[0].textColour);
    const CStringLayer* second = backlog_->TextLayer(1)->Glyphs().at(0);
    EXPECT_EQ(second->GetUpperColour(), 0xFF000000u | info.SpeakerColour("nobody").colour);
    // A speaker outside the cast gets its table colour on top only, with a white lower colour.
    EXPECT_EQ(second->GetLowerColour(), 0xFFFFFFFFu);
    ASSERT_EQ(info.Settings().textColours.back().code, kDefaultCode);
    // Narration gets the edited last row: 0x123456 with full alpha gives 0xFF123456.
    EXPECT_EQ(backlog_->TextLayer(2)->Glyphs().at(0)->GetUpperColour(), 0xFF123456u);
    backlog_->SetInfo(nullptr);
  }
  SetSaveRoot("");
}

TEST_F(LogScreenTest, ShownItTakesTheKeysAndPassesOnWhatItDoesNotUse) {
  ASSERT_TRUE(game_.ok());
  CLayerManager& manager = scene_.Manager();
  manager.SetKeyFocus(story_);
  // Showing the backlog takes the key focus from the story screen.
  backlog_->SetVisible(true);
  EXPECT_EQ(manager.GetKeyFocus(), backlog_);
  log_.clear();
  // Page-down is not used by the backlog, so it is passed to the story screen. The call still
  // returns 1.
  EXPECT_EQ(backlog_->DispatchKey(kInputKeyDown, platform::VK_NEXT, 0), 1);
  EXPECT_EQ(log_, std::vector<std::string>{"story key 0 34"});
  backlog_->SetVisible(false);
  // Hiding hands the focus back to the layer that had it.
  EXPECT_EQ(manager.GetKeyFocus(), story_);
}

TEST_F(LogScreenTest, PictureWithEntries) {
  ASSERT_TRUE(game_.ok());
  Add("\x82\xA0\x82\xA2\x82\xA4", kA + kPlus + kI, "v_ha0001");  // あいう
  Add("\x82\xA6\x82\xA8", "", "");                               // えお
  backlog_->SetVisible(true);
  Open();
  // Hovering the first voice button puts its highlight into the picture.
  backlog_->SendCommand(300, kButtonEntered, 0);
  // Purges deleted layers before rendering.
  scene_.Root()->PurgeDeleted();
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(scene_.Render(pixels));
  // Crops the 260 x 300 area whose top-left is at (60, 30) and compares it with the stored golden
  // picture.
  const std::vector<uint32_t> area = CropScreen(pixels, 60, 30, 260, 300);
  EXPECT_TRUE(MatchesGoldenArgb("adv", "backlog_entries", area.data(), 260, 300));
}

TEST(LogScreenWithoutDataTest, EntriesStillShowWithoutTableOrPictures) {
  TempDir empty;  // a game folder without Screen.pak
  char* previous = getcwd(nullptr, 0);
  ASSERT_NE(previous, nullptr);
  // Running in an empty folder makes every data lookup fail. The working folder is restored after
  // the inner block.
  ASSERT_EQ(chdir(empty.path().c_str()), 0);
  {
    ScopedLayerScene scene(0x000000);
    auto* backlog = new Velmora_LogScreen(scene.Root());
    std::vector<std::string> texts{"a", "b", "c", "d"}, speakers{kA, "", "", ""}, voices{"v_ha0001", "", "", ""};
    CBacklogListsView view(&texts, &speakers, &voices);
    backlog->SetSource(&view);
    backlog->SendMessage(Velmora_LogScreen::kMsgCount, 4, 0);
    backlog->SendMessage(Velmora_LogScreen::kMsgShowFrom, 0, 0);
    // Stepping still works with four entries and no layout data: down to 1, then back to 0.
    backlog->SendMessage(Velmora_LogScreen::kMsgDown, 0, 0);
    EXPECT_EQ(backlog->Top(), 1);
    backlog->SendMessage(Velmora_LogScreen::kMsgUp, 0, 0);
    EXPECT_EQ(backlog->Top(), 0);
    EXPECT_STREQ(backlog->TextLayer(0)->GetText(), "a");
    // Without the layout, no step buttons are built.
    EXPECT_EQ(backlog->FindChild(6), nullptr);
    EXPECT_TRUE(backlog->FindChild(300)->IsEnabled());  // a 0x0 button, but no crash
  }
  EXPECT_EQ(chdir(previous), 0);
  free(previous);
}

}  // namespace
}  // namespace velmora::test
