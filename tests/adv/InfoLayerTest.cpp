// The settings layer: defaults, Config.dat through construction and
// destruction, damaged files, the speaker table and the system voices.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "adv/InfoLayer.h"
#include "base/AppContext.h"
#include "base/AppSystem.h"
#include "layer/FrameLayer.h"
#include "platform/HeadlessWindow.h"
#include "res/PakWriter.h"
#include "scenario/GameData.h"
#include "sound/SoundFixture.h"
#include "sound/SoundLayer.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

// The settings a layer has without a Config.dat: the default struct with the character tables
// filled in.
ConfigSettings DefaultSettings() {
  ConfigSettings s;
  SetCharacterTables(s);
  return s;
}

// Every option and table entry of `actual` equals that of `expected`.
void ExpectSameSettings(const ConfigSettings& actual, const ConfigSettings& expected) {
  // Eighteen options in a fixed order, so a failure names the option by its index in this list.
  const int32_t a[] = {actual.rightClickAction, actual.fullScreen,    actual.effectSkip,    actual.autoSpeed,
                       actual.textSpeed,        actual.skipReadOnly,  actual.voiceCut,      actual.quickLoadConfirm,
                       actual.nameColours,      actual.musicVolume,   actual.voiceVolume,   actual.seVolume,
                       actual.systemVolume,     actual.windowButtons, actual.windowOpacity, actual.lastSaveSlot,
                       actual.fontSize,         actual.systemVoice};
  const int32_t e[] = {expected.rightClickAction, expected.fullScreen,       expected.effectSkip,
                       expected.autoSpeed,        expected.textSpeed,        expected.skipReadOnly,
                       expected.voiceCut,         expected.quickLoadConfirm, expected.nameColours,
                       expected.musicVolume,      expected.voiceVolume,      expected.seVolume,
                       expected.systemVolume,     expected.windowButtons,    expected.windowOpacity,
                       expected.lastSaveSlot,     expected.fontSize,         expected.systemVoice};
  for (size_t i = 0; i < std::size(a); ++i) EXPECT_EQ(a[i], e[i]) << "option " << i;
  EXPECT_EQ(actual.fontFace, expected.fontFace);
  // Sizes are asserted first so the loops below never index past the shorter table.
  ASSERT_EQ(actual.voiceVolumes.size(), expected.voiceVolumes.size());
  for (size_t i = 0; i < actual.voiceVolumes.size(); ++i) {
    EXPECT_EQ(actual.voiceVolumes[i].code, expected.voiceVolumes[i].code);
    EXPECT_EQ(actual.voiceVolumes[i].volume, expected.voiceVolumes[i].volume) << expected.voiceVolumes[i].code;
  }
  ASSERT_EQ(actual.textColours.size(), expected.textColours.size());
  for (size_t i = 0; i < actual.textColours.size(); ++i) {
    EXPECT_EQ(actual.textColours[i].code, expected.textColours[i].code);
    EXPECT_EQ(actual.textColours[i].colour, expected.textColours[i].colour) << expected.textColours[i].code;
    EXPECT_EQ(actual.textColours[i].enabled, expected.textColours[i].enabled) << expected.textColours[i].code;
  }
}

// Changes every option and a few table entries away from the defaults.
void ChangeEverything(ConfigSettings& s) {
  s.rightClickAction = 1;
  s.fullScreen = 1;
  s.effectSkip = 1;
  s.autoSpeed = 9;
  s.textSpeed = 2;
  s.skipReadOnly = 0;
  s.voiceCut = 0;
  s.quickLoadConfirm = 0;
  s.nameColours = 0;
  // Four different volumes, so two swapped fields would show up.
  s.musicVolume = -100;
  s.voiceVolume = -200;
  s.seVolume = -300;
  s.systemVolume = -400;
  s.windowButtons = 0;
  s.windowOpacity = 40;
  s.lastSaveSlot = 7;
  s.fontSize = 30;
  s.systemVoice = 4;
  s.fontFace = "Face";
  s.voiceVolumes.front().volume = -1500;
  // -9999 lies within -10000..0, the range per-character volumes are clamped to, so it survives a
  // save and a load.
  s.voiceVolumes.back().volume = -9999;
  s.textColours[2].colour = 0x123456;
  s.textColours[2].enabled = 0;
  s.textColours.back().colour = 0x00FF00;
}

class InfoLayerTest : public ::testing::Test {
 protected:
  // Config.dat goes into a fresh temporary directory for each test; TearDown resets the root.
  void SetUp() override { SetSaveRoot(root_.path()); }
  void TearDown() override { SetSaveRoot(""); }
  std::string ConfigFile() const { return root_ / "Config.dat"; }

  test::TempDir root_;
};

TEST_F(InfoLayerTest, WithoutAFileTheSettingsAreTheDefaultsInTheGameDataOrder) {
  CInfoLayer info(nullptr);
  EXPECT_EQ(info.GetId(), kIdInfoLayer);
  EXPECT_STREQ(info.GetName(), "CInfoLayer");
  ExpectSameSettings(info.Settings(), DefaultSettings());
  // 14 voice entries ending with the catch-all kOtherCode, and 16 colours ending with
  // kDefaultCode.
  EXPECT_EQ(info.Settings().voiceVolumes.size(), 14u);
  EXPECT_EQ(info.Settings().textColours.size(), 16u);
  EXPECT_EQ(info.Settings().voiceVolumes.back().code, kOtherCode);
  EXPECT_EQ(info.Settings().textColours.back().code, kDefaultCode);
}

TEST_F(InfoLayerTest, RestoreDefaultsUndoesEveryChange) {
  CInfoLayer info(nullptr);
  ChangeEverything(info.Settings());
  info.RestoreDefaults();
  ExpectSameSettings(info.Settings(), DefaultSettings());
}

TEST_F(InfoLayerTest, DestructionWritesConfigDatAndConstructionReadsItBack) {
  ConfigSettings changed = DefaultSettings();
  ChangeEverything(changed);
  {
    CInfoLayer info(nullptr);
    // The changes go to the live layer; the closing brace destroys it, and that writes Config.dat.
    ChangeEverything(info.Settings());
  }
  ConfigSettings onDisk = DefaultSettings();
  // LoadSettings fills in, over the defaults, whatever the file holds.
  ASSERT_TRUE(LoadSettings(ConfigFile(), onDisk));
  ExpectSameSettings(onDisk, changed);

  CInfoLayer again(nullptr);
  // A new layer reads the same file when it is constructed.
  ExpectSameSettings(again.Settings(), changed);
}

TEST_F(InfoLayerTest, DamagedFilesAreClampedOrLeaveDefaultsWhereTheyCannotBeRead) {
  struct Case {
    const char* what;
    std::string bytes;
    // Fields the file sets; everything else stays at its default.
    void (*apply)(ConfigSettings&);
  };
  const Case cases[] = {
      {"empty", "", [](ConfigSettings&) {}},
      {"cut inside the second option", std::string("\x01\x00\x00\x00\x01\x00", 6),
       [](ConfigSettings& s) { s.rightClickAction = 1; }},
      // Every int reads -1 and the window-button byte 255: the switches with
      // no room for -1 go back to their defaults, the speeds and the opacity
      // are clamped to 0; the face length runs past the end, so reading
      // stops there.
      {"all bits set", std::string(80, '\xFF'),
       [](ConfigSettings& s) {
         s.musicVolume = s.voiceVolume = s.seVolume = s.systemVolume = -1;
         s.autoSpeed = s.textSpeed = 0;
         s.windowOpacity = 0;
         s.lastSaveSlot = -1;
         s.systemVoice = -1;
       }},
      {"options out of range",
       [] {
         std::string b;
         for (int32_t v : {7, 1, 1, 11, -3, 1, 1, 1, 1, -20000, 5, 0, 0}) b.append(reinterpret_cast<char*>(&v), 4);
         b.push_back('\x02');
         for (int32_t v : {300, 3, 0, 55}) b.append(reinterpret_cast<char*>(&v), 4);
         return b;
       }(),
       [](ConfigSettings& s) {
         // rightClickAction 7, the button byte 2, font size 0 and system voice 55 are not applied,
         // so those fields keep their defaults.
         s.fullScreen = 1;
         s.effectSkip = 1;
         s.seVolume = 0;
         s.lastSaveSlot = 3;
         // Clamped into their ranges.
         s.autoSpeed = 10;
         s.textSpeed = 0;
         s.musicVolume = -10000;
         s.voiceVolume = 0;
         s.windowOpacity = 255;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case rewrites the file, because the previous layer's destructor wrote its settings
    // back.
    test::WriteFile(ConfigFile(), c.bytes);
    ConfigSettings expected = DefaultSettings();
    c.apply(expected);
    // Construction reads the file just written.
    CInfoLayer info(nullptr);
    ExpectSameSettings(info.Settings(), expected);
  }
}

TEST_F(InfoLayerTest, PerCharacterVolumesReadOutOfRangeAreClamped) {
  ConfigSettings s = DefaultSettings();
  s.voiceVolumes.front().volume = -30000;
  s.voiceVolumes.back().volume = 400;
  ASSERT_TRUE(SaveSettings(ConfigFile(), s));
  CInfoLayer info(nullptr);
  // Per-character volumes are clamped into -10000..0: -30000 reads as -10000 and 400 as 0.
  EXPECT_EQ(info.Settings().voiceVolumes.front().volume, -10000);
  EXPECT_EQ(info.Settings().voiceVolumes.back().volume, 0);
}

TEST_F(InfoLayerTest, RestoreDefaultsBroadcastsTheFontFaceSoColoursApplyAtOnce) {
  struct Listener : CFrameLayer {
    using CFrameLayer::CFrameLayer;
    // The font face arrives as a C string in the second argument.
    int OnBroadcast(int code, LayerParam, LayerParam a2) override {
      if (code == kBroadcastFontFace) faces.emplace_back(reinterpret_cast<const char*>(a2));
      return 0;
    }
    std::vector<std::string> faces;
  };
  CFrameLayer root(nullptr, 0);
  auto* listener = new Listener(&root, 1);
  auto* info = new CInfoLayer(&root);
  EXPECT_TRUE(listener->faces.empty());  // construction re-applies nothing
  info->Settings().fontFace = "Other";
  info->Settings().textColours[0].colour = 0x010203;
  info->RestoreDefaults();
  // Exactly one broadcast, carrying the default face.
  ASSERT_EQ(listener->faces.size(), 1u);
  EXPECT_EQ(listener->faces[0], ConfigSettings::DefaultFontFace());
  // The restore also brings back the first colour entry from kCast.
  EXPECT_EQ(info->Settings().textColours[0].colour, kCast[0].textColour);
}

// A file with full screen asks the main window for it once; a window that
// is full screen already, or a file without it, gets no command.
TEST_F(InfoLayerTest, AFileWithFullScreenSwitchesTheWindowWhenItDiffers) {
  struct Case {
    int32_t fullScreen;
    bool windowFull;
    bool command;
  };
  // Only a file asking for full screen, on a window that is not full screen, sends a command.
  const Case cases[] = {{1, false, true}, {1, true, false}, {0, false, false}, {0, true, false}};
  for (const Case& c : cases) {
    ConfigSettings s = DefaultSettings();
    s.fullScreen = c.fullScreen;
    ASSERT_TRUE(SaveSettings(ConfigFile(), s));
    platform::HeadlessWindow window;
    // The window is made full screen before the layer is built.
    if (c.windowFull) window.SetFullScreen(true, {0, 0, 1024, 576});
    AppContext().window = &window;
    {
      // The layer is built and destroyed while the window is installed.
      CInfoLayer info(nullptr);
      EXPECT_EQ(info.Settings().fullScreen, c.fullScreen);
    }
    // Clears the pointer before the window goes out of scope.
    AppContext().window = nullptr;
    platform::WindowMessage m;
    // true removes the message, so the second peek sees only what follows it.
    const bool posted = window.PeekMessage(m, true);
    EXPECT_EQ(posted, c.command) << c.fullScreen << " " << c.windowFull;
    if (posted) {
      EXPECT_EQ(m.message, platform::WM_COMMAND);
      EXPECT_EQ(m.wParam, 40003u);
      EXPECT_FALSE(window.PeekMessage(m, true)) << "more than one command";
    }
  }
}

TEST_F(InfoLayerTest, RecordingTheLastSaveSlotWritesConfigDatAtOnce) {
  CInfoLayer info(nullptr);
  // Written straight away, so it can be read back while the layer still lives.
  info.SetLastSaveSlot(12);
  ConfigSettings onDisk = DefaultSettings();
  ASSERT_TRUE(LoadSettings(ConfigFile(), onDisk));
  EXPECT_EQ(onDisk.lastSaveSlot, 12);
}

TEST_F(InfoLayerTest, SpeakerTableGivesColoursAndVoiceVolumes) {
  CInfoLayer info(nullptr);
  ConfigSettings& s = info.Settings();
  const std::string heroineA(kCast[0].displayName);
  EXPECT_EQ(info.SpeakerColour(heroineA).colour, kCast[0].textColour);
  EXPECT_EQ(info.SpeakerColour("nobody").code, kOtherCode);
  // A lookup by code returns a pointer into the table, or null for an unknown code.
  EXPECT_EQ(info.TextColour("HA"), &s.textColours[0]);
  EXPECT_EQ(info.TextColour("zz"), nullptr);
  s.nameColours = 0;
  // With nameColours 0, every speaker gets the kDefaultCode entry.
  EXPECT_EQ(info.SpeakerColour(heroineA).code, kDefaultCode);

  s.voiceVolumes[1].volume = -700;
  s.voiceVolumes.back().volume = -300;
  EXPECT_EQ(info.VoiceVolume(kCast[1].code), -700);
  EXPECT_EQ(info.VoiceVolume("ni"), -300);  // no voice entry of its own
  // An unknown code falls back to the last entry, kOtherCode's -300.
  EXPECT_EQ(info.VoiceVolume("zz"), -300);
}

TEST_F(InfoLayerTest, SystemVoiceChoice) {
  // Lines are event,voice; the maker line and the blank line do not break sys_title's list, which
  // keeps the file's order.
  test::WriteFile(root_ / "voices.csv", "sys_title,t0\nmaker,m0\nsys_title,t1\n\nsys_title,t2\n");
  CInfoLayer info(nullptr);
  info.LoadSystemVoices(root_ / "voices.csv");
  EXPECT_EQ(info.SystemVoices("sys_title"), (std::vector<std::string>{"t0", "t1", "t2"}));

  struct Case {
    const char* event;
    int32_t choice;
    const char* voice;  // "" for none
  };
  // The choice indexes the event's list; past its end, or for an event with no list, the voice is
  // "".
  const Case cases[] = {
      {"sys_title", 0, "t0"}, {"sys_title", 2, "t2"}, {"sys_title", 3, ""}, {"sys_title", 1000, ""},
      {"maker", 0, "m0"},     {"maker", 1, ""},       {"sys_load", 0, ""},  {"sys_load", -1, ""},
  };
  for (const Case& c : cases) {
    info.Settings().systemVoice = c.choice;
    EXPECT_EQ(info.ChooseSystemVoice(c.event), c.voice) << c.event << " " << c.choice;
  }

  // -1: the program's generator modulo the list's length.
  CAppSystem system({}, 12345);
  AppContext().system = &system;
  CMersenneTwister copy = system.Random();
  info.Settings().systemVoice = -1;
  for (int i = 0; i < 20; ++i) {
    const std::string expected = std::string("t").append(std::to_string(copy.Next() % 3));
    EXPECT_EQ(info.ChooseSystemVoice("sys_title"), expected) << i;
  }
  // Clears the pointer to the local system.
  AppContext().system = nullptr;

  // Loading a missing file leaves the lists empty.
  info.LoadSystemVoices(root_ / "missing.csv");
  info.Settings().systemVoice = 0;
  EXPECT_EQ(info.ChooseSystemVoice("sys_title"), "");
}

class InfoLayerSoundTest : public test::SoundFixture {
 protected:
  void SetUp() override {
    test::SoundFixture::SetUp();
    // The info layer's Config.dat goes to the temporary directory.
    SetSaveRoot(dir_.path());
    ASSERT_NE(getcwd(oldDir_, sizeof(oldDir_)), nullptr);
    PakWriter pak;
    ASSERT_TRUE(pak.AddMember("SystemVoice|SystemVoice.csv", "sys_config,cfg\nsys_title,gone\n"));
    ASSERT_TRUE(pak.AddFileMember("SystemVoice|cfg.ogg", test::TestsDir() + "/fuzz/corpus/sound_stream/tiny.ogg"));
    // The archive holds the voice list and one ogg, cfg; "gone" is listed but not present.
    ASSERT_TRUE(pak.WriteFile(Path("screen.pak")));
    // Voice paths are relative (".\\screen.pak|..."), so the test runs inside the temporary
    // directory; TearDown restores the old working directory.
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    root_ = std::make_unique<CFrameLayer>(nullptr, 0);
    sound_ = new CSoundLayer(root_.get());
    info_ = new CInfoLayer(root_.get());
  }
  void TearDown() override {
    // The layers are destroyed while the save root and working directory still point at the
    // temporary directory.
    root_.reset();
    ASSERT_EQ(chdir(oldDir_), 0);
    SetSaveRoot("");
    test::SoundFixture::TearDown();
  }

  char oldDir_[PATH_MAX] = {};
  std::unique_ptr<CFrameLayer> root_;
  CSoundLayer* sound_ = nullptr;
  CInfoLayer* info_ = nullptr;
};

TEST_F(InfoLayerSoundTest, PlaysTheVoiceFromTheScreenArchiveOnTheVoiceChannelWithFactorZero) {
  info_->Settings().systemVoice = 0;
  // A factor that only a played voice changes.
  sound_->SetVoiceFactor(-5000);
  EXPECT_FALSE(info_->PlaySystemVoice("sys_qsaverun"));  // no list
  EXPECT_EQ(sound_->GetVoiceFactor(), -5000);
  // kNoSystemVoice turns system voices off.
  info_->Settings().systemVoice = CInfoLayer::kNoSystemVoice;
  EXPECT_FALSE(info_->PlaySystemVoice("sys_config"));
  EXPECT_EQ(sound_->GetVoiceFactor(), -5000);

  info_->Settings().systemVoice = 0;
  EXPECT_TRUE(info_->PlaySystemVoice("sys_config"));
  // Playing a voice sets the voice factor to 0.
  EXPECT_EQ(sound_->GetVoiceFactor(), 0);
  EXPECT_EQ(sound_->VoiceName(), ".\\screen.pak|SystemVoice|cfg.ogg");
  EXPECT_FALSE(info_->PlaySystemVoice("sys_title"));  // listed, but the archive lacks it
}

}  // namespace
}  // namespace velmora
