// The story screen's sounds on the null output: voices and their volumes,
// music with and without loop and at its loop points, SOUNDSTOP words, the voice channel's volume
// and the auto wait for a voice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "adv/AdvCommands.h"
#include "adv/AdvScreen.h"
#include "adv/AdvScreenManager.h"
#include "adv/InfoLayer.h"
#include "base/AppContext.h"
#include "layer/LayerManager.h"
#include "res/PakWriter.h"
#include "scenario/AdvMessage.h"
#include "scenario/ScenarioContext.h"
#include "sound/OggStream.h"
#include "sound/SoundFixture.h"
#include "sound/SoundInstance.h"
#include "sound/SoundLayer.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kLoopStart = 44100;  // 1.0 s
constexpr uint32_t kLoopEnd = 66150;    // 1.5 s

class AdvScreenSoundTest : public test::SoundFixture {
 protected:
  void SetUp() override {
    test::SoundFixture::SetUp();
    const std::string ogg = test::TestsDir() + "/fuzz/corpus/sound_stream/tiny.ogg";
    // Music long enough to be streamed, so that it can fade.
    test::WriteFile(Path("music.wav"),
                    test::MakeWav(2, 44100, 16, test::Pcm16(std::vector<int16_t>(2 * 88200, 16000))));
    if (!test::EncodeOgg(Path("music.wav"), Path("music.ogg"))) GTEST_SKIP() << "no Ogg encoder";
    // Track 2 (loop points in the csv's second row): 300 Hz for the first
    // second, 700 Hz after it, so that a loop going back elsewhere shows.
    std::vector<int16_t> low = test::Tone(kLoopStart, 2, kRate, 300);
    std::vector<int16_t> high = test::Tone(2 * kRate - kLoopStart, 2, kRate, 700);
    low.insert(low.end(), high.begin(), high.end());
    test::WriteFile(Path("tone.wav"), test::MakeWav(2, kRate, 16, test::Pcm16(low)));
    ASSERT_TRUE(test::EncodeOgg(Path("tone.wav"), Path("tone.ogg")));
    PakWriter sound;
    ASSERT_TRUE(sound.AddFileMember("BGM|01.ogg", Path("music.ogg")));
    ASSERT_TRUE(sound.AddFileMember("BGM|02.ogg", Path("tone.ogg")));
    ASSERT_TRUE(sound.AddMember("BGM|BGMLoop.csv",
                                "100,2000\n" + std::to_string(kLoopStart) + "," + std::to_string(kLoopEnd) + "\n"));
    ASSERT_TRUE(sound.AddFileMember("Voice|ha|v_ha001.ogg", ogg));
    test::WriteFile(dir_ / "ADV/keep", "");
    PakWriter second;
    ASSERT_TRUE(second.AddFileMember("Voice|hb|v_hb001.ogg", ogg));
    ASSERT_TRUE(second.WriteFile(dir_ / "ADV/Sound2.pak"));
    ASSERT_TRUE(sound.WriteFile(dir_ / "ADV/Sound.pak"));
    ASSERT_NE(getcwd(oldDir_, sizeof oldDir_), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    SetSaveRoot(dir_.path());
    layers_ = std::make_unique<CLayerManager>();
    AppContext().layerManager = layers_.get();
    info_ = new CInfoLayer(layers_->GetRootLayer());
    sound_ = new CSoundLayer(layers_->GetRootLayer());
    manager_ = new CAdvScreen_Manager(layers_->GetRootLayer());
    screen_ = manager_->Screen();
    screen_->ShowWindow();
  }
  void TearDown() override {
    layers_.reset();
    AppContext().layerManager = nullptr;
    AppContext().storyScreenManager = nullptr;
    SetSaveRoot("");
    if (oldDir_[0]) {
      EXPECT_EQ(chdir(oldDir_), 0);
    }
    test::SoundFixture::TearDown();
  }
  int Send(int code, int number = 0, const char* data = nullptr) {
    return manager_->Partner()->SendMessage(code, number, data);
  }
  void SetVoiceVolumeEntry(const std::string& code, int volume) {
    for (auto& entry : info_->Settings().voiceVolumes)
      if (entry.code == code) entry.volume = volume;
  }

  char oldDir_[4096] = {};
  std::unique_ptr<CLayerManager> layers_;
  CInfoLayer* info_ = nullptr;
  CSoundLayer* sound_ = nullptr;
  CAdvScreen_Manager* manager_ = nullptr;
  CAdvScreen* screen_ = nullptr;
};

TEST_F(AdvScreenSoundTest, VoiceVolumesAndWhatPlays) {
  struct Case {
    const char* name;
    int channel;  // voice channel volume
    int factor;   // the character's voice volume
    bool skip;
    std::string played;  // path on the voice channel, "" for none
    int effective;
  };
  const std::string ha = ".\\ADV\\Sound.pak|Voice|ha|v_ha001.ogg";
  const Case cases[] = {
      {"v_ha001", 0, 0, false, ha, 0},
      {"v_ha001", -5000, -5000, false, ha, -7500},
      {"v_ha001", -2000, -10000, false, "", 0},
      {"v_ha001", -10000, 0, false, "", 0},
      {"v_ha001", 0, 0, true, "", 0},
      {"v_zz001", 0, -3000, false, "", 0},  // unknown code: "other"'s volume, file missing
      {"v_hb001", -1000, 0, false, ".\\ADV\\Sound2.pak|Voice|hb|v_hb001.ogg", -1000},
      {"v_h", 0, 0, false, "", 0},  // under 4 bytes
      {"v_ha001_with_a_name_longer_than_the_sixty_four_bytes_of_a_short_buffer", 0, 0, false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.channel << " " << c.factor);
    sound_->StopChannel(CSoundLayer::kVoice, true);
    screen_->OnMessage(ADVMSG_SET_VOLUME, 1, c.channel);
    EXPECT_EQ(screen_->Volume(1), c.channel);
    SetVoiceVolumeEntry("ha", c.factor);
    SetVoiceVolumeEntry("hb", c.factor);
    SetVoiceVolumeEntry("other", c.factor);
    screen_->OnCommand(ADVCMD_SKIP, c.skip ? 1 : 0, 0);
    Send(ADVMSG_CLEAR_TEXT);
    Send(ADVMSG_VOICE, 0, c.name);
    EXPECT_EQ(sound_->VoiceName(), c.played);
    if (!c.played.empty()) {
      EXPECT_EQ(sound_->EffectiveVolume(CSoundLayer::kVoice), c.effective);
    }
    EXPECT_EQ(screen_->LastVoice(), std::string(c.name).size() >= 4 ? c.name : "");
  }
}

TEST_F(AdvScreenSoundTest, SoundStopWords) {
  struct Case {
    const char* word;
    bool fades;
    bool overAfter1000;  // the fade is over after 1000 ms
  };
  const Case cases[] = {{"fo", true, false},   {"FO", true, false},  {"750", true, true},
                        {"-750", false, true}, {"abc", false, true}, {"", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    Send(ADVMSG_SOUND, 1, "1");
    ASSERT_NE(sound_->ChannelSound(CSoundLayer::kMusic), nullptr);
    Send(ADVMSG_SOUNDSTOP, 0, c.word);
    EXPECT_EQ(sound_->ChannelSound(CSoundLayer::kMusic), nullptr);
    EXPECT_EQ(sound_->FadingOutCount(), c.fades ? 1u : 0u);
    Step(1000);
    sound_->TickPhases();
    EXPECT_EQ(sound_->FadingOutCount(), c.overAfter1000 ? 0u : 1u);
    Step(1500);
    sound_->TickPhases();
    ASSERT_EQ(sound_->FadingOutCount(), 0u);
  }
}

TEST_F(AdvScreenSoundTest, MusicLoopsUnlessItsSecondWordIsZero) {
  struct Case {
    const char* args;
    bool loop;
  };
  for (const Case& c : {Case{"1", true}, Case{"1 1", true}, Case{"1 0", false}, Case{"1 x", false}}) {
    SCOPED_TRACE(c.args);
    sound_->StopChannel(CSoundLayer::kMusic, true);
    Step(1);
    Send(ADVMSG_SOUND, 1, c.args);
    CSoundInstance* music = sound_->ChannelSound(CSoundLayer::kMusic);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->Loop(), c.loop);
  }
}

// Largest sample difference between `out` from frame a and `ref` from
// frame b over n frames.
int MaxDifference(const std::vector<int16_t>& out, size_t a, const std::vector<int16_t>& ref, size_t b, size_t n) {
  int worst = 0;
  for (size_t i = 0; i < 2 * n; ++i) worst = std::max(worst, std::abs(out[2 * a + i] - ref[2 * b + i]));
  return worst;
}

// SOUND 2 takes its loop points from the csv's second row: past the loop end
// the output goes on with the frames from the loop start.
TEST_F(AdvScreenSoundTest, MusicLoopsAtItsPoints) {
  std::vector<int16_t> ref;
  {
    COggStream stream;
    ASSERT_TRUE(stream.Open(Path("tone.ogg")));
    int16_t buffer[4096];
    for (int got; (got = stream.Read(buffer, sizeof buffer)) > 0;) ref.insert(ref.end(), buffer, buffer + got / 2);
  }
  ASSERT_GE(ref.size(), 2u * (kLoopEnd + 4000));
  screen_->OnMessage(ADVMSG_SET_VOLUME, 0, 0);
  output_->StartCapture();
  Send(ADVMSG_SOUND, 2, "2");
  CSoundInstance* music = sound_->ChannelSound(CSoundLayer::kMusic);
  ASSERT_NE(music, nullptr);
  EXPECT_TRUE(music->Loop());
  Step(2000);
  const std::vector<int16_t> out = output_->Captured();
  ASSERT_GE(out.size(), 2u * (kLoopEnd + 4000));
  EXPECT_LE(MaxDifference(out, kLoopEnd - 4000, ref, kLoopEnd - 4000, 4000), 2);
  EXPECT_LE(MaxDifference(out, kLoopEnd, ref, kLoopStart, 4000), 2);
  EXPECT_GT(MaxDifference(out, kLoopEnd, ref, kLoopEnd, 4000), 1000);
}

// A load makes the saved sounds without starting them. When the interval
// screen hands the game over (0x1000 with itself in a2) the music fades in
// again over 1000 ms at its loop points; the voice stays silent.
TEST_F(AdvScreenSoundTest, LoadedMusicIsHeardAgainAtItsLoopPointsButNotTheVoice) {
  std::vector<int16_t> ref;
  {
    COggStream stream;
    ASSERT_TRUE(stream.Open(Path("tone.ogg")));
    int16_t buffer[4096];
    for (int got; (got = stream.Read(buffer, sizeof buffer)) > 0;) ref.insert(ref.end(), buffer, buffer + got / 2);
  }
  ASSERT_GE(ref.size(), 2u * (kLoopEnd + 4000));
  screen_->OnMessage(ADVMSG_SET_VOLUME, 0, 0);
  Send(ADVMSG_SOUND, 2, "2");
  Send(ADVMSG_VOICE, 0, "v_ha001");
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(sound_->SaveState(file));
  std::rewind(file);
  ASSERT_TRUE(sound_->LoadState(file));
  std::fclose(file);
  ASSERT_TRUE(sound_->IsWaiting(CSoundLayer::kMusic));
  ASSERT_TRUE(sound_->IsWaiting(CSoundLayer::kVoice));
  output_->StartCapture();
  manager_->OnCommand(ADVCMD_BGM_FADEOUT, 0, reinterpret_cast<LayerParam>(manager_));
  EXPECT_FALSE(sound_->IsWaiting(CSoundLayer::kMusic));
  EXPECT_TRUE(sound_->IsWaiting(CSoundLayer::kVoice));
  EXPECT_FALSE(sound_->IsVoicePlaying());
  Step(2000);
  const std::vector<int16_t> out = output_->Captured();
  ASSERT_GE(out.size(), 2u * (kLoopEnd + 4000));
  // Fading in: quieter than the file at first, the file itself once faded.
  EXPECT_LT(MaxDifference(out, 0, std::vector<int16_t>(2 * 4000, 0), 0, 4000),
            MaxDifference(ref, 0, std::vector<int16_t>(2 * 4000, 0), 0, 4000) / 2);
  EXPECT_LE(MaxDifference(out, kLoopEnd - 4000, ref, kLoopEnd - 4000, 4000), 2);
  EXPECT_LE(MaxDifference(out, kLoopEnd, ref, kLoopStart, 4000), 2);
}

TEST_F(AdvScreenSoundTest, ChannelThreeVolumeIsSetWithoutTouchingTheRemembered) {
  const int before[3] = {screen_->Volume(0), screen_->Volume(1), screen_->Volume(2)};
  screen_->OnMessage(ADVMSG_SET_VOLUME, 3, -1234);
  EXPECT_EQ(sound_->GetChannelVolume(CSoundLayer::kSystem), -1234);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(screen_->Volume(i), before[i]);
  screen_->OnMessage(ADVMSG_SET_VOLUME, 2, -300);
  EXPECT_EQ(screen_->Volume(2), -300);
  EXPECT_EQ(sound_->GetChannelVolume(CSoundLayer::kEffect), -300);
}

// A click on a complete page cuts the voice (voice-cut on); with auto mode the
// next page waits for this page's voice.
TEST_F(AdvScreenSoundTest, VoiceCutAndAutoWaitForTheVoice) {
  auto context = std::make_unique<CScenarioContext>(nullptr);
  context->SetStoresProgress(false);
  AppContext().scriptContext = context.get();
  Send(ADVMSG_TEXT_SPEED, 0);
  for (int cut : {1, 0}) {
    info_->Settings().voiceCut = cut;
    Send(ADVMSG_VOICE, 0, "v_ha001");
    Send(ADVMSG_TEXT, 0, "x");
    Send(ADVMSG_WAIT_CLICK);
    ASSERT_TRUE(sound_->IsVoicePlaying());
    screen_->Advance();
    EXPECT_EQ(sound_->IsVoicePlaying(), cut == 0) << cut;
    Send(ADVMSG_CLEAR_TEXT);
  }
  sound_->StopChannel(CSoundLayer::kVoice, true);

  info_->Settings().autoSpeed = 10;  // no time of its own: only the voice holds it
  screen_->OnCommand(ADVCMD_AUTO, 1, 0);
  Send(ADVMSG_VOICE, 0, "v_ha001");
  context->paused = true;
  Send(ADVMSG_TEXT, 0, "x");
  Send(ADVMSG_WAIT_CLICK);
  screen_->TickPhases();
  EXPECT_TRUE(context->paused) << "the voice still plays";
  for (int i = 0; i < 20000 && sound_->IsVoicePlaying(); ++i) Step(1);
  ASSERT_FALSE(sound_->IsVoicePlaying());
  screen_->TickPhases();
  EXPECT_FALSE(context->paused);
  AppContext().scriptContext = nullptr;
}

}  // namespace
}  // namespace velmora
