// The save and load screen over a small fixture layout: the page and slot
// states, the voices and sounds of saving and loading, closing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "adv/EffectScreenFrameLayer.h"
#include "adv/GameSave.h"
#include "adv/InfoLayer.h"
#include "base/AppContext.h"
#include "layer/LayerCodes.h"
#include "layer/LayerTestSupport.h"
#include "layer/PushButtonLayer.h"
#include "layer/SpriteLayer.h"
#include "layer/StringLayer.h"
#include "platform/ByteOrder.h"
#include "platform/Files.h"
#include "scenario/ScenarioHost.h"
#include "screens/FileScreen.h"
#include "support/TestSupport.h"

namespace velmora::test {
namespace {

// Screen.pak made from tests/screens/fixtures/Screen, the working folder
// moved into it and the save root in a folder of its own.
class FileGameFolder {
 public:
  // The pak is built once per process into a static folder shared by every test. Each test's
  // instance changes into that folder and gets its own save root.
  FileGameFolder() {
    static TempDir dir;
    static bool made = [] {
      auto r = RunCommand({ToolPath(), "pak", "create", TestsDir() + "/screens/fixtures/Screen", dir / "Screen.pak"});
      EXPECT_EQ(r.exitCode, 0) << r.err;
      return r.exitCode == 0;
    }();
    (void)made;
    // getcwd with a null buffer allocates the path; it is copied into previous_ and then freed.
    char* cwd = getcwd(nullptr, 0);
    if (cwd) previous_ = cwd;
    free(cwd);
    EXPECT_EQ(chdir(dir.path().c_str()), 0);
    SetSaveRoot(saves_.path());
    // Saves go under the Save folder, which must exist before a slot is written.
    platform::MakeDirectories(GetSaveRoot() + "Save");
  }
  // The save root is cleared and the working folder restored; saves_ is deleted after this body.
  ~FileGameFolder() {
    SetSaveRoot("");
    if (!previous_.empty()) {
      EXPECT_EQ(chdir(previous_.c_str()), 0);
    }
  }

 private:
  TempDir saves_;
  std::string previous_;
};

// Records the Ask texts, tagged "ask:", and the voice events in one list, so that tests see their
// order. answer decides each confirmation.
class ScriptedFileScreen : public Velmora_FileScreen {
 public:
  using Velmora_FileScreen::Velmora_FileScreen;
  bool Ask(const char* text) override {
    voices.push_back(std::string("ask:") + text);
    return answer;
  }
  void PlayVoice(const char* event) override { voices.push_back(event); }
  bool answer = true;
  std::vector<std::string> voices;
};

// Registers itself as the dialogs for its lifetime and keeps the message box texts; alerts are
// dropped.
class Boxes : public IScenarioDialogs {
 public:
  Boxes() { AppContext().scenarioDialogs = this; }
  ~Boxes() override { AppContext().scenarioDialogs = nullptr; }
  void ShowMessageBox(std::string_view, std::string_view text) override { shown.emplace_back(text); }
  void ShowAlert(std::string_view, std::string_view) override {}
  std::vector<std::string> shown;
};

// A slot file's header with the given date (year, month 1-12, day, h, m, s)
// and scene title, and no blocks: enough to show.
void WriteHeader(int slot, const int date[6], const std::string& title, bool goodMagic = true) {
  // Five magic bytes; the other magic makes the slot read as empty.
  std::string bytes = goodMagic ? "RURUZ" : "RURUX";
  platform::PutField(bytes, 11u, 4);
  // The date in struct tm order, seconds first, with the month 0-based and the year counted from
  // 1900; for example, month 3 is stored as 2.
  const int32_t fields[9] = {date[5], date[4], date[3], date[2], date[1] - 1, date[0] - 1900, 0, 0, 0};
  for (int32_t f : fields) platform::PutField(bytes, static_cast<uint32_t>(f), 4);
  platform::PutField(bytes, 0u, 4);
  // The title length comes before its bytes, with no terminator.
  platform::PutField(bytes, static_cast<uint32_t>(title.size()), 4);
  WriteFile(SlotPath(slot), bytes + title);
}

class FileScreenTest : public LayerTest {
 protected:
  // The sound player is set before the layers are made, so that the screen's sounds reach host_.
  FileScreenTest() {
    AppContext().systemSoundPlayer = &host_;
    info_ = new CInfoLayer(Root());
    new CEffectScreenFrameLayer(Root());
    screen_ = new ScriptedFileScreen(Root());
    screen_->SetVisible(false);
  }
  ~FileScreenTest() override { AppContext().systemSoundPlayer = nullptr; }

  CFrameLayer* Child(int id) { return screen_->FindChild(id); }
  bool Visible(int id) { return Child(id) && Child(id)->IsVisible(); }
  // Empty when the slot has no date text layer.
  std::string Date(int k) {
    auto* text = dynamic_cast<CStringLayer*>(Child(Velmora_FileScreen::kDate + k));
    return text ? text->GetName() : "";
  }
  // Packs the source rect as left * 1000 + top, or -1 when missing; for example, digit 9 at (14,
  // 36) gives 14036.
  int DigitLeftTop(int id) {
    auto* sprite = dynamic_cast<CSpriteLayer*>(Child(id));
    return sprite ? sprite->GetSourceRect().left * 1000 + sprite->GetSourceRect().top : -1;
  }
  // Mode 0 is load and 1 is save; the prepare command then fills the page.
  void Open(int mode) {
    screen_->SendMessage(Velmora_FileScreen::kMsgMode, mode, 0);
    screen_->SendCommand(kScreenCmdPrepare, 0, 0);
  }

  // Declared first, so the folder and save root exist before the layers are made and outlive them.
  FileGameFolder folder_;
  FakeHost host_;
  CInfoLayer* info_;
  ScriptedFileScreen* screen_;
};

TEST_F(FileScreenTest, PageShowsUsedEmptyAndLastUsedSlots) {
  const int date[6] = {2026, 3, 4, 5, 6, 7};
  WriteHeader(0, date, "\x82\x52\x8F\xCD");  // ３章 (Shift-JIS)
  WriteHeader(3, date, "somewhere");
  WriteHeader(5, date, "foreign", false);
  WriteHeader(80, date, "");
  // Slot 3 is on page 0, so the screen opens there.
  info_->Settings().lastSaveSlot = 3;
  Open(0);
  ASSERT_EQ(screen_->CurrentPage(), 0);
  EXPECT_EQ(screen_->voices, (std::vector<std::string>{"sys_load"}));
  EXPECT_FALSE(Visible(Velmora_FileScreen::kCaptionSave));
  EXPECT_TRUE(Visible(Velmora_FileScreen::kCaptionLoad));

  struct Slot {
    int k;
    const char* date;
    bool banner, lastUsed, enabledLoad;
  };
  // Slot 0 has the banner title, slot 3 the last-used mark, and slots 5 and 9 the empty text with
  // loading disabled.
  const Slot slots[] = {
      {0, "2026 03/04 05:06:07", true, false, true},
      {3, "2026 03/04 05:06:07", false, true, true},
      {5, "---- --/-- --:--:--", false, false, false},  // another magic reads as empty
      {9, "---- --/-- --:--:--", false, false, false},
  };
  for (const Slot& s : slots) {
    SCOPED_TRACE(s.k);
    EXPECT_EQ(Date(s.k), s.date);
    EXPECT_EQ(Visible(Velmora_FileScreen::kBanner + s.k), s.banner);
    EXPECT_EQ(Visible(Velmora_FileScreen::kLastUsed + s.k), s.lastUsed);
    EXPECT_EQ(Child(Velmora_FileScreen::kSlotButton + s.k)->IsEnabled(), s.enabledLoad);
    EXPECT_FALSE(Visible(Velmora_FileScreen::kThumbnail + s.k)) << "no thumbnail file";
  }
  EXPECT_EQ(screen_->BannerName("\x82\x52\x8F\xCD"), "3rd");
  // Slot numbers 1..10: tens hidden below 10; digit d at ((d mod 4) 14, (d div 4) 18).
  EXPECT_FALSE(Visible(110));
  EXPECT_EQ(DigitLeftTop(111), 14 * 1000 + 0);  // 1
  EXPECT_TRUE(Visible(128));
  EXPECT_EQ(DigitLeftTop(128), 14 * 1000);  // the 1 of 10
  EXPECT_EQ(DigitLeftTop(129), 0);          // the 0 of 10
  EXPECT_TRUE(Visible(Velmora_FileScreen::kTabMarker));
  EXPECT_FALSE(Visible(Velmora_FileScreen::kTabMarker + 1));

  // Save mode: every slot button is enabled.
  Open(1);
  EXPECT_TRUE(Visible(Velmora_FileScreen::kCaptionSave));
  for (int k = 0; k < 10; ++k) EXPECT_TRUE(Child(Velmora_FileScreen::kSlotButton + k)->IsEnabled()) << k;

  // Page 9 through its tab: slots 81..90.
  screen_->SendCommand(Velmora_FileScreen::kTabButton + 8, kButtonClicked, 0);
  EXPECT_EQ(screen_->CurrentPage(), 8);
  EXPECT_TRUE(Visible(Velmora_FileScreen::kTabMarker + 8));
  EXPECT_EQ(DigitLeftTop(Velmora_FileScreen::kPageDigit), 14 * 1000 + 36);  // 9
  EXPECT_EQ(DigitLeftTop(110), 0 * 1000 + 36);                              // the 8 of 81
  EXPECT_EQ(DigitLeftTop(111), 14 * 1000);                                  // the 1 of 81
  EXPECT_EQ(DigitLeftTop(128), 14 * 1000 + 36);                             // the 9 of 90
  EXPECT_EQ(Date(0), "2026 03/04 05:06:07");
  EXPECT_FALSE(Visible(Velmora_FileScreen::kBanner)) << "an empty title has no banner";

  // It opens on the page of the last used slot.
  info_->Settings().lastSaveSlot = 57;
  Open(0);
  EXPECT_EQ(screen_->CurrentPage(), 5);
}

// The steps share state in order: the first save creates slot 12, so the later saves ask to
// overwrite it.
TEST_F(FileScreenTest, VoicesAndSoundsOfSavingAndLoading) {
  Boxes boxes;
  const std::string save = ".\\Screen.pak|SystemSE|Save.wav";
  struct Step {
    const char* name;
    int mode;
    int slot;
    bool answer;
    std::vector<std::string> voices;
    std::vector<std::string> sounds;
    size_t boxes;
  };
  const std::string overwrite =
      std::string("ask:") +
      "\x8F\xE3\x8F\x91\x82\xAB\x82\xB5\x82\xC4\x82\xE6\x82\xEB\x82\xB5\x82\xA2\x82\xC5\x82\xB7\x82\xA9\x81\x48";
  const std::string loadAsk = std::string("ask:") + "\x83\x8D\x81\x5B\x83\x68\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48";
  // The loads here show the question and then stop: one after a no, one after a yes that ends in a
  // message box, and neither plays a sound.
  const Step steps[] = {
      {"new slot", 1, 12, true, {"sys_saverun"}, {}, 0},
      {"overwrite, no", 1, 12, false, {"sys_overwrite", overwrite}, {}, 0},
      {"overwrite, yes", 1, 12, true, {"sys_overwrite", overwrite, "sys_saverun"}, {save}, 0},
      {"load, no", 0, 12, false, {"sys_loadq", loadAsk}, {}, 0},
      {"refused load", 0, 12, true, {"sys_loadq", loadAsk}, {}, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    screen_->SendMessage(Velmora_FileScreen::kMsgMode, s.mode, 0);
    screen_->voices.clear();
    host_.sounds.clear();
    boxes.shown.clear();
    screen_->answer = s.answer;
    screen_->ChooseSlot(s.slot);
    EXPECT_EQ(screen_->voices, s.voices);
    EXPECT_EQ(host_.sounds, s.sounds);
    EXPECT_EQ(boxes.shown.size(), s.boxes);
  }
  // The file exists and slot 12 is recorded as the last used.
  EXPECT_TRUE(platform::FileExists(SlotPath(12)));
  EXPECT_EQ(info_->Settings().lastSaveSlot, 12);
  EXPECT_EQ(screen_->CurrentPage(), 0) << "the page stays";
  EXPECT_FALSE(platform::FileExists(QuickSavePath())) << "the quick slot is not on any page";
}

TEST_F(FileScreenTest, HighlightsAndClosing) {
  Open(1);
  screen_->SendCommand(Velmora_FileScreen::kSlotButton + 2, kButtonEntered, 0);
  EXPECT_TRUE(Visible(Velmora_FileScreen::kSlotHighlight + 2));
  screen_->SendCommand(Velmora_FileScreen::kSlotButton + 2, kButtonLeft, 0);
  EXPECT_FALSE(Visible(Velmora_FileScreen::kSlotHighlight + 2));
  screen_->SendCommand(Velmora_FileScreen::kCloseButton, kButtonEntered, 0);
  // The close button lights up title highlight 2.
  EXPECT_TRUE(Visible(Velmora_FileScreen::kTitleHighlight + 2));

  // A story screen in the history gives the right click a screen to return to, so that it starts
  // the transition.
  auto* story = new CScreenLayer(Root(), 11);
  manager_->ScreenHistory() = {story};
  manager_->SetCurrentScreen(screen_);
  screen_->SetVisible(true);
  EXPECT_EQ(manager_->GetKeyFocus(), screen_);
  screen_->OnMouse(kMouseRightDown, 0, 10, 10);
  auto* transition = dynamic_cast<CEffectScreenFrameLayer*>(manager_->FindScreen(kIdTransition));
  ASSERT_NE(transition, nullptr);
  EXPECT_TRUE(transition->IsRunning()) << "a right click closes the screen";
}

}  // namespace
}  // namespace velmora::test
