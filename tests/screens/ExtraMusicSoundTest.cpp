// The music room on the null output: a track loops with its BGMLoop.csv
// points, the playing track clicked again fades to silence in 1000 ms, the
// heroine tracks 23 and 24 play their own files, a missing file plays
// nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/AppContext.h"
#include "layer/LayerManager.h"
#include "res/PakWriter.h"
#include "screens/ExtraMusic.h"
#include "sound/OggStream.h"
#include "sound/SoundFixture.h"
#include "sound/SoundLayer.h"

namespace velmora {
namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kLoopStart = 44100;  // 1.0 s
constexpr uint32_t kLoopEnd = 66150;    // 1.5 s

class ExtraMusicSoundTest : public test::SoundFixture {
 protected:
  void SetUp() override {
    test::SoundFixture::SetUp();
    // 300 Hz for the first second, 700 Hz after it: a loop that went back
    // elsewhere would not match.
    std::vector<int16_t> low = test::Tone(kLoopStart, 2, kRate, 300);
    std::vector<int16_t> high = test::Tone(2 * kRate - kLoopStart, 2, kRate, 700);
    low.insert(low.end(), high.begin(), high.end());
    test::WriteFile(Path("music.wav"), test::MakeWav(2, kRate, 16, test::Pcm16(low)));
    if (!test::EncodeOgg(Path("music.wav"), Path("music.ogg"))) GTEST_SKIP() << "no Ogg encoder";
    PakWriter sound;
    ASSERT_TRUE(sound.AddFileMember("BGM|01.ogg", Path("music.ogg")));
    ASSERT_TRUE(sound.AddFileMember("BGM|23.ogg", Path("music.ogg")));
    ASSERT_TRUE(sound.AddMember("BGM|BGMLoop.csv", std::to_string(kLoopStart) + "," + std::to_string(kLoopEnd) + "\n"));
    test::WriteFile(dir_ / "ADV/keep", "");
    ASSERT_TRUE(sound.WriteFile(dir_ / "ADV/Sound.pak"));
    ASSERT_NE(getcwd(oldDir_, sizeof oldDir_), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    layers_ = std::make_unique<CLayerManager>();
    AppContext().layerManager = layers_.get();
    sound_ = new CSoundLayer(layers_->GetRootLayer());
    music_ = new Velmora_ExtraMusic(layers_->GetRootLayer());
  }
  void TearDown() override {
    layers_.reset();
    AppContext().layerManager = nullptr;
    if (oldDir_[0]) {
      EXPECT_EQ(chdir(oldDir_), 0);
    }
    test::SoundFixture::TearDown();
  }
  // The whole file as the game's decoder gives it.
  std::vector<int16_t> Decoded() {
    COggStream stream;
    EXPECT_TRUE(stream.Open(Path("music.ogg")));
    std::vector<int16_t> out;
    int16_t buffer[4096];
    for (int got; (got = stream.Read(buffer, sizeof buffer)) > 0;) out.insert(out.end(), buffer, buffer + got / 2);
    return out;
  }

  char oldDir_[4096] = {};
  std::unique_ptr<CLayerManager> layers_;
  CSoundLayer* sound_ = nullptr;
  Velmora_ExtraMusic* music_ = nullptr;
};

// Largest sample difference between `out` from frame a and `ref` from
// frame b over n frames.
int MaxDifference(const std::vector<int16_t>& out, size_t a, const std::vector<int16_t>& ref, size_t b, size_t n) {
  int worst = 0;
  for (size_t i = 0; i < 2 * n; ++i) worst = std::max(worst, std::abs(out[2 * a + i] - ref[2 * b + i]));
  return worst;
}

TEST_F(ExtraMusicSoundTest, TrackOneLoopsWithItsLoopPointsAndClickingItAgainFadesToSilence) {
  const std::vector<int16_t> ref = Decoded();
  ASSERT_GE(ref.size(), 2u * 2 * kRate - 2000);
  output_->StartCapture();
  music_->PlayTrack(0);
  EXPECT_EQ(music_->Playing(), 0);
  CSoundInstance* track = sound_->ChannelSound(CSoundLayer::kMusic);
  ASSERT_NE(track, nullptr);
  EXPECT_TRUE(track->Loop());
  Step(2000);
  std::vector<int16_t> out = output_->Captured();
  ASSERT_GE(out.size(), 2u * (kLoopEnd + 4000));
  // Full volume after the 1000 ms fade-in: the file itself, then past the
  // loop end the frames from the loop start.
  EXPECT_LE(MaxDifference(out, kLoopEnd - 4000, ref, kLoopEnd - 4000, 4000), 2);
  EXPECT_LE(MaxDifference(out, kLoopEnd, ref, kLoopStart, 4000), 2);
  EXPECT_GT(MaxDifference(out, kLoopEnd, ref, kLoopEnd, 4000), 1000);

  const size_t clicked = out.size() / 2;
  music_->PlayTrack(0);
  EXPECT_EQ(music_->Playing(), -1);
  EXPECT_EQ(music_->Previous(), 0);
  Step(1200);
  out = output_->Captured();
  const size_t silentFrom = clicked + kRate * 1010 / 1000;
  ASSERT_GT(out.size() / 2, silentFrom + 1000);
  for (size_t k = silentFrom; k < out.size() / 2; ++k) ASSERT_EQ(out[2 * k], 0) << k;
}

TEST_F(ExtraMusicSoundTest, HeroineTracksPlayTheirFilesAndAMissingFilePlaysNothing) {
  music_->PlayTrack(22);
  CSoundInstance* track = sound_->ChannelSound(CSoundLayer::kMusic);
  ASSERT_NE(track, nullptr);
  EXPECT_NE(track->Name().find("23.ogg"), std::string::npos);
  Step(10);
  music_->PlayTrack(4);  // no 05.ogg
  EXPECT_EQ(music_->Playing(), 4);
  EXPECT_EQ(sound_->ChannelSound(CSoundLayer::kMusic), nullptr);
  Step(1100);
}

}  // namespace
}  // namespace velmora
