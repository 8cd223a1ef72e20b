// The sound layer's channels on the null output and a manual clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "SoundFixture.h"
#include "base/AppContext.h"
#include "layer/LayerHost.h"
#include "platform/Window.h"
#include "sound/SoundLayer.h"

namespace velmora {
namespace {

// A main window without a screen whose menu the test opens and closes.
class MenuWindow : public platform::Window {
 public:
  // The only state the tests change: NothingStartsWhileTheMenuIsOpen sets it and expects plays not
  // to start; every other override does nothing or returns a fixed value.
  void SetMenuOpen(bool open) { menuOpen_ = open; }
  void SetTitle(const std::string&) override {}
  std::string GetTitle() const override { return ""; }
  void Show() override {}
  void Destroy() override {}
  platform::WindowRect GetMonitorRect() const override { return {0, 0, 1024, 576}; }
  bool SetFullScreen(bool, const platform::WindowRect&) override { return false; }
  void SetClientSize(int, int) override {}
  void SetMenu(const platform::Menu&) override {}
  void ShowMenuStrip(bool) override {}
  int ShowMessageBox(const std::string&, const std::string&, platform::MessageBoxButtons, platform::MessageBoxIcon,
                     bool) override {
    return platform::IDOK;
  }
  void* NativeHandle() const override { return nullptr; }
  void SetCursorPos(int, int) override {}
};

// Writes three constant-sample files: 2 s of stereo music at 16000, 1 s of mono voice at 8000 and
// a 441-frame click at 9000, so output levels can be checked against plain numbers.
class SoundLayerTest : public test::SoundFixture {
 protected:
  void SetUp() override {
    test::SoundFixture::SetUp();
    test::WriteFile(Path("music.wav"),
                    test::MakeWav(2, 44100, 16, test::Pcm16(std::vector<int16_t>(2 * 88200, 16000))));
    test::WriteFile(Path("voice.wav"), test::MakeWav(1, 22050, 16, test::Pcm16(std::vector<int16_t>(22050, 8000))));
    test::WriteFile(Path("click.wav"), test::MakeWav(1, 44100, 16, test::Pcm16(std::vector<int16_t>(441, 9000))));
    layer_ = std::make_unique<CSoundLayer>(nullptr);
  }
  void TearDown() override {
    // The layer goes first so its sounds are released while the registry and the device they play
    // on still exist.
    layer_.reset();
    test::SoundFixture::TearDown();
  }
  size_t Live() const { return AppContext().soundInstances->Count(); }
  void Tick() { layer_->TickPhases(); }

  std::unique_ptr<CSoundLayer> layer_;
};

// Each expected voice volume equals volume + factor * (10000 + volume) / 10000: -2000 with -5000
// gives -2000 - 4000 = -6000, and -4000 with 5000 gives -4000 + 3000 = -1000; the effect channel
// ignores the factor.
TEST_F(SoundLayerTest, EffectiveVolumesUseTheVoiceFactorOnChannelOne) {
  struct Case {
    int volume, factor, voice;
  };
  for (const Case& c : {Case{-2000, 0, -2000}, Case{-2000, -5000, -6000}, Case{0, -2500, -2500},
                        Case{-10000, -5000, -10000}, Case{-4000, 5000, -1000}}) {
    layer_->SetChannelVolume(CSoundLayer::kVoice, c.volume);
    layer_->SetChannelVolume(CSoundLayer::kEffect, c.volume);
    layer_->SetVoiceFactor(c.factor);
    EXPECT_EQ(layer_->EffectiveVolume(CSoundLayer::kVoice), c.voice) << c.volume << " " << c.factor;
    EXPECT_EQ(layer_->EffectiveVolume(CSoundLayer::kEffect), c.volume);
  }
  // A playing voice takes a new factor at once.
  layer_->SetChannelVolume(CSoundLayer::kVoice, -2000);
  layer_->SetVoiceFactor(0);
  ASSERT_TRUE(layer_->Play(CSoundLayer::kVoice, Path("voice.wav"), false));
  EXPECT_TRUE(layer_->IsVoicePlaying());
  EXPECT_EQ(layer_->VoiceName(), Path("voice.wav"));
  layer_->SetVoiceFactor(-5000);
  // The voice playing at -2000 with factor 0 moves to -6000 as soon as the factor changes, as in
  // the second case.
  EXPECT_EQ(layer_->ChannelSound(CSoundLayer::kVoice)->Volume(), -6000);
  // Channel 7 is out of range, so nothing plays.
  EXPECT_FALSE(layer_->Play(7, Path("voice.wav"), false));
}

TEST_F(SoundLayerTest, StoppingMusicFadesOutOver50msAndFreesTheChannelAtOnce) {
  ASSERT_TRUE(layer_->Play(CSoundLayer::kMusic, Path("music.wav"), true));
  Step(300);
  output_->StartCapture();
  // Stopping with false moves the track to the fading list and empties the channel in the same
  // call, so the channel is free for another track.
  layer_->StopChannel(CSoundLayer::kMusic, false);
  EXPECT_EQ(layer_->ChannelSound(CSoundLayer::kMusic), nullptr);
  EXPECT_EQ(layer_->FadingOutCount(), 1u);
  // A new track starts on the channel in the next millisecond.
  Step(1);
  // This track is started and stopped within one millisecond; the checks below expect it to add
  // nothing to the captured output.
  ASSERT_TRUE(layer_->Play(CSoundLayer::kMusic, Path("voice.wav"), false));
  layer_->StopChannel(CSoundLayer::kMusic, true);
  EXPECT_EQ(layer_->ChannelSound(CSoundLayer::kMusic), nullptr);
  Step(200);
  layer_->StopAllPhases();  // stopping the animations keeps the tick
  layer_->PurgeStoppedPhases();
  // Only after this tick are the fading list and the registry expected to be empty, so finished
  // fade-outs are dropped on the tick.
  Tick();
  EXPECT_EQ(layer_->FadingOutCount(), 0u);
  EXPECT_EQ(Live(), 0u);
  const std::vector<int16_t> out = output_->Captured();
  // Down the line from full to silence in 10 ms steps over 50 ms.
  for (int ms : {0, 5, 15, 25, 35, 45}) {
    // ms / 10 * 10 rounds down to the 10 ms step: at 15 ms the expected sample is 16000 * (1 - 10
    // / 50) = 12800, at frame 15 * 441 / 10 = 661.
    const double amplitude = 1.0 - (ms / 10 * 10) / 50.0;
    EXPECT_NEAR(out[2 * (ms * 441 / 10)], 16000 * amplitude, 30) << ms << " ms";
  }
  for (size_t k = 50 * 441 / 10; k < out.size() / 2; ++k) ASSERT_EQ(out[2 * k], 0) << k;
}

TEST_F(SoundLayerTest, FadeInStartsAtTheEdgeOfSilenceAndEndsOnTheChannelVolume) {
  layer_->SetChannelVolume(CSoundLayer::kMusic, -3000);
  ASSERT_TRUE(layer_->PlayWithFadeIn(CSoundLayer::kMusic, Path("music.wav"), true, 500));
  CSoundInstance* music = layer_->ChannelSound(CSoundLayer::kMusic);
  // Waits for the new stream's thread to do its first work before the starting volume is read.
  ASSERT_TRUE(CThread::WaitForIdleThreads());
  EXPECT_EQ(music->Volume(), -9999);
  Step(250);
  // Halfway through 500 ms: -9999 + 6999 * 250 / 500 = -6500, within 150; the span runs from -9999
  // up to the -3000 channel volume.
  EXPECT_NEAR(music->Volume(), -9999 + (7000 - 1) * 250 / 500, 150);
  Step(300);
  EXPECT_EQ(music->Volume(), -3000);
  // A sound held whole in its buffer cannot fade: it starts at its volume.
  ASSERT_TRUE(layer_->PlayWithFadeIn(CSoundLayer::kEffect, Path("click.wav"), true, 500));
  EXPECT_EQ(layer_->ChannelSound(CSoundLayer::kEffect)->Volume(), 0);
  // ... and fading it out stops it at once rather than leaving a loop behind.
  layer_->FadeOutChannel(CSoundLayer::kEffect, 500);
  EXPECT_EQ(layer_->FadingOutCount(), 0u);
  // The music is the one sound left: the click was released rather than kept fading.
  EXPECT_EQ(Live(), 1u);
}

TEST_F(SoundLayerTest, SystemSoundsPlayOnChannelThree) {
  layer_->SetChannelVolume(CSoundLayer::kSystem, -1000);
  PlaySystemSound(Path("click.wav").c_str());  // through the layer framework
  CSoundInstance* click = layer_->ChannelSound(CSoundLayer::kSystem);
  ASSERT_TRUE(click);
  EXPECT_TRUE(click->IsBufferPlaying());
  EXPECT_FALSE(click->Loop());
  EXPECT_EQ(click->Volume(), -1000);
  // The clock moves on so the second play of the same path gets a new registry key.
  clock_.Advance(1);
  layer_->PlaySystemSound(Path("click.wav").c_str());
  EXPECT_EQ(Live(), 1u);  // the first was stopped and released
  layer_->PlaySystemSound(Path("missing.wav").c_str());
  EXPECT_EQ(layer_->ChannelSound(CSoundLayer::kSystem), nullptr);
}

TEST_F(SoundLayerTest, NothingStartsWhileTheMenuIsOpen) {
  MenuWindow window;
  // The window is set on AppContext for the layer and cleared at the end, since it is a local that
  // dies with the test.
  AppContext().window = &window;
  window.SetMenuOpen(true);
  EXPECT_TRUE(layer_->Play(CSoundLayer::kEffect, Path("click.wav"), false));
  // With the menu open Play still succeeds and puts the sound on the channel, but it is not
  // started.
  EXPECT_FALSE(layer_->ChannelSound(CSoundLayer::kEffect)->IsBufferPlaying());
  window.SetMenuOpen(false);
  EXPECT_TRUE(layer_->Play(CSoundLayer::kEffect, Path("click.wav"), false));
  EXPECT_TRUE(layer_->ChannelSound(CSoundLayer::kEffect)->IsBufferPlaying());
  AppContext().window = nullptr;
}

TEST_F(SoundLayerTest, SavesAndLoadsWhatPlays) {
  ASSERT_TRUE(layer_->Play(CSoundLayer::kMusic, Path("music.wav"), true));
  ASSERT_TRUE(layer_->Play(CSoundLayer::kVoice, Path("voice.wav"), false));
  ASSERT_TRUE(layer_->Play(CSoundLayer::kEffect, Path("click.wav"), false));
  layer_->StopChannel(CSoundLayer::kVoice, true);
  ASSERT_TRUE(layer_->Play(CSoundLayer::kVoice, Path("voice.wav"), false));
  ASSERT_TRUE(layer_->ChannelSound(CSoundLayer::kVoice));
  Step(600);  // the click (with its half-second buffer) has ended but stays on its channel
  FILE* file = std::tmpfile();
  ASSERT_TRUE(file);
  EXPECT_EQ(layer_->OnBroadcast(kBroadcastSave, 0, reinterpret_cast<LayerParam>(file)), 1);
  const long size = std::ftell(file);
  const std::string music = Path("music.wav"), voice = Path("voice.wav"), click = Path("click.wav");
  // A 4-byte count, then for each sound 10 fixed bytes followed by its path.
  EXPECT_EQ(size, static_cast<long>(4 + 3 * 10 + music.size() + voice.size() + click.size()));

  std::rewind(file);
  uint8_t head[11];
  ASSERT_EQ(std::fread(head, 1, 11, file), 11u);
  EXPECT_EQ(head[0], 3);  // count
  EXPECT_EQ(head[4], 1);  // playing
  EXPECT_EQ(head[5], 0);  // channel 0
  EXPECT_EQ(head[9], 1);  // loop

  // Loading makes the playing ones again, not started; the ended click is
  // not made again.
  clock_.Advance(1);
  // The clock was moved on above so sounds made again get registry keys distinct from those now
  // playing.
  std::rewind(file);
  EXPECT_EQ(layer_->OnBroadcast(kBroadcastLoad, 0, reinterpret_cast<LayerParam>(file)), 1);
  ASSERT_TRUE(layer_->ChannelSound(CSoundLayer::kMusic));
  EXPECT_EQ(layer_->ChannelSound(CSoundLayer::kMusic)->Name(), music);
  EXPECT_TRUE(layer_->ChannelSound(CSoundLayer::kMusic)->Loop() == false);  // the channel keeps the flag
  EXPECT_FALSE(layer_->ChannelSound(CSoundLayer::kMusic)->IsBufferPlaying());
  EXPECT_EQ(layer_->ChannelSound(CSoundLayer::kVoice)->Name(), voice);
  EXPECT_EQ(layer_->ChannelSound(CSoundLayer::kEffect), nullptr);
  // The three earlier sounds are released; only the reloaded music and voice remain.
  EXPECT_EQ(Live(), 2u);
  ASSERT_TRUE(layer_->RestartWithFadeIn(CSoundLayer::kMusic));
  EXPECT_TRUE(layer_->ChannelSound(CSoundLayer::kMusic)->IsBufferPlaying());
  EXPECT_TRUE(layer_->ChannelSound(CSoundLayer::kMusic)->Loop());

  // Damaged blocks: cut short, an absurd path length, a channel out of range.
  std::rewind(file);
  std::string bytes(static_cast<size_t>(size), '\0');
  ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
  std::string hugePath = bytes;
  // Bytes 10 and 13 lie in the last 4 of the first sound's fixed bytes, which the huge-path case
  // treats as its path length; 0x7F in the top byte makes it far longer than the block.
  hugePath[10] = '\xFF';
  hugePath[13] = '\x7F';
  std::string badChannel = bytes;
  badChannel[5] = 9;
  struct Case {
    const char* what;
    std::string block;
    bool ok;
    size_t live;
  };
  // No case leaves the earlier sounds behind, so even a failed load releases what the channels
  // held; channel 9 belongs to the music entry, so only the voice comes back, and the ended click
  // is not made again.
  for (const Case& c : {Case{"cut", bytes.substr(0, 20), false, 0}, Case{"huge path", hugePath, false, 0},
                        Case{"channel 9", badChannel, true, 1}, Case{"empty", "", false, 0}}) {
    SCOPED_TRACE(c.what);
    clock_.Advance(1);
    FILE* f = std::tmpfile();
    std::fwrite(c.block.data(), 1, c.block.size(), f);
    std::rewind(f);
    EXPECT_EQ(layer_->LoadState(f), c.ok);
    std::fclose(f);
    EXPECT_EQ(Live(), c.live);
  }
}

}  // namespace
}  // namespace velmora
