// The extras screens' tests: a game folder made by the test (Screen.pak with
// the shared Extra table and small flat pictures, Picture.pak with event
// pictures and chips), the reference device, a manual clock, the random
// generator, a recording dialog service, and under the root a title
// stand-in (id 0), the settings layer, the story-screen manager, the gallery,
// the viewer, the scene replay and the music room.
//
// Gallery list: ha,ev01 / ha,ev03,ev04,ev05 (thumbnail ev03; only ev04 may
// be unlocked; ev04 is 1024 x 800) / ha,ev06 (locked) / OT,evx (no thumbnail)
// / sd,c1,c2,c3 / 22 rows hd,h. Scenes: s00 (two messages, a CG, a global),
// s02 (a compile error); s01 has no source.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adv/AdvScreenManager.h"
#include "adv/InfoLayer.h"
#include "base/AppContext.h"
#include "base/AppSystem.h"
#include "layer/LayerTestSupport.h"
#include "res/PakWriter.h"
#include "scenario/ScenarioCompile.h"
#include "scenario/ScenarioContext.h"
#include "scenario/ScenarioHost.h"
#include "screens/CGViewScreenLayer.h"
#include "screens/ExtraCG.h"
#include "screens/ExtraMusic.h"
#include "screens/ExtraScene.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

namespace velmora::test {

// Keeps each dialog as one string, "design:text" for message boxes and "alert:text" for alerts;
// the second argument of ShowAlert is not kept.
class RecordingExtraDialogs : public IScenarioDialogs {
 public:
  void ShowMessageBox(std::string_view design, std::string_view text) override {
    boxes.push_back(std::string(design) + ":" + std::string(text));
  }
  void ShowAlert(std::string_view text, std::string_view) override { boxes.push_back("alert:" + std::string(text)); }
  std::vector<std::string> boxes;
};

// A flat picture as PNG bytes; `split` > 0 paints the rows from it on with
// the second colour.
inline std::string FlatPng(const TempDir& dir, int width, int height, uint32_t rgb, int split = 0,
                           uint32_t second = 0) {
  // `rgb` is 0xRRGGBB and alpha is always 255. With split 576 on an 800-row picture, rows 0-575
  // take `rgb` and rows 576-799 take `second`.
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    const uint32_t c = split > 0 && y >= split ? second : rgb;
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      p[0] = static_cast<uint8_t>(c >> 16);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c);
      p[3] = 255;
    }
  }
  // Every call reuses the same file name in `dir`, so the returned bytes are read back right after
  // writing, before the next call overwrites the file.
  const std::string path = dir / "picture.png";
  EXPECT_TRUE(WritePngRgba(path, rgba.data(), width, height));
  return ReadFile(path);
}

struct ExtraGameOptions {
  // When false, Screen.pak has no Extra|CG|cglist.csv.
  bool cgList = true;
};

// Writes Screen.pak and ADV/Picture.pak into `dir`.
inline void MakeExtraGame(const TempDir& dir, const ExtraGameOptions& options = {}) {
  // Holds FlatPng's scratch file and is removed when the function returns.
  TempDir scratch;
  std::string layout;
  auto row = [&layout](int x, int y, int w, int h, const std::string& picture) {
    layout += "r,k," + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," + std::to_string(h) +
              "," + picture + "\n";
  };
  for (int n = 1; n <= 531; ++n) {
    if (n == 1)
      row(0, 0, 200, 576, "panel.png");
    else if (n == 2)
      row(20, 20, 100, 30, "head.png");
    else if (n <= 8)
      row(20, 100 + 50 * (n - 3), 160, 40, "item.png");
    else if (n <= 14)
      row(20, 100 + 50 * (n - 9), 160, 40, "item_hl.png");
    else if (n == 18)
      row(20, 400, 0, 0, "");
    else if (n <= 20)
      row(20, 100 + 50 * (n - 15), 160, 40, "");
    else if (n == 21 || n == 106 || n == 163)
      row(300, 10, 200, 30, "head2.png");
    else if (n <= 61) {
      const int p = (n - 22) % 20;
      row(240 + 150 * (p % 5), 120 + 100 * (p / 5), 140, 96, n <= 41 ? "frame.png" : "entry_hl.png");
    } else if (n <= 85) {
      const int i = (n - 62) % 6;
      const char* pictures[] = {"tab.png", "tab_hl.png", "tab_mark.png", ""};
      row(240 + 120 * i, 70, 110, 30, pictures[(n - 62) / 6]);
    } else if (n <= 105) {
      const int p = n - 86;
      row(240 + 150 * (p % 5), 120 + 100 * (p / 5), 140, 96, "");
    } else if (n <= 118) {
      const int i = (n - 107) % 4;
      const char* pictures[] = {"group.png", "group_hl.png", "group_mark.png"};
      row(240 + 150 * i, 70, 140, 30, pictures[(n - 107) / 4]);
    } else if (n <= 122)
      row(240, 120 + 100 * (n - 119), 400, 80, "locked.png");
    else if (n <= 154) {
      const int j = (n - 123) % 4;
      row(240, 120 + 100 * j, 400, 80, ((n - 123) / 4) % 2 == 0 ? "title.png" : "scene_hl.png");
    } else if (n <= 158)
      row(240 + 150 * (n - 155), 70, 140, 30, "");
    else if (n <= 162)
      row(240, 120 + 100 * (n - 159), 400, 80, "");
    else if (n >= 165 && n <= 284) {
      const int k = n <= 188 ? 188 - n : n <= 212 ? -1 : (n - 213) % 24;
      if (k < 0) {
        row(0, 0, 1, 1, "blank.png");
      } else {
        // Three columns of eight slots.
        const int x = 240 + 250 * (k / 8), y = 70 + 60 * (k % 8);
        if (n <= 188)
          row(x, y, 236, 50, "track_bg.png");
        else if (n <= 236)
          row(x + 8, y + 4, 220, 42, "track.png");
        else if (n <= 260)
          row(x, y, 236, 50, "track_hl.png");
        else
          row(x, y, 236, 50, "");
      }
    } else if (n >= 512) {
      // Twenty 128 x 72 blanks, one per grid cell, inset by (6, 12) to match the thumbnail size.
      const int p = n - 512;
      row(240 + 150 * (p % 5) + 6, 120 + 100 * (p / 5) + 12, 128, 72, "blank.png");
    } else {
      layout += ",\n";
    }
  }
  PakWriter screen;
  EXPECT_TRUE(screen.AddMember("Extra|layout.csv", layout));
  struct Picture {
    const char* path;
    int w, h;
    uint32_t rgb;
  };
  const Picture pictures[] = {
      {"Extra|panel.png", 200, 576, 0x303040},
      {"Extra|head.png", 100, 30, 0xE0E0E0},
      {"Extra|item.png", 160, 40, 0x6060A0},
      {"Extra|item_hl.png", 160, 40, 0xFFFF80},
      {"Extra|CG|head2.png", 200, 30, 0xC08040},
      {"Extra|Scene|head2.png", 200, 30, 0x40C080},
      {"Extra|Music|head2.png", 200, 30, 0x8040C0},
      {"Extra|frame.png", 140, 96, 0x808080},
      {"Extra|entry_hl.png", 140, 96, 0xFFFFFF},
      {"Extra|tab.png", 110, 30, 0x4080C0},
      {"Extra|tab_hl.png", 110, 30, 0xFFFFFF},
      {"Extra|tab_mark.png", 110, 30, 0xFF4040},
      {"Extra|blank.png", 4, 4, 0x000000},
      {"Extra|group.png", 140, 30, 0x4080C0},
      {"Extra|group_hl.png", 140, 30, 0xFFFFFF},
      {"Extra|group_mark.png", 140, 30, 0xFF4040},
      {"Extra|locked.png", 400, 80, 0x505050},
      {"Extra|title.png", 400, 80, 0x40A040},
      {"Extra|scene_hl.png", 400, 80, 0xFFFFFF},
      {"Extra|track_bg.png", 236, 50, 0x202060},
      {"Extra|track.png", 220, 42, 0x8080FF},
      {"Extra|track_hl.png", 236, 50, 0xFFFFFF},
      {"Extra|Music|MusicTitle21.png", 200, 42, 0xFFC040},
      {"Extra|Music|Question.png", 120, 42, 0x909090},
      {"Extra|CG|thumbs|ev01.png", 128, 72, 0xFF0000},
      {"Extra|CG|thumbs|ev03.png", 128, 72, 0x00FF00},
      {"Extra|CG|thumbs|ev06.png", 128, 72, 0x0000FF},
      {"Extra|CG|thumbs|c1.png", 64, 40, 0xFFFF00},
      {"Extra|CG|thumbs|h.png", 64, 40, 0x00FFFF},
  };
  for (const Picture& p : pictures) EXPECT_TRUE(screen.AddMember(p.path, FlatPng(scratch, p.w, p.h, p.rgb)));
  if (options.cgList) {
    // Five rows are listed here, and 22 more follow, for 27 rows in all.
    std::string list = "ha,ev01\nha,ev03,ev04,ev05\nha,ev06\nOT,evx\nsd,c1,c2,c3\n";
    for (int i = 0; i < 22; ++i) list += "hd,h\n";
    EXPECT_TRUE(screen.AddMember("Extra|CG|cglist.csv", list));
  }
  // テスト (two messages), a CG, a global, then the compiler's END.
  const std::string text = "\x83\x65\x83\x58\x83\x67";
  EXPECT_TRUE(screen.AddMember("Extra|Scene|Scene|s00.txt",
                               text + "\r\n\r\n&CG evr;\r\n&PARAMETER g_replay = 1;\r\n" + text + "\r\n\r\n"));
  EXPECT_TRUE(screen.AddMember("Extra|Scene|Scene|s02.txt", "&NOSUCHCOMMAND;\r\n"));
  EXPECT_TRUE(screen.WriteFile(dir / "Screen.pak"));
  PakWriter picture;
  EXPECT_TRUE(picture.AddMember("Event|ev01.png", FlatPng(scratch, 1024, 576, 0x2040A0)));
  // Rows from 576 down are a different colour from the rows above them.
  EXPECT_TRUE(picture.AddMember("Event|ev04.png", FlatPng(scratch, 1024, 800, 0xA04020, 576, 0x20A040)));
  EXPECT_TRUE(picture.AddMember("Chip|c1.png", FlatPng(scratch, 100, 80, 0xFFFF00)));
  EXPECT_TRUE(picture.AddMember("Chip|c3.png", FlatPng(scratch, 60, 40, 0x00FFFF)));
  test::WriteFile(dir / "ADV/keep", "");
  EXPECT_TRUE(picture.WriteFile(dir / "ADV/Picture.pak"));
}

// Moves the working folder into the game folder for a scope.
class ScopedWorkingFolder {
 public:
  // getcwd with a null buffer allocates the string, which is copied and then freed. If it fails,
  // previous_ stays empty and the destructor leaves the working folder where it is.
  explicit ScopedWorkingFolder(const std::string& path) {
    char* cwd = getcwd(nullptr, 0);
    if (cwd) {
      previous_ = cwd;
      free(cwd);
    }
    EXPECT_EQ(chdir(path.c_str()), 0);
  }
  ~ScopedWorkingFolder() {
    if (!previous_.empty()) {
      EXPECT_EQ(chdir(previous_.c_str()), 0);
    }
  }

 private:
  std::string previous_;
};

class ExtraFixture : public ::testing::Test {
 protected:
  explicit ExtraFixture(ExtraGameOptions options = {}) {
    // The game is written before the working folder moves into it, and the save root is that same
    // game folder.
    MakeExtraGame(dir_, options);
    cwd_ = std::make_unique<ScopedWorkingFolder>(dir_.path());
    SetSaveRoot(dir_.path());
    AppContext().system = &system_;
    AppContext().scenarioDialogs = &dialogs_;
    scene_ = std::make_unique<ScopedLayerScene>(0x000000);
    // A main story of one message, so that the main context has code to
    // stand in (a context at the end of its code runs nothing nested).
    WriteFile(dir_ / "main.txt", "\x83\x65\x83\x58\x83\x67\r\n\r\n");
    auto image = std::make_unique<CScenarioCompile>();
    image->SetErrorLogPath("");
    EXPECT_TRUE(image->Compile("main.txt"));
    // Labels s00-s03 all point at offset 0 of the main image. s01 and s03 have no scene source in
    // Screen.pak.
    image->AddLabel("s00@s00", 0)->readCount = 2;
    image->AddLabel("s01@s01", 0)->readCount = 2;
    image->AddLabel("s02@s02", 0)->readCount = 2;
    image->AddLabel("s03@s03", 0)->readCount = 1;
    // The context takes ownership of the compiled image.
    main_ = std::make_unique<CScenarioContext>(std::move(image));
    AppContext().scriptContext = main_.get();
    CFrameLayer* root = Root();
    title_ = new CScreenLayer(root, kIdTitleScreen);
    title_->SetVisible(true);
    info_ = new CInfoLayer(root);
    adv_ = new CAdvScreen_Manager(root);
    adv_->Register();
    scene14_ = new Velmora_ExtraScene(root);
    gallery_ = new Velmora_ExtraCG(root);
    viewer_ = new Quenvik_CCGViewScreenLayer(root);
    music_ = new Velmora_ExtraMusic(root);
    // Every screen but the title starts hidden, and the title is made current.
    for (CScreenLayer* screen : std::initializer_list<CScreenLayer*>{adv_, scene14_, gallery_, viewer_, music_})
      screen->SetVisible(false);
    scene_->Manager().SetCurrentScreen(title_);
  }
  // The scene goes first. The AppContext pointers are cleared before main_ is reset, so none of
  // them is left naming a destroyed context. The screens made with new in the constructor are not
  // deleted here.
  ~ExtraFixture() override {
    scene_.reset();
    AppContext().scriptContext = nullptr;
    AppContext().storyScreenManager = nullptr;
    main_.reset();
    AppContext().system = nullptr;
    AppContext().scenarioDialogs = nullptr;
    SetSaveRoot("");
  }

  CFrameLayer* Root() { return scene_->Root(); }
  CLayerManager& Manager() { return scene_->Manager(); }
  CFrameLayer* Current() { return Manager().GetCurrentScreen(); }
  // Moves the clock by `ms` in steps of 10, ticking every phase and
  // delivering queued messages.
  void Run(uint32_t ms) {
    // The last step is shortened: Run(25) advances by 10, 10 and then 5, and Run(0) does nothing.
    for (uint32_t done = 0; done < ms; done += 10) {
      clock_.Advance(std::min<uint32_t>(10, ms - done));
      Root()->TickPhases();
      // Deleted layers are purged after the phases tick and before queued messages are delivered.
      Root()->PurgeDeleted();
      Manager().DeliverMessages();
    }
  }
  // Sets the clock to an absolute time without ticking anything.
  void At(uint32_t ms) { clock_.Set(ms); }
  // One pass with no clock change and no purge.
  void Tick() {
    Root()->TickPhases();
    Manager().DeliverMessages();
  }
  // A phase that is missing counts as not running.
  static bool Running(const CFrameLayer* layer, int id) {
    const CLayerPhase* phase = layer->FindPhase(id);
    return phase && !phase->stopped;
  }
  // These helpers return false, -1 or an all-zero rectangle when no child has that id.
  static bool Shown(const CFrameLayer* screen, int id) {
    const CFrameLayer* child = screen->FindChild(id);
    return child && child->IsVisible();
  }
  static bool Enabled(const CFrameLayer* screen, int id) {
    const CFrameLayer* child = screen->FindChild(id);
    return child && child->IsEnabled();
  }
  static int Opacity(const CFrameLayer* screen, int id) {
    const CFrameLayer* child = screen->FindChild(id);
    return child ? child->GetOpacity() : -1;
  }
  static LayerRect Rect(const CFrameLayer* screen, int id) {
    LayerRect rect{};
    if (const CFrameLayer* child = screen->FindChild(id)) child->GetRect(rect);
    return rect;
  }
  // Opens an extras screen from the title and plays its opening out.
  void Open(int id) {
    ASSERT_TRUE(OpenExtraScreen(id));
    // 1300 ms is 130 steps of Run.
    Run(1300);
  }
  std::vector<uint32_t> Render() {
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(scene_->Render(pixels));
    return pixels;
  }

  TempDir dir_;
  std::unique_ptr<ScopedWorkingFolder> cwd_;
  // The clock starts at 100000 and moves only through Run and At.
  platform::ManualClock clock_{100000};
  platform::ScopedClock clockScope_{clock_};
  CAppSystem system_{{}, 1234};
  RecordingExtraDialogs dialogs_;
  std::unique_ptr<ScopedLayerScene> scene_;
  std::unique_ptr<CScenarioContext> main_;
  CScreenLayer* title_ = nullptr;
  CInfoLayer* info_ = nullptr;
  CAdvScreen_Manager* adv_ = nullptr;
  Velmora_ExtraScene* scene14_ = nullptr;
  Velmora_ExtraCG* gallery_ = nullptr;
  Quenvik_CCGViewScreenLayer* viewer_ = nullptr;
  Velmora_ExtraMusic* music_ = nullptr;
};

}  // namespace velmora::test
