/*
 * Tests the null audio device, whose cursors, status and captured output come from the manual
 * clock at 44.1 frames per millisecond. They check format conversion to 16-bit stereo, mixing with
 * clipping, checks on bad regions, and capture to memory or to a WAV file. Other tests check the
 * volume-to-gain scale and that the SDL output either plays or explains why it cannot. Asked for
 * the best output, the SDL output falls back to the silent one. The clock scope is declared before
 * the device so the device reads the manual clock from its start.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/AudioDevice.h"
#include "platform/AudioDeviceNull.h"
#include "platform/Clock.h"
#include "platform/Thread.h"
#include "support/TestSupport.h"

namespace velmora::platform {
namespace {

std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
  // Copies the samples' bytes in host order, two per sample.
  std::vector<uint8_t> bytes(samples.size() * 2);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

class NullDeviceTest : public ::testing::Test {
 protected:
  ManualClock clock_{1000};
  ScopedClock scope_{clock_};
  NullAudioDevice device_;
};

TEST_F(NullDeviceTest, PlaysNativeFormatUnchangedAndStopsAtTheEnd) {
  // 100 frames of a stereo ramp: exactly what goes in comes out.
  std::vector<int16_t> samples;
  for (int i = 0; i < 100; ++i) {
    samples.push_back(static_cast<int16_t>(i * 300 - 15000));
    samples.push_back(static_cast<int16_t>(-i * 7));
  }
  // The default format has 4-byte frames (16-bit stereo), so 100 frames are 400 bytes.
  auto buffer = device_.CreateBuffer(PcmFormat{}, 400);
  ASSERT_TRUE(buffer);
  auto bytes = Pcm16(samples);
  ASSERT_TRUE(buffer->Write(0, bytes.data(), static_cast<uint32_t>(bytes.size())));
  device_.StartCapture();
  ASSERT_TRUE(buffer->Play(false));
  EXPECT_EQ(buffer->Status(), kAudioStatusPlaying);
  clock_.Advance(1);  // 44 frames (44.1 per ms, counted from the device's start)
  uint32_t play = 0, write = 1;
  buffer->GetCursors(&play, &write);
  // 44 frames of 4 bytes is 176.
  EXPECT_EQ(play, 44u * 4);
  EXPECT_EQ(write, play);
  // 5 ms is 220.5 frames, taken as 220; the 100 frames of data ran out, so the status is 0 and the
  // cursor is back at 0.
  clock_.Advance(4);  // 220 frames in all: past the end
  EXPECT_EQ(buffer->Status(), 0u);
  buffer->GetCursors(&play, nullptr);
  EXPECT_EQ(play, 0u);
  auto out = device_.Captured();
  ASSERT_EQ(out.size(), 220u * 2);
  EXPECT_TRUE(std::equal(samples.begin(), samples.end(), out.begin()));
  // Capture keeps going after the buffer stops: samples past 200 (100 stereo frames) are silence.
  EXPECT_TRUE(std::all_of(out.begin() + 200, out.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(NullDeviceTest, LoopingWrapsAndStopKeepsTheCursor) {
  PcmFormat mono{1, 44100, 16};
  // Mono 16-bit frames are 2 bytes, so 20 bytes is 10 frames.
  auto buffer = device_.CreateBuffer(mono, 20);  // 10 frames
  std::vector<int16_t> samples{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  auto bytes = Pcm16(samples);
  buffer->Write(0, bytes.data(), 20);
  device_.StartCapture();
  buffer->Play(true);
  clock_.Advance(1);  // 44 frames = 4 loops + 4
  EXPECT_EQ(buffer->Status(), kAudioStatusPlaying | kAudioStatusLooping);
  buffer->Stop();
  uint32_t play = 0;
  buffer->GetCursors(&play, nullptr);
  // Stopping leaves the cursor at frame 4, byte 8.
  EXPECT_EQ(play, 4u * 2);
  auto out = device_.Captured();
  ASSERT_EQ(out.size(), 88u);
  for (size_t i = 0; i < 44; ++i) {
    EXPECT_EQ(out[2 * i], samples[i % 10]) << i;  // mono is copied to both sides
    EXPECT_EQ(out[2 * i + 1], samples[i % 10]) << i;
  }
}

TEST_F(NullDeviceTest, ConvertsRatesWidthsAndVolumes) {
  struct Case {
    const char* what;
    PcmFormat format;
    std::vector<uint8_t> data;
    int32_t volume;
    std::vector<int16_t> expectLeft;  // first output frames, left side
  };
  const std::vector<Case> cases = {
      {"8-bit widened", {1, 44100, 8}, {0x80, 0xFF, 0x00, 0x90}, 0, {0, 127 << 8, -32768, 16 << 8}},
      {"half rate interpolated", {1, 22050, 16}, Pcm16({0, 1000, 3000}), 0, {0, 500, 1000, 2000, 3000}},
      {"-6.02 dB halves", {1, 44100, 16}, Pcm16({20000, -20000}), -602, {10000, -10000}},
      {"-10000 is silence", {1, 44100, 16}, Pcm16({20000, -20000}), -10000, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto buffer = device_.CreateBuffer(c.format, static_cast<uint32_t>(c.data.size()));
    ASSERT_TRUE(buffer);
    buffer->Write(0, c.data.data(), static_cast<uint32_t>(c.data.size()));
    buffer->SetVolume(c.volume);
    // Capture restarts for each case, so out starts with this case's first millisecond.
    device_.StartCapture();
    buffer->Play(false);
    clock_.Advance(1);
    auto out = device_.Captured();
    ASSERT_GE(out.size(), c.expectLeft.size() * 2);
    for (size_t i = 0; i < c.expectLeft.size(); ++i) EXPECT_NEAR(out[2 * i], c.expectLeft[i], 1) << i;
  }
}

TEST_F(NullDeviceTest, SumsAndClips) {
  PcmFormat mono{1, 44100, 16};
  auto a = device_.CreateBuffer(mono, 4);
  auto b = device_.CreateBuffer(mono, 4);
  auto da = Pcm16({30000, -30000});
  auto db = Pcm16({10000, -1000});
  a->Write(0, da.data(), 4);
  b->Write(0, db.data(), 4);
  device_.StartCapture();
  a->Play(false);
  b->Play(false);
  clock_.Advance(1);
  auto out = device_.Captured();
  // 30000 + 10000 clips to 32767; the second frame, -30000 + -1000 = -31000, fits unclipped.
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[2], -31000);
}

TEST_F(NullDeviceTest, RejectsWhatItCannotPlayAndBadRegions) {
  EXPECT_FALSE(device_.CreateBuffer(PcmFormat{6, 44100, 16}, 1200));
  EXPECT_FALSE(device_.CreateBuffer(PcmFormat{2, 44100, 24}, 1200));
  // Three bytes is less than one 4-byte frame.
  EXPECT_FALSE(device_.CreateBuffer(PcmFormat{}, 3));  // less than one frame
  auto buffer = device_.CreateBuffer(PcmFormat{}, 16);
  uint8_t bytes[20] = {};
  EXPECT_FALSE(buffer->Write(16, bytes, 1));
  EXPECT_FALSE(buffer->Write(0, bytes, 17));
  AudioLockedRegion region;
  // 8 bytes from 12 in a 16-byte buffer split as 4 at the end plus 4 from the start.
  ASSERT_TRUE(buffer->Lock(12, 8, &region));  // wraps
  EXPECT_EQ(region.size1, 4u);
  EXPECT_EQ(region.size2, 4u);
  EXPECT_FALSE(buffer->Lock(0, 17, &region));
  // A cursor equal to the size is out of range.
  EXPECT_FALSE(buffer->SetPlayCursor(16));
}

TEST_F(NullDeviceTest, CapturesIntoAWavFile) {
  test::TempDir dir;
  auto buffer = device_.CreateBuffer(PcmFormat{1, 44100, 16}, 2);
  auto d = Pcm16({1234});
  buffer->Write(0, d.data(), 2);
  device_.StartCapture(dir / "out.wav");
  buffer->Play(true);
  clock_.Advance(10);
  ASSERT_TRUE(device_.FinishCapture());
  std::string wav = test::ReadFile(dir / "out.wav");
  // 10 ms is 441 frames of 4 bytes each, after the 44-byte header.
  ASSERT_EQ(wav.size(), 44u + 441 * 4);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  uint32_t rate = 0, dataLen = 0;
  // In the WAV header the sample rate sits at byte 24 and the data length at byte 40.
  std::memcpy(&rate, wav.data() + 24, 4);
  std::memcpy(&dataLen, wav.data() + 40, 4);
  EXPECT_EQ(rate, 44100u);
  EXPECT_EQ(dataLen, 441u * 4);
  int16_t last = 0;
  std::memcpy(&last, wav.data() + wav.size() - 2, 2);
  // The one looping mono sample fills both sides up to the last one.
  EXPECT_EQ(last, 1234);
}

TEST(AudioDevice, VolumeScale) {
  EXPECT_EQ(AudioVolumeToGain(0), 1.0);
  EXPECT_EQ(AudioVolumeToGain(-10000), 0.0);
  // Volume is in hundredths of a decibel: -2000 is -20 dB, a gain of 0.1.
  EXPECT_NEAR(AudioVolumeToGain(-2000), 0.1, 1e-12);
  EXPECT_FALSE(CreateAudioDevice("nonesuch"));
}

TEST(AudioDevice, SdlOutputPlaysOrSaysWhyItCannot) {
  // SDL's dummy driver runs the real callback path without a sound card.
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto device = CreateAudioDevice("sdl");
  ASSERT_TRUE(device);
  // The device may come back under another name, in which case the playback check is skipped.
  if (std::strcmp(device->Name(), "sdl") == 0) {
    auto buffer = device->CreateBuffer(PcmFormat{}, 44100 * 4);
    ASSERT_TRUE(buffer->Play(true));
    uint32_t play = 0;
    // Waits up to 200 times 10 ms for the real callback to move the cursor.
    for (int i = 0; i < 200 && play == 0; ++i) {
      SleepMs(10);
      buffer->GetCursors(&play, nullptr);
    }
    EXPECT_GT(play, 0u);
  }
  // Released before the driver variable changes, so the next attempts open afresh.
  device.reset();

  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  // Asked for by name, the output that cannot start says so.
  std::string why;
  EXPECT_FALSE(CreateAudioDevice("sdl", &why));
  EXPECT_FALSE(why.empty());
  why.clear();
  EXPECT_FALSE(StartAudioDevice("sdl", &why));
  EXPECT_NE(why.find("sdl"), std::string::npos) << why;
  // Asked for the best, it falls back to the silent output with one line.
  testing::internal::CaptureStderr();
  // An empty name asks for the best output and falls back to null.
  device = StartAudioDevice("");
  std::string err = testing::internal::GetCapturedStderr();
  ::unsetenv("SDL_AUDIODRIVER");
  ASSERT_TRUE(device);
  EXPECT_STREQ(device->Name(), "null");
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("silent"), std::string::npos) << err;
}

}  // namespace
}  // namespace velmora::platform

namespace velmora::platform {
namespace {

TEST(NullDevice, CursorsMoveAlikeWithAndWithoutCapture) {
  // Rates that do not divide 44.1 kHz, played once and looping, over steps
  // of different sizes: the cursors must not depend on whether samples are
  // computed.
  const PcmFormat formats[] = {{1, 22050, 16}, {2, 48000, 16}, {1, 11025, 8}, {2, 7919, 16}};
  for (bool loop : {false, true}) {
    for (const PcmFormat& format : formats) {
      std::vector<uint32_t> seen[2];
      for (int capture = 0; capture < 2; ++capture) {
        // A fresh clock from 0 and a fresh device for each run, so both runs see the same times.
        ManualClock clock(0);
        ScopedClock scope(clock);
        NullAudioDevice device;
        if (capture) device.StartCapture();
        // A third of a second of sound, so the steps totalling 341 and then 1371 ms reach its end
        // or wrap it.
        auto buffer = device.CreateBuffer(format, format.AvgBytesPerSec() / 3);
        buffer->Play(loop);
        for (uint32_t step : {1u, 7u, 333u, 30u, 1000u, 5u}) {
          clock.Advance(step);
          uint32_t play = 0;
          buffer->GetCursors(&play, nullptr);
          seen[capture].push_back(play);
          seen[capture].push_back(buffer->Status());
        }
      }
      EXPECT_EQ(seen[0], seen[1]) << format.samplesPerSec << (loop ? " looping" : " once");
    }
  }
}

}  // namespace
}  // namespace velmora::platform
