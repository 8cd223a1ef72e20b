// Save slot files: the byte layout, the round trip through a fresh story
// screen, refused files, the quick slot.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "adv/AdvScreenFixture.h"
#include "adv/AdvStageLayer.h"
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
#include "scenario/ScenarioImageFile.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

// Stands in for the scenario dialogs while it lives: it registers itself in AppContext, records
// each message box as "design:text" and drops alerts; the destructor unregisters it so no stale
// pointer is left.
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
    // The Save directory must exist before any slot is written; only the failed-write test aims at
    // a directory that does not.
    platform::MakeDirectories(GetSaveRoot() + "Save");
    // Blank lines separate the messages, so the label gets the two or more message starts that
    // Play's message index 1 needs.
    test::WriteFile(dir_ / "main.txt", "start:\n\x82\xA0\n\n\x82\xA2\n\n\x82\xA4\n\n");  // あ い う
    auto image = std::make_unique<CScenarioCompile>();
    image->SetErrorLogPath("");
    EXPECT_TRUE(image->Compile(dir_ / "main.txt"));
    SetContext(std::move(image));
    // Checked here so a broken compile fails in the fixture rather than as a wrong offset in a
    // later test.
    const ScenarioLabel* label = context_->Image().FindLabel("main@start");
    EXPECT_TRUE(label && label->MessageStartCount() >= 2);
  }

  // A still page of the scenario with a changed screen.
  void Play() {
    // messageIndex 1 is the second message start; the title and ScenarioType 3 both end up in the
    // file header.
    context_->SetLabel("main@start");
    context_->messageIndex = 1;
    context_->SetSceneTitle("\xEF\xBC\x93\xE7\xAB\xA0");  // ３章
    context_->SetVariable("ScenarioType", 3);
    Send(ADVMSG_SETBASEFILL, 0, "Red");
    Send(ADVMSG_SPEAKER, 0, "hero");
    Page("saved text");
  }
  // Moves the fill, text and title away from Play's values, so a load that restores them, or a
  // refused one that leaves them alone, can be told apart.
  void Scramble() {
    Send(ADVMSG_RESET);
    Send(ADVMSG_SETBASEFILL, 0, "blue");
    Page("other");
    context_->SetSceneTitle("x");
  }
  void ExpectScrambled(const std::string& what) {
    // Blue reads back as 0x0000FF, against the 0xFF0000 that Play's red gives.
    EXPECT_EQ(screen_->BaseFill()->GetColour(), 0x0000FFu) << what;
    EXPECT_STREQ(screen_->TextLayer()->GetText(), "other") << what;
    EXPECT_EQ(context_->SceneTitle(), "x") << what;
  }
  std::vector<uint8_t> Bytes(const std::string& path) {
    // A missing or unreadable file reads as an empty vector, so comparisons fail instead of
    // throwing.
    return platform::ReadWholeFile(path).value_or(std::vector<uint8_t>{});
  }
  // `velmora-tool save dump` against this test's scenario.
  test::CommandResult Dump(const std::string& path) {
    // The scenario image is written once per test directory and passed to the tool so it can check
    // the labels in the story block.
    const std::string scenario = dir_ / "Scenario.dat";
    if (!platform::FileExists(scenario)) {
      EXPECT_TRUE(WriteScenarioImage(context_->Image(), scenario));
    }
    return test::RunCommand({test::ToolPath(), "save", "dump", path, "--scenario", scenario});
  }

  test::TempDir dir_;
};

TEST_F(GameSaveTest, SlotFileLayout) {
  Play();
  const std::string path = SlotPath(0);
  // Slot numbers take two digits; the quick slot is 999.
  EXPECT_EQ(path, GetSaveRoot() + "Save/Save00.sav");
  EXPECT_EQ(ThumbnailPath(89), GetSaveRoot() + "Save/Save89.bmp");
  EXPECT_EQ(QuickSavePath(), GetSaveRoot() + "Save/Save999.sav");
  // Taken before the write, so month and year match unless the write crosses a month or year
  // boundary.
  const std::time_t before = std::time(nullptr);
  ASSERT_TRUE(WriteSaveFile(path.c_str()));
  const std::vector<uint8_t> file = Bytes(path);
  std::vector<uint8_t> block;
  screen_->WriteSaveBlock(block);
  const std::string title = "\xEF\xBC\x93\xE7\xAB\xA0";
  // A 53-byte header up to the title, the title bytes, a 4-byte sound count and the story block:
  // with this six-byte title, 63 bytes plus the block.
  ASSERT_EQ(file.size(), 53 + title.size() + 4 + block.size());

  std::tm local{};
  localtime_r(&before, &local);
  struct Field {
    size_t offset;
    int32_t value;
    const char* name;
  };
  // Offsets of little-endian 32-bit fields: the screen id after the five magic bytes, nine time
  // ints from byte 9 to 44 (month at 25, year at 29), ScenarioType at 45, the title length at 49
  // and the sound count right after the title.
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
  // A second of 60 allows for a leap second.
  EXPECT_TRUE(second >= 0 && second <= 60 && minute >= 0 && minute < 60 && hour >= 0 && hour < 24);
  EXPECT_TRUE(day >= 1 && day <= 31);
  EXPECT_EQ(std::string(file.begin() + 53, file.begin() + 53 + long(title.size())), title);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), file.end() - long(block.size())))
      << "the story screen's block closes the file";

  // Nine ints, one for each time field in the header.
  int32_t time[9];
  std::string readTitle;
  int32_t type = 0;
  ASSERT_TRUE(ReadSaveHeader(path.c_str(), time, readTitle, type));
  EXPECT_EQ(readTitle, title);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(time[kTimeYear], local.tm_year);
  // A missing slot yields no header.
  EXPECT_FALSE(ReadSaveHeader(SlotPath(1).c_str(), time, readTitle, type)) << "missing";
}

TEST_F(GameSaveTest, RoundTripRestoresTheStillPage) {
  Play();
  const std::string path = SlotPath(4);
  ASSERT_TRUE(WriteSaveFile(path.c_str()));
  // The history holds a title screen, the story screen and a file screen with id 15, the order a
  // load started from the file screen would see.
  auto* title = new CScreenLayer(Root(), 0);
  auto* file = new CScreenLayer(Root(), 15);
  layers_->ScreenHistory() = {title, manager_, file};
  Scramble();
  // Reset to 0 so the load has to bring back 1.
  context_->messageIndex = 0;
  // A nested replay context, which the load must discard.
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
  // The history is cut right after the story screen, so the file screen goes.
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
  // End of the header: 53 bytes plus the six-byte title.
  const size_t titleEnd = 53 + 6;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
  // Every prefix, from the empty file up to all but the last byte.
  for (size_t cut = 0; cut < file.size(); ++cut)
    cases.emplace_back("cut at " + std::to_string(cut), std::vector<uint8_t>(file.begin(), file.begin() + long(cut)));
  // XOR with 0x20 changes one magic byte per case.
  for (size_t i = 0; i < 5; ++i) {
    auto v = file;
    v[i] ^= 0x20;
    cases.emplace_back("magic byte " + std::to_string(i), v);
  }
  // Each patch writes one little-endian 32-bit value into a copy of the good file.
  auto patched = [&](const char* name, size_t at, uint32_t value) {
    auto v = file;
    platform::StoreLe32(&v[at], value);
    cases.emplace_back(name, v);
  };
  // A screen id of 15 in the header is refused.
  patched("screen id 15", 5, 15);
  patched("huge title", 49, 0x7FFFFFFF);
  patched("huge sound count", titleEnd, 0x7FFFFFFF);
  // titleEnd + 4 is the first int of the story block.
  patched("huge story title", titleEnd + 4, 0x7FFFFFFF);
  {
    auto v = file;
    // The file must end exactly where the story block ends.
    v.push_back(0);
    cases.emplace_back("trailing byte", v);
  }
  {
    // The label "main@start" inside the story block renamed.
    auto v = file;
    // Searching after the header finds the label inside the story block; byte 5 is its 's', so the
    // label becomes "main@Xtart".
    auto at = std::search(v.begin() + long(titleEnd), v.end(), "main@start", "main@start" + 10);
    ASSERT_NE(at, v.end());
    at[5] = 'X';
    cases.emplace_back("unknown label", v);
  }
  // Past the sound count, a length and six title bytes, a length and the ten label bytes lies the
  // message index; 7 is beyond the messages the label has.
  patched("message index outside the label", titleEnd + 4 + 4 + 6 + 4 + 10, 7);

  Scramble();
  // A refused load must not touch the history either; it still has one entry at the end.
  layers_->ScreenHistory() = {manager_};
  RecordingBoxes boxes;
  // Slot 0's thumbnail must survive every refused load of slot 1.
  const auto goodThumbnail = "thumbnail";
  test::WriteFile(ThumbnailPath(0), goodThumbnail);
  for (const auto& [name, bytes] : cases) {
    test::WriteFile(bad, std::string(bytes.begin(), bytes.end()));
    EXPECT_FALSE(ReadSaveFile(bad.c_str())) << name;
    boxes.boxes.clear();
    EXPECT_FALSE(LoadGameFromSlot(bad)) << name;
    // Each refused load shows exactly one box, of design "mbyes" with the broken-file text.
    EXPECT_EQ(boxes.boxes, std::vector<std::string>{std::string("mbyes:") + kSaveBrokenText}) << name;
    ExpectScrambled(name);
    // A header that cannot be read shows an empty slot.
    int32_t time[9];
    std::string title;
    int32_t type;
    // The header still reads when the file reaches titleEnd and keeps both the magic and the title
    // length 6: "screen id 15" and all later damage read, "huge title" and cuts up to 58 do not,
    // and a cut at 59 does.
    const bool headerWhole = bytes.size() >= titleEnd && std::equal(file.begin(), file.begin() + 5, bytes.begin()) &&
                             platform::LoadLe32(&bytes[49]) == titleEnd - 53;
    EXPECT_EQ(ReadSaveHeader(bad.c_str(), time, title, type), headerWhole) << name;
    // The tool lists through the same check (one run per kind of damage
    // and a cut inside each part of the file: a run costs a process).
    const bool cut = name.starts_with("cut at ");
    const size_t at = cut ? bytes.size() : 0;
    if (!cut || at == 0 || at == 4 || at == titleEnd - 1 || at == titleEnd + 2 || at == titleEnd + 20 ||
        at == file.size() / 2 || at == file.size() - 1) {
      const auto dump = Dump(bad);
      // Exit code 1 with "refused at byte" on stderr marks a refused file.
      EXPECT_EQ(dump.exitCode, 1) << name << "\n" << dump.err;
      EXPECT_NE(dump.err.find("refused at byte"), std::string::npos) << name;
    }
  }
  EXPECT_EQ(layers_->ScreenHistory().size(), 1u);
  // Refused loads write nothing back to the good slot.
  EXPECT_EQ(Bytes(good), file) << "the other slot is untouched";
  EXPECT_EQ(Bytes(ThumbnailPath(0)), std::vector<uint8_t>(goodThumbnail, goodThumbnail + 9));
  // The good slot still dumps and loads after all of this.
  EXPECT_EQ(Dump(good).exitCode, 0);
  EXPECT_TRUE(ReadSaveFile(good.c_str()));
}

TEST_F(GameSaveTest, SaveDumpListsEveryFieldInFileOrder) {
  Play();
  const std::string first = SlotPath(0), second = SlotPath(1);
  ASSERT_TRUE(WriteSaveFile(first.c_str()));
  // A second save of the same state, compared with the first below.
  ASSERT_TRUE(WriteSaveFile(second.c_str()));
  const auto dump = Dump(first);
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  // Fields in the order of the file, from the header to the last block.
  const char* const lines[] = {
      "magic\tRURUZ\n",
      "screen\t11\n",
      "scenario_type\t3\n",
      "sound.count\t0\n",
      "story.state.label\tmain@start\n",
      "story.state.message\t1\n",
      "story.base_fill\t16711680\n",
      "story.stage1.camera_zoom\t",
      "story.stage1.background.scale\t",
      "story.stage1.chara.time_of_day\t",
      "story.stage1.chips.count\t0\n",
      "story.stage2.camera_x\t",
      "story.stage2.chips.count\t0\n",
      "story.active_stage\t",
      "story.speaker\thero\n",
      "story.text\tsaved text\n",
      "story.choices.shown\t0\n",
  };
  // The leading newline lets the first line match as well; each search starts after the previous
  // match, so the lines must come in this order.
  const std::string listing = "\n" + dump.out;
  size_t at = 0;
  for (const char* line : lines) {
    // Entries without a trailing newline match only the name, so their values are not checked.
    const size_t found = listing.find(std::string("\n") + line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << dump.out;
    at = found + 1;
  }
  // The time is one line; two saves of one state differ in nothing else.
  auto withoutTime = [](const std::string& text) {
    std::string out;
    size_t timeLines = 0;
    for (size_t start = 0; start < text.size();) {
      const size_t end = text.find('\n', start);
      const std::string line = text.substr(start, end - start);
      // Lines starting with "time\t" are counted and dropped; eight spaces mean nine fields.
      if (line.rfind("time\t", 0) == 0) {
        ++timeLines;
        EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 8) << "nine fields: " << line;
      } else {
        out += line + "\n";
      }
      // The last line may lack a newline: find returns npos and the loop ends.
      start = end == std::string::npos ? text.size() : end + 1;
    }
    EXPECT_EQ(timeLines, 1u);
    return out;
  };
  // Apart from the time, two saves of one state list the same lines.
  EXPECT_EQ(withoutTime(dump.out), withoutTime(Dump(second).out));
  EXPECT_EQ(dump.out.find('\r'), std::string::npos);

  // A missing subcommand, a missing path, an unknown verb or an extra argument each exit with 2.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"save"}, {"save", "dump"}, {"save", "list", first}, {"save", "dump", first, "x"}}) {
    std::vector<std::string> argv{test::ToolPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    EXPECT_EQ(test::RunCommand(argv).exitCode, 2) << args.size();
  }
}

TEST_F(GameSaveTest, QuickSaveAndLoad) {
  RecordingBoxes boxes;
  // The interval screen, a transition layer and a title screen are what a quick load needs for its
  // transition; the story screen is made current and visible.
  auto* interval = new CIntervalScreenLayer(Root());
  new CEffectScreenFrameLayer(Root());
  auto* title = new CScreenLayer(Root(), 0);
  layers_->SetCurrentScreen(manager_);
  manager_->SetVisible(true);
  title->SetVisible(false);
  interval->SetVisible(false);
  Play();

  // The nested pass runs first: with a replay nested, the quick save writes no file; without it,
  // the file appears.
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
  // The two quick save commands show one box between them.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0],
            "mbyes:\x83\x4E\x83\x43\x83\x62\x83\x4E\x83\x5A\x81\x5B\x83\x75\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42");

  // A value of 0 lets the quick load go straight to the transition.
  Settings().quickLoadConfirm = 0;
  screen_->OnCommand(ADVCMD_QUICK_LOAD, 0, 0);
  EXPECT_TRUE(IsScreenTransitionRunning());
  // The interval screen is set to load the quick slot into the story screen.
  EXPECT_EQ(interval->GetTargetScreenId(), kIdAdvManager);
  EXPECT_STREQ(interval->GetSavePath(), QuickSavePath().c_str());
  EXPECT_TRUE(layers_->IsHistoryEnabled());

  // A damaged quick slot is refused with a box.
  test::WriteFile(QuickSavePath(), "RURUZ");
  // Resets the interval screen's target, so the checks below can see that a refused load set none.
  interval->RequestLoad(-1, "");
  boxes.boxes.clear();
  EXPECT_FALSE(LoadGameFromSlot(QuickSavePath()));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0], std::string("mbyes:") + kSaveBrokenText);
  // No target means no transition to a failed load.
  EXPECT_EQ(interval->GetTargetScreenId(), -1);
}

TEST_F(GameSaveTest, AFailedWriteKeepsTheOldFileAndSaysSo) {
  RecordingBoxes boxes;
  Play();
  const std::string path = SlotPath(2);
  ASSERT_TRUE(WriteSaveFile(path.c_str()));
  const auto old = Bytes(path);
  // The Missing directory does not exist, so the write fails with one box and slot 2 stays as it
  // was.
  EXPECT_FALSE(SaveGameToSlot(GetSaveRoot() + "Missing/Save02.sav"));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0], std::string("mbyes:") + kSaveFailedText);
  EXPECT_EQ(Bytes(path), old);
  // A temporary file a killed save left is removed at the next start.
  test::WriteFile(GetSaveRoot() + "Save/Save03.sav.tmpAbCdEf", "x");
  // InstallGameSave deletes the leftover .tmp file and keeps the real slots.
  InstallGameSave();
  EXPECT_FALSE(platform::FileExists(GetSaveRoot() + "Save/Save03.sav.tmpAbCdEf"));
  EXPECT_TRUE(platform::FileExists(path));
  // Clears the interval screen's save reader after the install.
  CIntervalScreenLayer::SetSaveFileReader(nullptr);
}

// Where the child writing a save stops (and is killed).
struct KillPoint {
  platform::AtomicWriteStep step;
  size_t bytes;  // for kWrote: bytes in the temporary file
};
// A global because the hook is a plain function; it is set before the fork, so the child sees its
// own copy.
KillPoint g_killPoint;

// Only the .sav write stops, and for kWrote only at the exact byte count. SIGSTOP cannot be
// caught, so the child halts there until the parent kills it.
void StopAtKillPoint(const std::string& path, platform::AtomicWriteStep step, size_t bytes) {
  if (path.ends_with(".sav") && step == g_killPoint.step &&
      (step != platform::AtomicWriteStep::kWrote || bytes == g_killPoint.bytes)) {
    raise(SIGSTOP);
  }
}

TEST_F(GameSaveTest, AKilledSaveLeavesTheOldOrTheNewFileWhole) {
  const std::string path = SlotPath(5), probe = SlotPath(6);
  Scramble();
  ASSERT_TRUE(WriteSaveFile(path.c_str()));
  const std::vector<uint8_t> old = Bytes(path);
  Play();
  ASSERT_TRUE(WriteSaveFile(probe.c_str()));
  const std::vector<uint8_t> fresh = Bytes(probe);
  // The probe exists only to give the new bytes; it is removed so the directory count below sees
  // just the slot and temporary files.
  std::filesystem::remove(probe);
  // Block starts: header, sound block, story block (interpreter state, then
  // the two stages each ending with its chips), choices last.
  const size_t sound = 53 + context_->SceneTitle().size();
  const size_t story = sound + 4;
  std::vector<uint8_t> state, stage1;
  context_->WriteState(state);
  screen_->Stage(0)->WriteBlock(stage1);
  // After the interpreter state, one 4-byte field comes before the first stage.
  const size_t stage = story + state.size() + 4;
  using Step = platform::AtomicWriteStep;
  const std::pair<const char*, KillPoint> points[] = {
      {"before the first byte", {Step::kOpened, 0}},
      {"inside the magic", {Step::kWrote, 3}},
      {"inside the title", {Step::kWrote, sound - 2}},
      {"inside the sound block", {Step::kWrote, sound + 2}},
      {"inside the interpreter state", {Step::kWrote, story + 6}},
      {"inside the first stage", {Step::kWrote, stage + 5}},
      {"inside the first stage's chips", {Step::kWrote, stage + stage1.size() - 2}},
      {"inside the second stage", {Step::kWrote, stage + stage1.size() + 5}},
      {"before the last byte", {Step::kWrote, fresh.size() - 1}},
      {"all written, before the rename", {Step::kSynced, 0}},
      {"after the rename", {Step::kRenamed, 0}},
  };
  // The time fields may differ between the probe and the child's save.
  auto sameButTime = [](std::vector<uint8_t> a, std::vector<uint8_t> b) {
    // Zeroes bytes 9 to 44, the nine time ints.
    if (a.size() != b.size() || a.size() < 45) return false;
    std::fill(a.begin() + 9, a.begin() + 45, 0);
    std::fill(b.begin() + 9, b.begin() + 45, 0);
    return a == b;
  };
  for (const auto& [name, point] : points) {
    SCOPED_TRACE(name);
    // Each round starts from the old file.
    test::WriteFile(path, std::string(old.begin(), old.end()));
    g_killPoint = point;
    // Flushes the stdio buffers so the child does not write the parent's pending output a second
    // time.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      platform::SetAtomicWriteHook(&StopAtKillPoint);
      // The child writes the new state; the hook stops it at the chosen point.
      WriteSaveFile(path.c_str());
      // _exit skips the test framework's exit handlers in the child.
      _exit(0);
    }
    int status = 0;
    // WUNTRACED makes waitpid return when the child stops, not only when it ends.
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    EXPECT_TRUE(WIFSTOPPED(status)) << "the save never reached the point";
    kill(child, SIGKILL);
    if (WIFSTOPPED(status)) {
      // The stopped child still has to be reaped after the kill.
      ASSERT_EQ(waitpid(child, &status, 0), child);
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    const std::vector<uint8_t> now = Bytes(path);
    // Only a kill after the rename shows the new file; every earlier point leaves the old one.
    const bool renamed = point.step == Step::kRenamed;
    if (renamed) {
      EXPECT_TRUE(sameButTime(now, fresh)) << "the new file, whole";
    } else {
      EXPECT_EQ(now, old) << "the old file, whole";
    }
    // What the kill left beside the slot is never a slot, and goes at the
    // next start.
    size_t left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(GetSaveRoot() + "Save"))
      left += entry.path().filename().string().find(".tmp") != std::string::npos;
    // Before the rename, the temporary file is left beside the slot.
    EXPECT_EQ(left, renamed ? 0u : 1u);
    InstallGameSave();
    CIntervalScreenLayer::SetSaveFileReader(nullptr);
    for (const auto& entry : std::filesystem::directory_iterator(GetSaveRoot() + "Save"))
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    // The cleanup leaves the slot exactly as the kill left it.
    EXPECT_EQ(Bytes(path), now);
  }
}

}  // namespace
}  // namespace velmora
