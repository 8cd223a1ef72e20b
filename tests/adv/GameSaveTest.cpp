// Save slot files: the byte layout, the round trip through a fresh story
// screen, refused files, the quick slot.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "adv/AdvScreenFixture.h"
#include "adv/EffectScreenFrameLayer.h"
#include "adv/GameSave.h"
#include "adv/IntervalScreenLayer.h"
#include "adv/ScreenTransition.h"
#include "layer/FillLayer.h"
#include "layer/LayerCodes.h"
#include "platform/ByteOrder.h"
#include "platform/Files.h"
#include "scenario/ScenarioCompile.h"
#include "scenario/ScenarioHost.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

class RecordingBoxes : public IScenarioDialogs {
 public:
  RecordingBoxes() { AppContext().scenarioDialogs = this; }
  ~RecordingBoxes() override { AppContext().scenarioDialogs = nullptr; }
  void ShowMessageBox(std::string_view design, std::string_view text) override {
    boxes.push_back(std::string(design) + ":" + std::string(text));
  }
  void ShowAlert(std::string_view, std::string_view) override {}
  std::vector<std::string> boxes;
};

class GameSaveTest : public test::AdvScreenFixture, public ::testing::Test {
 protected:
  GameSaveTest() {
    platform::MakeDirectories(GetSaveRoot() + "Save");
    test::WriteFile(dir_ / "main.txt", "start:\n\x82\xA0\n\n\x82\xA2\n\n\x82\xA4\n\n");  // あ い う
    auto image = std::make_unique<CScenarioCompile>();
    image->SetErrorLogPath("");
    EXPECT_TRUE(image->Compile(dir_ / "main.txt"));
    SetContext(std::move(image));
    const ScenarioLabel* label = context_->Image().FindLabel("main@start");
    EXPECT_TRUE(label && label->MessageStartCount() >= 2);
  }

  // A still page of the scenario with a changed screen.
  void Play() {
    context_->SetLabel("main@start");
    context_->messageIndex = 1;
    context_->SetSceneTitle("\xEF\xBC\x93\xE7\xAB\xA0");  // ３章
    context_->SetVariable("ScenarioType", 3);
    Send(ADVMSG_SETBASEFILL, 0, "Red");
    Send(ADVMSG_SPEAKER, 0, "hero");
    Page("saved text");
  }
  void Scramble() {
    Send(ADVMSG_RESET);
    Send(ADVMSG_SETBASEFILL, 0, "blue");
    Page("other");
    context_->SetSceneTitle("x");
  }
  void ExpectScrambled(const std::string& what) {
    EXPECT_EQ(screen_->BaseFill()->GetColour(), 0x0000FFu) << what;
    EXPECT_STREQ(screen_->TextLayer()->GetText(), "other") << what;
    EXPECT_EQ(context_->SceneTitle(), "x") << what;
  }
  std::vector<uint8_t> Bytes(const std::string& path) {
    return platform::ReadWholeFile(path).value_or(std::vector<uint8_t>{});
  }

  test::TempDir dir_;
};

TEST_F(GameSaveTest, SlotFileLayout) {
  Play();
  const std::string path = SlotPath(0);
  EXPECT_EQ(path, GetSaveRoot() + "Save/Save00.sav");
  EXPECT_EQ(ThumbnailPath(89), GetSaveRoot() + "Save/Save89.bmp");
  EXPECT_EQ(QuickSavePath(), GetSaveRoot() + "Save/Save999.sav");
  const std::time_t before = std::time(nullptr);
  ASSERT_TRUE(WriteSaveFile(path.c_str()));
  const std::vector<uint8_t> file = Bytes(path);
  std::vector<uint8_t> block;
  screen_->WriteSaveBlock(block);
  const std::string title = "\xEF\xBC\x93\xE7\xAB\xA0";
  ASSERT_EQ(file.size(), 53 + title.size() + 4 + block.size());

  std::tm local{};
  localtime_r(&before, &local);
  struct Field {
    size_t offset;
    int32_t value;
    const char* name;
  };
  const Field fields[] = {
      {5, 11, "screen id"},
      {25, local.tm_mon, "month 0-11"},
      {29, local.tm_year, "years since 1900"},
      {45, 3, "ScenarioType"},
      {49, int32_t(title.size()), "title length"},
      {53 + title.size(), 0, "sound block: no channels"},
  };
  EXPECT_EQ(std::memcmp(file.data(), "RURUZ", 5), 0);
  for (const Field& f : fields) EXPECT_EQ(platform::LoadLeInt32(&file[f.offset]), f.value) << f.name;
  const int32_t second = platform::LoadLeInt32(&file[9]), minute = platform::LoadLeInt32(&file[13]);
  const int32_t hour = platform::LoadLeInt32(&file[17]), day = platform::LoadLeInt32(&file[21]);
  EXPECT_TRUE(second >= 0 && second <= 60 && minute >= 0 && minute < 60 && hour >= 0 && hour < 24);
  EXPECT_TRUE(day >= 1 && day <= 31);
  EXPECT_EQ(std::string(file.begin() + 53, file.begin() + 53 + long(title.size())), title);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), file.end() - long(block.size())))
      << "the story screen's block closes the file";

  int32_t time[9];
  std::string readTitle;
  int32_t type = 0;
  ASSERT_TRUE(ReadSaveHeader(path.c_str(), time, readTitle, type));
  EXPECT_EQ(readTitle, title);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(time[kTimeYear], local.tm_year);
  EXPECT_FALSE(ReadSaveHeader(SlotPath(1).c_str(), time, readTitle, type)) << "missing";
}

TEST_F(GameSaveTest, RoundTripRestoresTheStillPage) {
  Play();
  const std::string path = SlotPath(4);
  ASSERT_TRUE(WriteSaveFile(path.c_str()));
  auto* title = new CScreenLayer(Root(), 0);
  auto* file = new CScreenLayer(Root(), 15);
  layers_->ScreenHistory() = {title, manager_, file};
  Scramble();
  context_->messageIndex = 0;
  auto replay = std::make_unique<CScenarioContext>(nullptr);
  replay->SetStoresProgress(false);
  context_->SetNested(std::move(replay));

  ASSERT_TRUE(ReadSaveFile(path.c_str()));
  EXPECT_EQ(context_->Nested(), nullptr) << "a scene replay ends";
  EXPECT_EQ(context_->SceneTitle(), "\xEF\xBC\x93\xE7\xAB\xA0");
  EXPECT_EQ(context_->messageIndex, 1);
  EXPECT_STREQ(context_->GetCurrentLabelName(), "main@start");
  EXPECT_EQ(screen_->BaseFill()->GetColour(), 0xFF0000u);
  EXPECT_EQ(screen_->Speaker(), "hero");
  EXPECT_STREQ(screen_->TextLayer()->GetText(), "saved text");
  EXPECT_TRUE(context_->paused) << "the page waits for a click";
  EXPECT_EQ(layers_->ScreenHistory(), (std::vector<CFrameLayer*>{title, manager_}));

  // From the title the history has no story screen: it stays as it is.
  layers_->ScreenHistory() = {title};
  ASSERT_TRUE(ReadSaveFile(path.c_str()));
  EXPECT_EQ(layers_->ScreenHistory(), (std::vector<CFrameLayer*>{title}));
}

TEST_F(GameSaveTest, DamagedFilesAreRefusedAndChangeNothing) {
  Play();
  const std::string good = SlotPath(0), bad = SlotPath(1);
  ASSERT_TRUE(WriteSaveFile(good.c_str()));
  const std::vector<uint8_t> file = Bytes(good);
  const size_t titleEnd = 53 + 6;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
  for (size_t cut = 0; cut < file.size(); ++cut)
    cases.emplace_back("cut at " + std::to_string(cut), std::vector<uint8_t>(file.begin(), file.begin() + long(cut)));
  for (size_t i = 0; i < 5; ++i) {
    auto v = file;
    v[i] ^= 0x20;
    cases.emplace_back("magic byte " + std::to_string(i), v);
  }
  auto patched = [&](const char* name, size_t at, uint32_t value) {
    auto v = file;
    platform::StoreLe32(&v[at], value);
    cases.emplace_back(name, v);
  };
  patched("screen id 15", 5, 15);
  patched("huge title", 49, 0x7FFFFFFF);
  patched("huge sound count", titleEnd, 0x7FFFFFFF);
  patched("huge story title", titleEnd + 4, 0x7FFFFFFF);
  {
    auto v = file;
    v.push_back(0);
    cases.emplace_back("trailing byte", v);
  }
  {
    // The label "main@start" inside the story block renamed.
    auto v = file;
    auto at = std::search(v.begin() + long(titleEnd), v.end(), "main@start", "main@start" + 10);
    ASSERT_NE(at, v.end());
    at[5] = 'X';
    cases.emplace_back("unknown label", v);
  }
  patched("message index outside the label", titleEnd + 4 + 4 + 6 + 4 + 10, 7);

  Scramble();
  layers_->ScreenHistory() = {manager_};
  for (const auto& [name, bytes] : cases) {
    test::WriteFile(bad, std::string(bytes.begin(), bytes.end()));
    EXPECT_FALSE(ReadSaveFile(bad.c_str())) << name;
    EXPECT_FALSE(RequestLoad(bad.c_str())) << name;
    ExpectScrambled(name);
  }
  EXPECT_EQ(layers_->ScreenHistory().size(), 1u);
  EXPECT_EQ(Bytes(good), file) << "the other slot is untouched";
  EXPECT_TRUE(ReadSaveFile(good.c_str()));
}

TEST_F(GameSaveTest, QuickSaveAndLoad) {
  RecordingBoxes boxes;
  auto* interval = new CIntervalScreenLayer(Root());
  new CEffectScreenFrameLayer(Root());
  auto* title = new CScreenLayer(Root(), 0);
  layers_->SetCurrentScreen(manager_);
  manager_->SetVisible(true);
  title->SetVisible(false);
  interval->SetVisible(false);
  Play();

  for (bool nested : {true, false}) {
    SCOPED_TRACE(nested ? "nested" : "main");
    if (nested) {
      auto replay = std::make_unique<CScenarioContext>(nullptr);
      replay->SetStoresProgress(false);
      context_->SetNested(std::move(replay));
    } else {
      context_->DestroyNested();
    }
    screen_->OnCommand(ADVCMD_QUICK_SAVE, 0, 0);
    EXPECT_EQ(platform::FileExists(QuickSavePath()), !nested);
  }
  EXPECT_FALSE(platform::FileExists(GetSaveRoot() + "Save/Save999.bmp")) << "the quick slot has no thumbnail";
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0],
            "mbyes:\x83\x4E\x83\x43\x83\x62\x83\x4E\x83\x5A\x81\x5B\x83\x75\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42");

  Settings().quickLoadConfirm = 0;
  screen_->OnCommand(ADVCMD_QUICK_LOAD, 0, 0);
  EXPECT_TRUE(IsScreenTransitionRunning());
  EXPECT_EQ(interval->GetTargetScreenId(), kIdAdvManager);
  EXPECT_STREQ(interval->GetSavePath(), QuickSavePath().c_str());
  EXPECT_TRUE(layers_->IsHistoryEnabled());

  // A damaged quick slot is refused with a box.
  test::WriteFile(QuickSavePath(), "RURUZ");
  interval->RequestLoad(-1, "");
  boxes.boxes.clear();
  EXPECT_FALSE(LoadGameFromSlot(QuickSavePath()));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0], std::string("mbyes:") + kSaveBrokenText);
  EXPECT_EQ(interval->GetTargetScreenId(), -1);
}

TEST_F(GameSaveTest, AFailedWriteKeepsTheOldFileAndSaysSo) {
  RecordingBoxes boxes;
  Play();
  const std::string path = SlotPath(2);
  ASSERT_TRUE(WriteSaveFile(path.c_str()));
  const auto old = Bytes(path);
  EXPECT_FALSE(SaveGameToSlot(GetSaveRoot() + "Missing/Save02.sav"));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0], std::string("mbyes:") + kSaveFailedText);
  EXPECT_EQ(Bytes(path), old);
  // A temporary file a killed save left is removed at the next start.
  test::WriteFile(GetSaveRoot() + "Save/Save03.sav.tmpAbCdEf", "x");
  InstallGameSave();
  EXPECT_FALSE(platform::FileExists(GetSaveRoot() + "Save/Save03.sav.tmpAbCdEf"));
  EXPECT_TRUE(platform::FileExists(path));
  CIntervalScreenLayer::SetSaveFileReader(nullptr);
}

}  // namespace
}  // namespace velmora
