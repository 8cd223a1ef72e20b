// Sound instances on the null output and a manual clock: what they mix is
// captured and compared sample by sample.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SoundFixture.h"
#include "base/AppContext.h"
#include "platform/AudioDeviceNull.h"
#include "platform/Clock.h"
#include "sound/SoundDevice.h"
#include "sound/SoundInstance.h"
#include "sound/Thread.h"

namespace velmora {
namespace {

using SoundInstanceTest = test::SoundFixture;
using test::IndexedPcm;

// Each case plays a streamed track that carries its frame indices for 3000 ms and checks every
// captured frame against the loop it should follow; a loop end of 0 is expected to mean the file's
// last frame.
TEST_F(SoundInstanceTest, LoopingTrackFollowsItsLoopPoints) {
  struct Case {
    const char* what;
    uint32_t frames, loopStart, loopEnd;
  };
  for (const Case& c :
       {Case{"loop end set", 88200, 10000, 50000}, Case{"loop end 0: the end of the file", 44100, 1000, 0}}) {
    SCOPED_TRACE(c.what);
    test::WriteFile(Path("m.wav"), test::MakeWav(2, 44100, 16, IndexedPcm(c.frames)));
    CSoundInstance* music = CSoundInstance::Create(Path("m.wav"));
    ASSERT_TRUE(music);
    EXPECT_TRUE(music->IsStreamed());
    music->SetLoopPoints(c.loopStart, c.loopEnd);
    output_->StartCapture();
    ASSERT_TRUE(music->Play(true));
    Step(3000);
    const std::vector<int16_t> out = output_->Captured();
    // 3000 ms at 44.1 frames per millisecond gives 132300 stereo frames, two samples each.
    ASSERT_EQ(out.size(), 132300u * 2);
    const uint32_t end = c.loopEnd ? c.loopEnd : c.frames;
    for (size_t k = 0; k < out.size() / 2; ++k) {
      // Straight through up to the loop end, then round the loop: with end 50000 and start 10000,
      // frame 90000 expects 10000 + 40000 % 40000 = 10000; in the second case frame 132299 expects
      // 1000 + 88199 % 43100 = 2999.
      const int64_t expect = k < end ? k : c.loopStart + (k - end) % (end - c.loopStart);
      ASSERT_EQ(FrameIndex(out, k), expect) << "frame " << k;
    }
    music->Release();
    // The registry key holds the clock's millisecond, so moving it on lets the next case create
    // the same path again.
    clock_.Advance(1);
  }
}

TEST_F(SoundInstanceTest, StreamedSoundPlayedOncePlaysToTheEndAndStops) {
  const uint32_t frames = 35000;  // 0.79 s
  test::WriteFile(Path("v.wav"), test::MakeWav(2, 44100, 16, IndexedPcm(frames)));
  CSoundInstance* voice = CSoundInstance::Create(Path("v.wav"));
  ASSERT_TRUE(voice);
  ASSERT_TRUE(voice->IsStreamed());
  output_->StartCapture();
  voice->Play(false);
  Step(1500);
  EXPECT_FALSE(voice->IsBufferPlaying());
  EXPECT_FALSE(voice->IsPlaying());
  const std::vector<int16_t> out = output_->Captured();
  for (size_t k = 0; k < frames; ++k) ASSERT_EQ(FrameIndex(out, k), static_cast<int64_t>(k)) << k;
  // Past the sound's 35000 frames only silence, both samples 0, is expected, so the stream must
  // not repeat once it ends.
  for (size_t k = frames; k < out.size() / 2; ++k) ASSERT_EQ(FrameIndex(out, k), 0) << k;
  voice->Release();
}

TEST_F(SoundInstanceTest, ShortSoundPlaysFromItsBufferWithoutAThread) {
  const uint32_t frames = 4410;  // 0.1 s
  test::WriteFile(Path("se.wav"), test::MakeWav(2, 44100, 16, IndexedPcm(frames)));
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "looping" : "once");
    CSoundInstance* se = CSoundInstance::Create(Path("se.wav"));
    ASSERT_TRUE(se);
    EXPECT_FALSE(se->IsStreamed());
    output_->StartCapture();
    se->Play(loop);
    se->FadeVolume(-10000, 100);  // does nothing to a sound in its buffer
    Step(1200);
    EXPECT_EQ(se->Volume(), 0);
    EXPECT_EQ(se->IsBufferPlaying(), loop);
    const std::vector<int16_t> out = output_->Captured();
    // Looping repeats the whole half second: the sound, then silence.
    for (size_t k = 0; k < out.size() / 2; ++k) {
      // The loop period is 22050 frames, a half-second buffer longer than the 4410-frame sound:
      // frame 22150 maps to 100 and expects 100, frame 5000 lies past the sound and expects 0.
      const size_t inRing = loop ? k % 22050 : k;
      ASSERT_EQ(FrameIndex(out, k), inRing < frames ? static_cast<int64_t>(inRing) : 0) << k;
    }
    se->Release();
    clock_.Advance(1);
  }
}

// Capture starts 200 ms into a constant 20000 signal at volume 0, so the first captured samples
// are at full amplitude; the test expects -6000 to end at 0.4 of it.
TEST_F(SoundInstanceTest, FadesAreLinearInAmplitudeAndEndOnTheTarget) {
  std::vector<int16_t> dc(2 * 44100, 20000);
  test::WriteFile(Path("dc.wav"), test::MakeWav(2, 44100, 16, test::Pcm16(dc)));
  CSoundInstance* music = CSoundInstance::Create(Path("dc.wav"));
  ASSERT_TRUE(music);
  music->SetVolume(0);
  music->Play(true);
  Step(200);
  output_->StartCapture();
  music->FadeVolume(-6000, 1000);
  Step(1300);
  EXPECT_EQ(music->Volume(), -6000);
  EXPECT_FALSE(music->IsFading());
  const std::vector<int16_t> out = output_->Captured();
  // Every 10 ms the amplitude steps along the line from 1 to 0.4.
  for (uint32_t ms = 0; ms < 1300; ms += 5) {
    const size_t k = static_cast<size_t>(ms) * 441 / 10;
    // ms / 10 * 10 rounds down to the 10 ms step: at 505 ms the expected sample is 20000 * (1 -
    // 0.6 * 0.5) = 14000, checked at frame 505 * 441 / 10 = 22270, within 30.
    const double line = ms < 1000 ? 1.0 - 0.6 * (ms / 10 * 10) / 1000.0 : 0.4;
    ASSERT_NEAR(out[2 * k], 20000 * line, 20000 * 0.0015) << ms << " ms";
  }
  music->Release();
}

TEST_F(SoundInstanceTest, FadingToSilenceStopsAStreamedSound) {
  test::WriteFile(Path("m.wav"), test::MakeWav(2, 44100, 16, IndexedPcm(44100)));
  CSoundInstance* music = CSoundInstance::Create(Path("m.wav"));
  music->Play(true);
  Step(100);
  // A fade reaching -10000 is expected to stop the looping stream by itself, with no Stop call.
  music->FadeVolume(-10000, 300);
  Step(500);
  EXPECT_FALSE(music->IsBufferPlaying());
  EXPECT_FALSE(music->IsPlaying());
  music->Release();
}

TEST_F(SoundInstanceTest, RegistryRefusesTheSamePathInTheSameMillisecond) {
  test::WriteFile(Path("se.wav"), test::MakeWav(1, 22050, 16, std::string(400, '\1')));
  CSoundInstance* a = CSoundInstance::Create(Path("se.wav"));
  ASSERT_TRUE(a);
  // The key is the path, a comma and the creation millisecond; 5000 is where the fixture's manual
  // clock starts.
  EXPECT_EQ(a->RegistryKey(), Path("se.wav") + ",5000");
  // A second Create of the same path in that millisecond would collide on the key and returns
  // null.
  EXPECT_EQ(CSoundInstance::Create(Path("se.wav")), nullptr);
  clock_.Advance(1);
  CSoundInstance* b = CSoundInstance::Create(Path("se.wav"));
  ASSERT_TRUE(b);
  EXPECT_EQ(AppContext().soundInstances->Count(), 2u);
  a->AddRef();
  // AddRef and Release pair up, so a stays registered until its own last Release removes it.
  a->Release();
  EXPECT_EQ(AppContext().soundInstances->Count(), 2u);
  a->Release();
  EXPECT_EQ(AppContext().soundInstances->Count(), 1u);
  EXPECT_TRUE(AppContext().soundInstances->Find(b->RegistryKey()));
  // b is left to the registry's teardown.
}

TEST_F(SoundInstanceTest, NothingPlaysWithoutADeviceOrAPlayableFile) {
  test::WriteFile(Path("six.wav"), test::MakeWav(6, 44100, 16, std::string(1200, '\0')));
  test::WriteFile(Path("ok.wav"), test::MakeWav(1, 44100, 16, std::string(1200, '\0')));
  // Six channels, a missing file and, once the device is gone, even a valid mono file all yield no
  // instance.
  EXPECT_EQ(CSoundInstance::Create(Path("six.wav")), nullptr);
  EXPECT_EQ(CSoundInstance::Create(Path("missing.ogg")), nullptr);
  device_.Destroy();
  EXPECT_EQ(CSoundInstance::Create(Path("ok.wav")), nullptr);
}

}  // namespace
}  // namespace velmora
