// velmora-tool snd decode, from outside.
#include <gtest/gtest.h>

#include "SoundTestUtil.h"
#include "platform/Files.h"

namespace velmora {
namespace {

using test::RunCommand;
using test::ToolPath;

// The bytes of the "data" chunk of a WAV file, and its format chunk.
struct WavParts {
  std::string fmt, data;
};
// Walks the RIFF chunks from byte 12, past the RIFF header and the WAVE tag. Each chunk has a
// 4-byte id and a little-endian 4-byte length, and an odd length is followed by one pad byte. Only
// the first 16 bytes of the format chunk are kept, so any extension is ignored. substr cuts short
// a chunk that runs past the end, and a chunk that is absent leaves its string empty.
WavParts SplitWav(const std::string& wav) {
  WavParts parts;
  size_t pos = 12;
  while (pos + 8 <= wav.size()) {
    uint32_t len = 0;
    for (int i = 0; i < 4; ++i) len |= static_cast<uint32_t>(static_cast<uint8_t>(wav[pos + 4 + i])) << (8 * i);
    const std::string id = wav.substr(pos, 4);
    if (id == "fmt ") parts.fmt = wav.substr(pos + 8, 16);
    if (id == "data") parts.data = wav.substr(pos + 8, len);
    pos += 8 + len + (len & 1);
  }
  return parts;
}

TEST(SndTool, DecodesOggLikeOggdecFromInsideAnArchive) {
  const std::string oggdec = test::FindProgram("oggdec");
  test::TempDir dir;
  test::WriteFile(dir / "src/BGM/tone.wav", test::MakeWav(2, 44100, 16, test::Pcm16(test::Tone(30000, 2, 44100))));
  // Skips the test when oggdec is missing or the encode fails.
  if (oggdec.empty() || !test::EncodeOgg(dir / "src/BGM/tone.wav", dir / "src/BGM/01.ogg")) {
    GTEST_SKIP() << "vorbis-tools (oggenc, oggdec) are not installed";
  }
  ASSERT_EQ(RunCommand({ToolPath(), "pak", "create", dir / "src", dir / "Sound.pak"}).exitCode, 0);
  ASSERT_EQ(RunCommand({oggdec, "-Q", "-o", dir / "ref.wav", dir / "src/BGM/01.ogg"}).exitCode, 0);

  // The path names the resource inside the archive in a different case (bgm, OGG) from the stored
  // BGM/01.ogg. The output must match oggdec's byte for byte, in both the format and the samples.
  auto r = RunCommand({ToolPath(), "snd", "decode", dir / "Sound.pak" + "|bgm|01.OGG", dir / "out.wav"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Nothing is printed on success.
  EXPECT_EQ(r.out, "");
  const WavParts ours = SplitWav(test::ReadFile(dir / "out.wav"));
  const WavParts ref = SplitWav(test::ReadFile(dir / "ref.wav"));
  EXPECT_EQ(ours.fmt, ref.fmt);
  ASSERT_EQ(ours.data.size(), ref.data.size());
  EXPECT_TRUE(ours.data == ref.data);

  // A wave resource comes out with its samples and format as stored.
  const std::string wav = test::ReadFile(dir / "src/BGM/tone.wav");
  ASSERT_EQ(RunCommand({ToolPath(), "snd", "decode", dir / "src/BGM/tone.wav", dir / "w.wav"}).exitCode, 0);
  EXPECT_EQ(test::ReadFile(dir / "w.wav"), wav);
}

TEST(SndTool, InfoGivesTheDecodedLengthAndFormat) {
  test::TempDir dir;
  test::WriteFile(dir / "mono.wav", test::MakeWav(1, 22050, 16, test::Pcm16(std::vector<int16_t>(1234, 7))));
  test::WriteFile(dir / "stereo8.wav", test::MakeWav(2, 11025, 8, std::string(2 * 300, '\x80')));
  auto r = RunCommand({ToolPath(), "snd", "info", dir / "mono.wav", dir / "stereo8.wav"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // One tab-separated line per file: frames, rate, channels, bits, path. The 8-bit stereo file has
  // 600 bytes, which is 300 frames.
  EXPECT_EQ(r.out, "1234\t22050\t1\t16\t" + dir / "mono.wav" + "\n300\t11025\t2\t8\t" + dir / "stereo8.wav" + "\n");
  auto missing = RunCommand({ToolPath(), "snd", "info", dir / "none.ogg", dir / "mono.wav"});
  // A single missing file fails the whole run with exit code 1 and prints nothing, not even the
  // valid file listed after it.
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.out, "");
}

TEST(SndTool, PlaysASoundWithItsLoopPointsIntoAWavFile) {
  test::TempDir dir;
  // 1 s of mono at 22.05 kHz whose samples count up: the mix shows where the
  // loop went back.
  std::vector<int16_t> ramp;
  for (int i = 0; i < 22050; ++i) ramp.push_back(static_cast<int16_t>(i));
  test::WriteFile(dir / "m.wav", test::MakeWav(1, 22050, 16, test::Pcm16(ramp)));
  // Plays 1500 ms, looping over source frames 1000 to 15000.
  auto r = RunCommand({ToolPath(), "snd", "play", dir / "m.wav", dir / "out.wav", "1500", "1000", "15000"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const WavParts out = SplitWav(test::ReadFile(dir / "out.wav"));
  // 1500 ms at 44.1 kHz is 66150 frames of 4 bytes each, so the output is 16-bit stereo.
  ASSERT_EQ(out.data.size(), 1500u * 441 / 10 * 4);
  // Reads the first channel of an output frame as a little-endian 16-bit value.
  auto left = [&](size_t frame) {
    return static_cast<int16_t>(static_cast<uint8_t>(out.data[4 * frame]) |
                                (static_cast<uint8_t>(out.data[4 * frame + 1]) << 8));
  };
  // Two output frames per source frame; after the loop end (15000) comes the
  // loop start (1000), interpolated on the way.
  EXPECT_EQ(left(2 * 14000), 14000);
  // Output frame 30000 is source frame 15000, where the loop jumps back, so two frames later the
  // value read is 1001.
  EXPECT_EQ(left(2 * 15000 + 2), 1001);
  // One loop is 14000 source frames, which is 28000 output frames; one loop later, the same value
  // comes back.
  EXPECT_EQ(left(2 * (15000 + 14000) + 2), 1001);
}

TEST(SndTool, ReportsBadArgumentsAndMissingSounds) {
  test::TempDir dir;
  const char* kUsage =
      "velmora-tool: usage: velmora-tool snd decode RESOURCEPATH OUT.wav | info RESOURCEPATH... | play RESOURCEPATH "
      "OUT.wav MS [LOOPSTART LOOPEND]\n";
  struct Case {
    std::vector<std::string> args;
    int exit;
    const char* err;
  };
  // A play with only one loop point, and an info with no paths, both print the usage and exit with
  // 2. Decoding a missing file exits with 1, and its message is not checked.
  const std::vector<Case> cases = {
      {{"snd", "play", "x.wav", "o.wav", "10", "5"}, 2, kUsage},
      {{"snd", "info"}, 2, kUsage},
      {{"snd", "decode", dir / "none.ogg", dir / "o.wav"}, 1, nullptr},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{ToolPath()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto r = RunCommand(argv);
    EXPECT_EQ(r.exitCode, c.exit) << c.args.back();
    if (c.err) {
      EXPECT_EQ(r.err, c.err);
    }
    // No case leaves an output file behind in dir.
    EXPECT_FALSE(platform::FileExists(dir / "o.wav"));
  }
}

}  // namespace
}  // namespace velmora
