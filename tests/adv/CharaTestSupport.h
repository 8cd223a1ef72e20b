// A small game for the character tests: ADV/Chara.pak with a few composite
// characters and Screen.pak with the emotion marks and the y-offset table,
// made once per test program; a fixture with the reference device, a
// manual clock, seed 0, a script with tn_shirt and a character manager.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "adv/CharaFrame.h"
#include "adv/CharaManager.h"
#include "base/AppContext.h"
#include "base/AppSystem.h"
#include "layer/LayerTestSupport.h"
#include "platform/HeadlessWindow.h"
#include "scenario/AdvMessage.h"
#include "scenario/ScenarioContext.h"
#include "scenario/ScenarioHost.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

namespace velmora::test {

// Message boxes, recorded instead of shown.
class RecordingDialogs : public IScenarioDialogs {
 public:
  // Each box is stored as its design and text joined by ':', so a test can check the design with a
  // prefix such as "mbyes:".
  void ShowMessageBox(std::string_view design, std::string_view text) override {
    boxes.push_back(std::string(design) + ":" + std::string(text));
  }
  // Alerts drop their second argument and go into the same list with an "alert:" prefix.
  void ShowAlert(std::string_view text, std::string_view) override { boxes.push_back("alert:" + std::string(text)); }
  std::vector<std::string> boxes;
};

// An RGBA picture: a body colour with a head band of another colour on top.
inline void WriteCharaPicture(const std::string& path, int width, int height, uint32_t body, uint32_t head) {
  // The top quarter of the rows, y < height / 4, takes the head colour, so an 80-row picture has a
  // 20-row band. Each colour is 0xRRGGBB, split into bytes, with alpha always 255.
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = y < height / 4 ? head : body;
      uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      p[0] = static_cast<uint8_t>(c >> 16);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c);
      p[3] = 255;
    }
  }
  // The folder is everything before the last '/'; an empty .keep is written there before the PNG.
  std::string folder = path.substr(0, path.rfind('/'));
  WriteFile(folder + "/.keep", "");
  ASSERT_TRUE(WritePngRgba(path, rgba.data(), width, height));
}

// The game folder with both archives; the working folder moves into it for the scope.
class ScopedCharaGame {
 public:
  // The function-local statics build the game once for the whole test program, and later instances
  // reuse the folder and the first result. Each instance then moves the working folder into it.
  ScopedCharaGame() {
    static TempDir dir;
    static bool made = Make(dir);
    ok_ = made;
    // getcwd with a null buffer returns a malloc'd string, freed here. If it fails, previous_
    // stays empty and the destructor does not move back.
    char* cwd = getcwd(nullptr, 0);
    if (cwd) {
      previous_ = cwd;
      free(cwd);
    }
    EXPECT_EQ(chdir(dir.path().c_str()), 0);
  }
  ~ScopedCharaGame() {
    if (!previous_.empty()) {
      EXPECT_EQ(chdir(previous_.c_str()), 0);
    }
  }
  bool ok() const { return ok_; }

 private:
  // Each character gets its picture, a white shirt picture a quarter of its height, and a .cpc
  // with two parts. The base part is at 0,0. The shirt part starts halfway down and is w wide and
  // h / 4 high, and its picture name has a "__" prefix.
  static void Chara(const TempDir& dir, const std::string& folder, const std::string& name, int w, int h, uint32_t body,
                    uint32_t head) {
    const std::string base = dir / ("stage/Chara/" + folder);
    WriteCharaPicture(base + "/" + name + ".png", w, h, body, head);
    // Part row 1 (tn_shirt 1): a white shirt over the middle of the picture.
    WriteCharaPicture(base + "/" + name + "_shirt.png", w, h / 4, 0xFFFFFF, 0xFFFFFF);
    WriteFile(base + "/" + name + ".cpc", "base,,0,0,0,0," + name + ".png\nshirt,,0," + std::to_string(h / 2) + "," +
                                              std::to_string(w) + "," + std::to_string(h / 4) + ",__" + name +
                                              "_shirt.png\n");
  }
  static bool Make(const TempDir& dir) {
    // Only these pictures go into the archive, so an expression such as "nosuch" has none. k0 to
    // k10 are eleven tiny characters for the frame-limit test.
    Chara(dir, "day/ha/st01", "normal", 40, 80, 0xC03030, 0xF0C0A0);
    Chara(dir, "day/ha/st01", "smile", 40, 80, 0x30A030, 0xF0C0A0);
    Chara(dir, "evening/ha/st01", "normal", 40, 80, 0xE08020, 0x804020);
    Chara(dir, "day/hb/st01", "normal", 40, 80, 0x3050D0, 0xF0E0C0);
    Chara(dir, "evening/hb/st01", "normal", 40, 80, 0x203080, 0x807060);
    Chara(dir, "day/ha_b/st01", "normal", 60, 100, 0xE0D040, 0x806010);
    for (int i = 0; i < 11; ++i) Chara(dir, "day/k" + std::to_string(i) + "/st01", "normal", 8, 16, 0x808080, 0x404040);
    const struct {
      const char* name;
      uint32_t colour;
    } marks[] = {{"Question", 0xFF00FF},        {"Indignation02", 0xFF0000}, {"Indignation01_1", 0xFF8000},
                 {"Indignation01_2", 0x00FF80}, {"Sweat01", 0x00C0FF},       {"Sweat02_1", 0x0080FF},
                 {"Sweat02_2", 0x8000FF},       {"Thunder", 0xFFFF00},       {"Glad01_1", 0xFF80C0},
                 {"Glad01_2", 0x80FF00}};
    for (const auto& mark : marks) {
      WriteCharaPicture(dir / ("stage/Screen/Emotion/" + std::string(mark.name) + ".png"), 12, 12, mark.colour,
                        mark.colour);
    }
    // The y-offset table gives hb -20 and leaves ha's value empty.
    WriteFile(dir / "stage/Screen/adv/charayoffset.csv", "hb,-20\nha,\n");
    WriteFile(dir / "ADV/.keep", "");
    // Both archives are built from the staged folders with the project tool. Make reports success
    // only if both commands exit with 0.
    auto a = RunCommand({ToolPath(), "pak", "create", dir / "stage/Chara", dir / "ADV/Chara.pak"});
    EXPECT_EQ(a.exitCode, 0) << a.err;
    auto b = RunCommand({ToolPath(), "pak", "create", dir / "stage/Screen", dir / "Screen.pak"});
    EXPECT_EQ(b.exitCode, 0) << b.err;
    return a.exitCode == 0 && b.exitCode == 0;
  }

  std::string previous_;
  bool ok_ = false;
};

// The interpreter's record of a CHAR argument text (second and third words swapped).
inline CharWordRecord CharRecord(const std::string& args) {
  CharWordRecord record;
  // Word 1 (the expression) goes to slot 2 and word 2 (the pose) to slot 1, so "ha smile st01"
  // stores "ha", "st01", "smile". Words past the sixth are dropped, and each word is cut to 15
  // characters.
  static constexpr int kSlotOfWord[6] = {0, 2, 1, 3, 4, 5};
  std::vector<std::string_view> words = CCharaManager::SplitWords(args);
  for (size_t i = 0; i < words.size() && i < 6; ++i) {
    std::string_view w = words[i].substr(0, 15);
    std::copy(w.begin(), w.end(), record.slots[kSlotOfWord[i]]);
  }
  return record;
}

class CharaFixture : public ::testing::Test {
 protected:
  // Members are built in declaration order, so game_ has already moved into the game folder before
  // the scene, system and manager are made. The dialogs, system and script are published through
  // AppContext for the code under test.
  CharaFixture() : clockScope_(clock_), scene_(0x203040), system_({}, 0) {
    EXPECT_TRUE(game_.ok());
    AppContext().scenarioDialogs = &dialogs_;
    AppContext().system = &system_;
    script_ = std::make_unique<CScenarioContext>(nullptr);
    AppContext().scriptContext = script_.get();
    chara_ = new CCharaManager(scene_.Root(), 2);
  }
  // The global pointers are cleared so no later test reaches this fixture's objects. window is
  // cleared too because a test may set it.
  ~CharaFixture() override {
    AppContext().scriptContext = nullptr;
    AppContext().system = nullptr;
    AppContext().scenarioDialogs = nullptr;
    AppContext().window = nullptr;
  }

  void Char(const std::string& args) {
    CharWordRecord record = CharRecord(args);
    // The record lives on this stack frame, so it is valid only during the call.
    chara_->SendMessage(ADVMSG_CHAR, 1, reinterpret_cast<LayerParam>(&record));
  }
  void Send(int code, const char* text, LayerParam a1 = 1) {
    chara_->SendMessage(code, a1, reinterpret_cast<LayerParam>(text));
  }
  // The clock is advanced before phases run so each phase sees the new time; phases that stopped
  // are then removed.
  void Tick(uint32_t ms) {
    clock_.Advance(ms);
    scene_.Root()->TickPhases();
    scene_.Root()->PurgeStoppedPhases();
  }
  // Runs until nothing fades or moves.
  void Settle() {
    // At most 100 steps of 50 ms, 5 s of clock time, then one more 1 ms tick, like the extra tick
    // the tests take after a fade's full time.
    for (int i = 0; i < 100 && chara_->IsBusy(); ++i) Tick(50);
    Tick(1);
  }
  CCharaFrame* Named(const char* name) { return chara_->FindByName(name); }
  // Renders the whole screen and crops out the given rectangle.
  std::vector<uint32_t> Area(int left, int top, int width, int height) {
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(scene_.Render(pixels));
    return CropScreen(pixels, left, top, width, height);
  }

  ScopedCharaGame game_;
  // The clock starts at 1000 ms.
  platform::ManualClock clock_{1000};
  platform::ScopedClock clockScope_;
  ScopedLayerScene scene_;
  CAppSystem system_;
  RecordingDialogs dialogs_;
  std::unique_ptr<CScenarioContext> script_;
  CCharaManager* chara_ = nullptr;
};

}  // namespace velmora::test
