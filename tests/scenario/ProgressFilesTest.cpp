/*
 * Checks that progress is written to and read from the save root: read counts in read.dat,
 * unlocked CGs in cg.dat, global variables in global.sav, and the settings in Config.dat. The
 * fixture points the save root at a fresh temporary folder before each test and clears it
 * afterwards. Image builds a small scenario with the labels "f@a" and "f@b", and each test makes a
 * new one for every context or load. A file that is missing, cut short or holds absurd counts must
 * leave the defaults in place. Nested contexts, and contexts told not to store progress, write
 * nothing.
 */
#include <gtest/gtest.h>

#include "base/AppContext.h"
#include "platform/Files.h"
#include "scenario/ConfigSettings.h"
#include "scenario/ProgressFiles.h"
#include "scenario/ScenarioTestUtil.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

using test::ImageBuilder;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

class ProgressFiles : public ::testing::Test {
 protected:
  void SetUp() override { SetSaveRoot(root_.path()); }
  // Clearing the root keeps later tests from writing into a folder that is deleted.
  void TearDown() override { SetSaveRoot(""); }

  static std::unique_ptr<CScenarioCompile> Image() {
    ImageBuilder b;
    // "f@a" gets two pages and "f@b" one.
    b.Label("f@a").Page().Page().Label("f@b").Page();
    return b.Build();
  }
  TempDir root_;
};

TEST_F(ProgressFiles, RoundTripThroughTheSaveRoot) {
  {
    CScenarioContext context(Image());
    context.Image().FindLabel("f@a")->readCount = 2;
    context.UnlockCg("ev01");
    context.UnlockCg("ev02");
    // Names starting with "G_" or "g_" are saved as globals; "local" is not, so it loads back as
    // 0.
    context.SetVariable("G_clear", 3);
    context.SetVariable("g_x", -1);
    context.SetVariable("local", 9);
    SaveGlobals(context);
  }  // destruction writes read.dat and cg.dat
  // global.sav: a one-byte name length.
  EXPECT_EQ(ReadFile(root_ / "global.sav").size(), 4u + (1 + 7 + 4) + (1 + 3 + 4));
  CScenarioContext loaded(Image());
  LoadProgress(loaded);
  EXPECT_EQ(loaded.Image().FindLabel("f@a")->readCount, 2);
  EXPECT_EQ(loaded.Image().FindLabel("f@b")->readCount, 0);
  EXPECT_TRUE(loaded.IsCgUnlocked("ev01"));
  EXPECT_TRUE(loaded.IsCgUnlocked("ev02"));
  EXPECT_EQ(loaded.GetVariable("G_clear"), 3);
  EXPECT_EQ(loaded.GetVariable("g_x"), -1);
  EXPECT_EQ(loaded.GetVariable("local"), 0);
  // Loading twice does not duplicate CGs.
  LoadProgress(loaded);
  // The CG set still holds 2 after the second load.
  EXPECT_EQ(loaded.CgSet().Count(), 2u);
  // This keeps the destruction of loaded from writing the files again.
  loaded.SetStoresProgress(false);
}

TEST_F(ProgressFiles, UnknownLabelsAreSkippedAndDamagedFilesIgnored) {
  // read.dat: "f@gone" = 5, then "f@b" = 1.
  std::string read("\x02\0\0\0", 4);
  read += std::string("\x06\0\0\0", 4) + "f@gone" + std::string("\x05\0\0\0", 4);
  read += std::string("\x03\0\0\0", 4) + "f@b" + std::string("\x01\0\0\0", 4);
  WriteFile(root_ / "read.dat", read);
  auto image = Image();
  // The unknown label is skipped, but the load still succeeds and "f@b" gets its mark.
  EXPECT_TRUE(LoadReadMarks(*image));
  EXPECT_EQ(image->FindLabel("f@b")->readCount, 1);
  EXPECT_EQ(image->FindLabel("f@a")->readCount, 0);

  // Every truncation of a valid file, and absurd counts, leave the defaults.
  for (size_t size = 1; size < read.size(); ++size) {
    WriteFile(root_ / "read.dat", read.substr(0, size));
    auto fresh = Image();
    EXPECT_FALSE(LoadReadMarks(*fresh)) << size;
    EXPECT_EQ(fresh->FindLabel("f@b")->readCount, 0) << size;
  }
  // A count of 0xFFFFFFFF is absurd, so no CG is added.
  WriteFile(root_ / "cg.dat", std::string("\xFF\xFF\xFF\xFF", 4));
  // The second entry claims a name of 0x40 bytes, but only 3 bytes follow.
  WriteFile(root_ / "global.sav", std::string("\x02\0\0\0\x03G_a\x01\0\0\0\x40G_b", 16));
  CScenarioContext context(Image());
  context.SetStoresProgress(false);
  LoadProgress(context);
  EXPECT_EQ(context.CgSet().Count(), 0u);
  EXPECT_EQ(context.GetVariable("G_a"), 0);  // the second entry is cut, so the file is ignored whole
}

TEST_F(ProgressFiles, MissingFilesKeepDefaultsAndNestedContextsStoreNothing) {
  CScenarioContext main(Image());
  main.SetStoresProgress(false);
  // In a fresh root no file exists, so the load changes nothing.
  LoadProgress(main);
  EXPECT_EQ(main.CgSet().Count(), 0u);
  auto nested = std::make_unique<CScenarioContext>(Image());
  nested->UnlockCg("ev");
  main.SetNested(std::move(nested));
  // Saving a nested context writes nothing, even though it holds an unlocked CG.
  SaveProgress(*main.Nested());
  main.DestroyNested();
  EXPECT_FALSE(platform::FileExists(root_ / "cg.dat"));
  EXPECT_FALSE(platform::FileExists(root_ / "read.dat"));
}

// "ab" and "ba" have the same byte sum and so share a bucket in the name map, which
// ConfigTableOrder relies on.
ConfigSettings SettingsWithTables() {
  ConfigSettings s;
  for (const char* code : {"ab", "ba", "xy", "other"}) s.voiceVolumes.push_back({code, 0});
  for (const char* code : {"ab", "xy", "other", "default"}) s.textColours.push_back({code, 0x112233, 0x112233, 1});
  return s;
}

TEST_F(ProgressFiles, ConfigRoundTripAndDefaults) {
  ConfigSettings s = SettingsWithTables();
  // The default face is 13 bytes long.
  EXPECT_EQ(s.fontFace.size(), 13u);
  s.rightClickAction = 1;
  s.musicVolume = -1234;
  s.windowButtons = 0;
  s.lastSaveSlot = 17;
  s.fontFace = "Face";
  s.voiceVolumes[1].volume = -500;
  s.textColours[3].colour = 0xABCDEF;
  s.textColours[3].enabled = 0;
  ASSERT_TRUE(SaveSettings(root_ / "Config.dat", s));
  // 13 ints, 1 byte, 4 ints, 2 + 4 face, 1 state, 4 volumes, 4 colour records.
  EXPECT_EQ(ReadFile(root_ / "Config.dat").size(), 52u + 1 + 16 + 6 + 1 + 16 + 32);
  ConfigSettings loaded = SettingsWithTables();
  ASSERT_TRUE(LoadSettings(root_ / "Config.dat", loaded));
  EXPECT_EQ(loaded.rightClickAction, 1);
  EXPECT_EQ(loaded.musicVolume, -1234);
  EXPECT_EQ(loaded.windowButtons, 0);
  EXPECT_EQ(loaded.lastSaveSlot, 17);
  EXPECT_EQ(loaded.fontFace, "Face");
  EXPECT_EQ(loaded.voiceVolumes[1].volume, -500);
  EXPECT_EQ(loaded.textColours[3].colour, 0xABCDEFu);
  EXPECT_EQ(loaded.textColours[3].enabled, 0);

  // Table sizes stay the same, and each colour goes back to the default stored in its own record,
  // 0x112233.
  loaded.RestoreDefaults();
  EXPECT_EQ(loaded.musicVolume, -4000);
  EXPECT_EQ(loaded.voiceVolumes.size(), 4u);
  EXPECT_EQ(loaded.voiceVolumes[1].volume, 0);
  EXPECT_EQ(loaded.textColours[3].colour, 0x112233u);
  EXPECT_EQ(loaded.fontFace, ConfigSettings::DefaultFontFace());

  ConfigSettings missing;
  // A missing Config.dat is reported as a failure.
  EXPECT_FALSE(LoadSettings(root_ / "nothing.dat", missing));
}

TEST_F(ProgressFiles, ShortConfigKeepsDefaultsForTheRest) {
  ConfigSettings s = SettingsWithTables();
  s.systemVolume = -77;  // the last of the volume fields
  s.windowOpacity = 3;
  ASSERT_TRUE(SaveSettings(root_ / "Config.dat", s));
  std::string bytes = ReadFile(root_ / "Config.dat");
  // The first 52 bytes are the 13 ints, which still load; every field after them keeps its
  // default, so opacity stays 128.
  WriteFile(root_ / "Config.dat", bytes.substr(0, 52));
  ConfigSettings loaded = SettingsWithTables();
  ASSERT_TRUE(LoadSettings(root_ / "Config.dat", loaded));
  EXPECT_EQ(loaded.systemVolume, -77);
  EXPECT_EQ(loaded.windowOpacity, 128);
  // A font name whose length runs past the end, and every other cut, never crash.
  for (size_t size = 0; size < bytes.size(); ++size) {
    WriteFile(root_ / "Config.dat", bytes.substr(0, size));
    ConfigSettings cut = SettingsWithTables();
    EXPECT_TRUE(LoadSettings(root_ / "Config.dat", cut));
  }
  // Byte 69 is where the face length starts (52 + 1 + 16); a length of 0xFFFF runs past the 300
  // bytes that follow, so the default face stays.
  std::string longFace = bytes.substr(0, 69) + std::string("\xFF\xFF", 2) + std::string(300, 'n');
  WriteFile(root_ / "Config.dat", longFace);
  ConfigSettings cut = SettingsWithTables();
  EXPECT_TRUE(LoadSettings(root_ / "Config.dat", cut));
  EXPECT_EQ(cut.fontFace, ConfigSettings::DefaultFontFace());
}

TEST(ConfigTableOrder, FollowsTheNameMapIteration) {
  // "ba" and "ab" share a bucket (same byte sum): insertion order within it.
  std::vector<std::string> codes = {"ba", "zz", "ab", "a"};
  std::vector<size_t> order = SettingsTableOrder(codes);
  // Buckets mod 64: "a" 97%64=33, "ab"/"ba" 195%64=3, "zz" 244%64=52.
  EXPECT_EQ(order, (std::vector<size_t>{0, 2, 3, 1}));
}

}  // namespace
}  // namespace velmora
