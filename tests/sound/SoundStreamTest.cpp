/*
 * Tests the stream factory and its decoders: CreateSoundStream must choose a wave or Ogg decoder
 * from the file extension alone, fill a PCM format, report Total in bytes, take Seek positions in
 * frames, and report AtEnd once Read returns 0. Damaged wave and Ogg files are fed in to check
 * that a stream either fails to open or plays only the bytes that exist. Ogg files are made with
 * oggenc at test time, and each Ogg check is skipped when it is not found.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SoundTestUtil.h"
#include "sound/SoundStream.h"
#include "sound/WaveStream.h"

namespace velmora {
namespace {

using test::MakeWav;
using test::Pcm16;

// Reads in fixed chunks until Read returns 0 or less; a chunk of 999 on a 4000-byte stream gives
// four full reads and one of 4 bytes, so reads need not end on a frame.
std::string ReadAll(ISoundStream& s, uint32_t chunk = 1000) {
  std::string out;
  std::vector<char> buf(chunk);
  for (int n; (n = s.Read(buf.data(), chunk)) > 0;) out.append(buf.data(), static_cast<size_t>(n));
  return out;
}

class SoundStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 1000 stereo frames, 4000 bytes of PCM.
    pcm_ = Pcm16(test::Ramp(1000, 2));
    test::WriteFile(dir_ / "a.wav", MakeWav(2, 22050, 16, pcm_));
    test::WriteFile(dir_ / "b.WAV", MakeWav(2, 22050, 16, pcm_));
    test::WriteFile(dir_ / "tone.wav", MakeWav(2, 44100, 16, Pcm16(test::Tone(20000, 2, 44100))));
    oggOk_ = test::EncodeOgg(dir_ / "tone.wav", dir_ / "tone.OGG");
  }
  test::TempDir dir_;
  std::string pcm_;
  bool oggOk_ = false;
};

TEST_F(SoundStreamTest, FactoryPicksTheDecoderByExtension) {
  struct Case {
    std::string name;
    bool made;
    const char* type;
  };
  // The files a.mp3, a and a.wav.txt hold valid wave bytes, so their refusal shows the choice
  // rests on the last extension, matched without regard to case.
  std::vector<Case> cases = {{"a.wav", true, "wav"},       {"b.WAV", true, "wav"}, {"tone.OGG", true, "ogg"},
                             {"a.mp3", false, nullptr},    {"a", false, nullptr},  {"missing.wav", false, nullptr},
                             {"a.wav.txt", false, nullptr}};
  test::WriteFile(dir_ / "a.mp3", MakeWav(2, 22050, 16, pcm_));
  test::WriteFile(dir_ / "a", MakeWav(2, 22050, 16, pcm_));
  test::WriteFile(dir_ / "a.wav.txt", MakeWav(2, 22050, 16, pcm_));
  for (const auto& c : cases) {
    if (c.name == "tone.OGG" && !oggOk_) continue;
    SCOPED_TRACE(c.name);
    auto s = CreateSoundStream(dir_ / c.name);
    ASSERT_EQ(s != nullptr, c.made);
    if (s) {
      EXPECT_STREQ(s->TypeName(), c.type);
    }
  }
}

TEST_F(SoundStreamTest, WaveReadsSeeksAndEnds) {
  auto s = CreateSoundStream(dir_ / "a.wav");
  ASSERT_TRUE(s);
  const WaveFormatEx& f = s->Format();
  EXPECT_EQ(f.wFormatTag, 1);
  EXPECT_EQ(f.nChannels, 2);
  EXPECT_EQ(f.nSamplesPerSec, 22050u);
  // 22050 frames per second times 4 bytes per stereo 16-bit frame.
  EXPECT_EQ(f.nAvgBytesPerSec, 88200u);
  EXPECT_EQ(f.nBlockAlign, 4);
  EXPECT_EQ(f.wBitsPerSample, 16);
  EXPECT_EQ(f.cbSize, 18);  // the 16-byte chunk carries none
  // Total counts bytes: 1000 frames of 4.
  EXPECT_EQ(s->Total(), 4000u);
  EXPECT_EQ(ReadAll(*s, 999), pcm_);
  EXPECT_TRUE(s->AtEnd());
  char buf[8];
  EXPECT_EQ(s->Read(buf, 8), 0);

  // Seek(0) rewinds and clears the end.
  ASSERT_TRUE(s->Seek(0));
  EXPECT_FALSE(s->AtEnd());
  ASSERT_EQ(s->Read(buf, 8), 8);
  EXPECT_EQ(std::string(buf, 8), pcm_.substr(0, 8));
  // Asking for more than remains gives the remainder, then 0.
  ASSERT_TRUE(s->Seek(990));
  std::vector<char> big(100);
  EXPECT_EQ(s->Read(big.data(), 100), 40);
  EXPECT_EQ(std::string(big.data(), 40), pcm_.substr(3960));
  EXPECT_EQ(s->Read(big.data(), 100), 0);
}

TEST_F(SoundStreamTest, BrokenWaveFilesOpenNothingOrPlayWhatIsThere) {
  const std::string good = MakeWav(1, 8000, 8, std::string(100, '\x80'));
  std::string noData = good;
  noData.replace(noData.find("data"), 4, "dat_");
  std::string zeroBlock = good;
  // Offset 32 is 12 bytes of RIFF header, 8 of the fmt chunk header and 12 into its body, where
  // MakeWav puts nBlockAlign.
  zeroBlock[12 + 8 + 12] = 0;  // nBlockAlign
  struct Case {
    const char* what;
    std::string bytes;
    bool opens;
    uint32_t total;
  };
  // A data length beyond the file is cut to the 10 bytes that are there, and lower-case RIFF and
  // WAVE ids are accepted.
  const std::vector<Case> cases = {
      {"empty", "", false, 0},
      {"not RIFF", "RIFX" + good.substr(4), false, 0},
      {"no fmt", "RIFF\x10\0\0\0WAVEdata\x04\0\0\0abcd", false, 0},
      {"no data", noData, false, 0},
      {"no frames", zeroBlock, false, 0},
      {"cut in the fmt chunk", good.substr(0, 24), false, 0},
      {"data longer than the file", MakeWav(1, 8000, 16, std::string(10, '\x01'), 1000000), true, 10},
      {"lower-case riff/wave", "riff" + good.substr(4, 4) + "wave" + good.substr(12), true, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteFile(dir_ / "x.wav", c.bytes);
    auto s = CreateSoundStream(dir_ / "x.wav");
    ASSERT_EQ(s != nullptr, c.opens);
    if (!s) continue;
    EXPECT_EQ(s->Total(), c.total);
    EXPECT_EQ(ReadAll(*s).size(), c.total);
    EXPECT_TRUE(s->AtEnd());
  }
}

TEST_F(SoundStreamTest, OggDecodesSeeksAndEnds) {
  if (!oggOk_) GTEST_SKIP() << "oggenc is not installed";
  auto s = CreateSoundStream(dir_ / "tone.OGG");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->GetKind(), ISoundStream::kOgg);
  const WaveFormatEx& f = s->Format();
  EXPECT_EQ(f.wFormatTag, 1);
  EXPECT_EQ(f.nChannels, 2);
  EXPECT_EQ(f.nSamplesPerSec, 44100u);
  EXPECT_EQ(f.nBlockAlign, 4);
  EXPECT_EQ(f.wBitsPerSample, 16);
  // 20000 stereo 16-bit frames, 80000 bytes.
  EXPECT_EQ(s->Total(), 20000u * 4);
  const std::string all = ReadAll(*s, 4096);
  EXPECT_EQ(all.size(), s->Total());
  EXPECT_TRUE(s->AtEnd());
  ASSERT_TRUE(s->Seek(12345));
  EXPECT_FALSE(s->AtEnd());
  // Seek is in frames and Delivered in bytes; the 400 bytes that follow must match the same span
  // of the full decode.
  EXPECT_EQ(s->Delivered(), 12345u * 4);
  std::string part(400, '\0');
  ASSERT_EQ(s->Read(part.data(), 400), 400);
  EXPECT_EQ(part, all.substr(12345u * 4, 400));
}

TEST_F(SoundStreamTest, BrokenOggPlaysWhatDecodes) {
  if (!oggOk_) GTEST_SKIP() << "oggenc is not installed";
  const std::string ogg = test::ReadFile(dir_ / "tone.OGG");
  std::string scrambled = ogg;
  // Overwrites every seventh byte of the second half.
  for (size_t i = scrambled.size() / 2; i < scrambled.size(); i += 7) scrambled[i] = static_cast<char>(i * 31);
  // Each damaged file may fail to open; one that opens must reach its end and never yield more
  // than the whole tone.
  for (const std::string& bytes : {ogg.substr(0, ogg.size() / 2), scrambled, ogg.substr(0, 40), std::string("OggS")}) {
    test::WriteFile(dir_ / "bad.ogg", bytes);
    auto s = CreateSoundStream(dir_ / "bad.ogg");
    if (!s) continue;
    const std::string got = ReadAll(*s, 4096);
    EXPECT_LE(got.size(), 20000u * 4);
    EXPECT_TRUE(s->AtEnd());
  }
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

TEST(OggStream, AChainedPartInAnotherFormatEndsTheSound) {
  test::TempDir dir;
  test::WriteFile(dir / "a.wav", test::MakeWav(1, 22050, 16, test::Pcm16(test::Tone(8000, 1, 22050))));
  test::WriteFile(dir / "b.wav", test::MakeWav(2, 44100, 16, test::Pcm16(test::Tone(8000, 2, 44100))));
  if (!test::EncodeOgg(dir / "a.wav", dir / "a.ogg") || !test::EncodeOgg(dir / "b.wav", dir / "b.ogg")) {
    GTEST_SKIP() << "oggenc is not installed";
  }
  // Two complete Ogg files joined: a mono part, then a stereo part at another rate.
  test::WriteFile(dir / "ab.ogg", test::ReadFile(dir / "a.ogg") + test::ReadFile(dir / "b.ogg"));
  auto s = CreateSoundStream(dir / "ab.ogg");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Format().nChannels, 1);
  std::vector<char> buf(4096);
  size_t total = 0;
  for (int n; (n = s->Read(buf.data(), 4096)) > 0;) total += static_cast<size_t>(n);
  // Never the stereo part read as mono (the decoder may even start in it).
  EXPECT_LE(total, 8000u * 2);
  EXPECT_TRUE(s->AtEnd());
}

}  // namespace
}  // namespace velmora
