// Captured sound: the music volume of Config.dat is on the sound layer from
// the first note, through the start-up factory's order (settings layer, then
// sound layer). Volumes are linear in amplitude: -7000 is half of -4000.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "adv/InfoLayer.h"
#include "base/AppContext.h"
#include "scenario/ConfigSettings.h"
#include "scenario/GameData.h"
#include "screens/ScreenFactory.h"
#include "sound/SoundFixture.h"
#include "sound/SoundLayer.h"

namespace velmora::test {
namespace {

class ConfigVolumeSoundTest : public SoundFixture {
 protected:
  // The RMS of the left channel over the first 100 ms after the music starts,
  // and its first non-zero sample.
  void MusicAt(int32_t volume, double& rms, int& first) {
    TempDir saveRoot;
    SetSaveRoot(saveRoot.path());
    ConfigSettings s;
    SetCharacterTables(s);
    s.musicVolume = volume;
    ASSERT_TRUE(SaveSettings(saveRoot / "Config.dat", s));
    CFrameLayer root(nullptr, 0);
    ASSERT_NE(CreateStartupScreen(&root, kIdInfoLayer), nullptr);
    auto* sound = dynamic_cast<CSoundLayer*>(CreateStartupScreen(&root, kIdSoundLayer));
    ASSERT_NE(sound, nullptr);
    output_->StartCapture();
    ASSERT_TRUE(sound->Play(CSoundLayer::kMusic, Path("music.wav"), true));
    Step(200);
    const std::vector<int16_t> out = output_->Captured();
    size_t start = 0;
    while (start * 2 < out.size() && out[start * 2] == 0) ++start;
    ASSERT_LT(start * 2 + 2 * 4410, out.size());
    first = out[start * 2];
    double sum = 0;
    for (size_t k = start; k < start + 4410; ++k) sum += static_cast<double>(out[2 * k]) * out[2 * k];
    rms = std::sqrt(sum / 4410);
    sound->StopChannel(CSoundLayer::kMusic, true);
    Step(10);
    SetSaveRoot("");
  }
};

TEST_F(ConfigVolumeSoundTest, MusicAtMinus7000IsHalfAsLoudAsAtMinus4000FromTheFirstNote) {
  WriteFile(Path("music.wav"), MakeWav(2, 44100, 16, Pcm16(std::vector<int16_t>(2 * 88200, 16000))));
  double loud = 0, quiet = 0;
  int loudFirst = 0, quietFirst = 0;
  MusicAt(-4000, loud, loudFirst);
  MusicAt(-7000, quiet, quietFirst);
  ASSERT_GT(loud, 0);
  EXPECT_NEAR(quiet / loud, 0.5, 0.01);
  EXPECT_NEAR(static_cast<double>(quietFirst) / loudFirst, 0.5, 0.01);
}

}  // namespace
}  // namespace velmora::test
