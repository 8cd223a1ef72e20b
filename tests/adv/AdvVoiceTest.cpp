// Story voices by name: the archive paths, the fallback archive, and the
// per-character volume that can keep a voice from starting.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <string>

#include "adv/AdvVoice.h"
#include "adv/InfoLayer.h"
#include "base/AppContext.h"
#include "layer/FrameLayer.h"
#include "res/PakWriter.h"
#include "sound/SoundFixture.h"
#include "sound/SoundLayer.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

// The folder comes from the name's third and fourth characters. The flag picks Sound2.pak. A name
// too short for that gives an empty path.
TEST(AdvVoicePathTest, TheThirdAndFourthCharactersPickTheFolder) {
  EXPECT_EQ(AdvVoicePath("v_ha0001", false), ".\\ADV\\Sound.pak|Voice|ha|v_ha0001.ogg");
  EXPECT_EQ(AdvVoicePath("v_pc0002", true), ".\\ADV\\Sound2.pak|Voice|pc|v_pc0002.ogg");
  EXPECT_EQ(AdvVoicePath("v_h", false), "");
}

class AdvVoiceTest : public test::SoundFixture {
 protected:
  // Builds ADV/Sound.pak holding an ha voice and Sound2.pak holding an hb voice, then changes into
  // the folder so the relative ".\\ADV" paths resolve.
  void SetUp() override {
    test::SoundFixture::SetUp();
    SetSaveRoot(dir_.path());
    ASSERT_NE(getcwd(oldDir_, sizeof(oldDir_)), nullptr);
    const std::string ogg = test::TestsDir() + "/fuzz/corpus/sound_stream/tiny.ogg";
    ASSERT_EQ(mkdir(Path("ADV").c_str(), 0755), 0);
    PakWriter first;
    ASSERT_TRUE(first.AddFileMember("Voice|ha|v_ha0001.ogg", ogg));
    ASSERT_TRUE(first.WriteFile(Path("ADV/Sound.pak")));
    PakWriter second;
    ASSERT_TRUE(second.AddFileMember("Voice|hb|v_hb0001.ogg", ogg));
    ASSERT_TRUE(second.WriteFile(Path("ADV/Sound2.pak")));
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    root_ = std::make_unique<CFrameLayer>(nullptr, 0);
    sound_ = new CSoundLayer(root_.get());
    info_ = new CInfoLayer(root_.get());
  }
  void TearDown() override {
    // The layers are destroyed before the working folder is restored.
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

TEST_F(AdvVoiceTest, PlaysFromEitherArchiveUnlessSilent) {
  // The per-character volume becomes the voice channel's factor, as the next checks show.
  info_->Settings().voiceVolumes[1].volume = -4000;  // hb
  EXPECT_TRUE(PlayAdvVoice("v_hb0001", sound_, info_));
  EXPECT_EQ(sound_->VoiceName(), ".\\ADV\\Sound2.pak|Voice|hb|v_hb0001.ogg");
  EXPECT_EQ(sound_->GetVoiceFactor(), -4000);

  EXPECT_TRUE(PlayAdvVoice("v_ha0001", sound_, info_));
  EXPECT_EQ(sound_->VoiceName(), ".\\ADV\\Sound.pak|Voice|ha|v_ha0001.ogg");

  // These fail: a name in neither archive, a name too short for a folder, and a null sound layer.
  EXPECT_FALSE(PlayAdvVoice("v_ha0002", sound_, info_));  // in neither archive
  EXPECT_FALSE(PlayAdvVoice("v_h", sound_, info_));
  EXPECT_FALSE(PlayAdvVoice("v_ha0001", nullptr, info_));

  // At -10000 the voice is not started. The channel is stopped first, so an empty name shows
  // nothing new began.
  info_->Settings().voiceVolumes[0].volume = -10000;  // ha silent: not even started
  sound_->StopChannel(CSoundLayer::kVoice, true);
  EXPECT_FALSE(PlayAdvVoice("v_ha0001", sound_, info_));
  EXPECT_EQ(sound_->VoiceName(), "");
}

}  // namespace
}  // namespace velmora
