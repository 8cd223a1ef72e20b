/*
 * Tests the tool's movie commands by running the built program. A suite-wide fixture makes one
 * pattern movie as op.mpg and op.lmf for the tests that only read it. Decode turns the tool's
 * tab-separated decode output into picture times and an end marker, and ProbeList asks ffprobe for
 * the reference values. The tests cover the byte negation, the picture and sound timing, the
 * argument errors, the encode options and the handling of damaged input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "movie/MovieTestUtil.h"
#include "platform/Files.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

using test::CeilMs;
using test::RunCommand;
using test::SplitLines;
using test::TempDir;
using test::ToolPath;

// lines keeps every output line; frames and endKind come only from FRAME and END/ABORT lines, and
// endKind stays empty if neither end line appears.
struct Decoded {
  int exitCode = -1;
  std::string err;
  std::vector<std::string> lines;
  std::vector<std::pair<int, uint32_t>> frames;  // (n, ms)
  std::string endKind;                           // "END" or "ABORT"
  uint32_t endMs = 0;
};

// "FRAME\t3\t120" gives the frame (3, 120) and "END\t2040" gives END at 2040 ms. %7[A-Z] fits the
// 8-byte buffer. The exit code is recorded here, not checked.
Decoded Decode(const std::string& movie, const std::string& outDir) {
  Decoded d;
  test::CommandResult r = RunCommand({ToolPath(), "movie", "decode", movie, outDir});
  d.exitCode = r.exitCode;
  d.err = r.err;
  d.lines = SplitLines(r.out);
  for (const std::string& line : d.lines) {
    int n = 0;
    unsigned ms = 0;
    char kind[8] = {};
    if (std::sscanf(line.c_str(), "FRAME\t%d\t%u", &n, &ms) == 2) {
      d.frames.emplace_back(n, ms);
    } else if (std::sscanf(line.c_str(), "%7[A-Z]\t%u", kind, &ms) == 2 &&
               (std::string(kind) == "END" || std::string(kind) == "ABORT")) {
      d.endKind = kind;
      d.endMs = ms;
    }
  }
  return d;
}

// The -of default=nw=1:nk=1 setting makes ffprobe print one bare value per line. "N/A" becomes -1
// so callers can spot a missing value. EXPECT rather than ASSERT lets the caller go on.
std::vector<double> ProbeList(const std::string& file, const std::vector<std::string>& what) {
  std::vector<std::string> args = {test::FindProgram("ffprobe"), "-v", "error"};
  args.insert(args.end(), what.begin(), what.end());
  args.insert(args.end(), {"-of", "default=nw=1:nk=1", file});
  test::CommandResult r = RunCommand(args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<double> values;
  for (const std::string& line : SplitLines(r.out)) values.push_back(line == "N/A" ? -1.0 : std::atof(line.c_str()));
  return values;
}

// The movie made once for the tests that only read it.
class MovieTool : public ::testing::Test {
 protected:
  // The static members are shared by every test of the suite; ok_ is false if either movie could
  // not be made, and each test asserts it first.
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    ok_ = test::MakePatternMovie(*dir_, *dir_ / "op.mpg", 2.0) && test::MakePatternMovie(*dir_, *dir_ / "op.lmf", 2.0);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static TempDir* dir_;
  static bool ok_;
};
TempDir* MovieTool::dir_ = nullptr;
bool MovieTool::ok_ = false;

TEST_F(MovieTool, LmfIsTheNegatedMpg) {
  ASSERT_TRUE(ok_);
  const std::string mpg = test::ReadFile(*dir_ / "op.mpg"), lmf = test::ReadFile(*dir_ / "op.lmf");
  ASSERT_EQ(mpg.size(), lmf.size());
  ASSERT_FALSE(mpg.empty());
  // Each .lmf byte is the .mpg byte negated modulo 256: 0x01 becomes 0xFF, 0x80 stays 0x80 and 0
  // stays 0.
  for (size_t i = 0; i < mpg.size(); ++i) {
    ASSERT_EQ(static_cast<uint8_t>(lmf[i]), static_cast<uint8_t>(-static_cast<uint8_t>(mpg[i]))) << i;
  }
  EXPECT_NE(mpg.find('\0'), std::string::npos);  // zero bytes exist and stay zero
  // The same input makes the same bytes.
  ASSERT_TRUE(test::MakePatternMovie(*dir_, *dir_ / "again.mpg", 2.0));
  EXPECT_EQ(test::ReadFile(*dir_ / "again.mpg"), mpg);
}

// Picture times are the stream's frame times minus its start time, rounded
// up to whole ms; the end is where the later of picture and sound ends; the
// beeps start on their white pictures.
TEST_F(MovieTool, DecodeShowsEachPictureAtItsTime) {
  ASSERT_TRUE(ok_);
  const std::string mpg = *dir_ / "op.mpg";
  Decoded d = Decode(*dir_ / "op.lmf", *dir_ / "out");
  ASSERT_EQ(d.exitCode, 0) << d.err;
  ASSERT_FALSE(d.lines.empty());
  EXPECT_EQ(d.lines[0], "MOVIE\t64\t48\t64\t64");

  // The container's start time is subtracted from every stream time below.
  const double start = ProbeList(mpg, {"-show_entries", "format=start_time"}).at(0);
  std::vector<double> times =
      ProbeList(mpg, {"-select_streams", "v:0", "-show_entries", "frame=best_effort_timestamp_time"});
  // 50 pictures over 2 s is 25 per second, which is why a missing time is filled in 0.04 s after
  // the previous one.
  ASSERT_EQ(times.size(), 50u);
  for (size_t i = 1; i < times.size(); ++i) {
    if (times[i] < 0) times[i] = times[i - 1] + 0.04;  // the last picture carries no time
  }
  ASSERT_EQ(d.frames.size(), times.size());
  for (size_t i = 0; i < times.size(); ++i) {
    EXPECT_EQ(d.frames[i].first, static_cast<int>(i));
    // For example, a frame at 1.54 s with a start of 0.5 s must be shown at 1040 ms.
    EXPECT_EQ(d.frames[i].second, CeilMs(times[i] - start)) << "picture " << i;
  }
  // The sound's frames: time, then length, per frame.
  std::vector<double> sound =
      ProbeList(mpg, {"-select_streams", "a:0", "-show_entries", "frame=best_effort_timestamp_time,nb_samples"});
  ASSERT_GE(sound.size(), 2u);
  // The last two values are the last sound frame's time and its sample count; 1.98 s plus 1152
  // samples ends at about 2.006 s.
  const double soundEnd = sound[sound.size() - 2] + sound.back() / 44100.0;
  EXPECT_EQ(d.endKind, "END");
  EXPECT_EQ(d.endMs, CeilMs(std::max(soundEnd, times.back() + 0.04) - start));

  // Every picture was written; the white ones are white.
  for (int n : {0, 1, 25, 49}) {
    char name[32];
    std::snprintf(name, sizeof(name), "/frame-%05d.png", n);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(test::ReadPngRgba(*dir_ / "out" + name, &rgba, &w, &h)) << name;
    ASSERT_EQ(w * h, 64 * 48);
    // Checks the red channel of the first pixel and the green channel of the middle pixel.
    const bool white = rgba[0] > 240 && rgba[(w * h / 2) * 4 + 1] > 240;
    // Pictures 0 and 25, one at the start of each second, are the white ones.
    EXPECT_EQ(white, n % 25 == 0) << name;
  }

  // sound.wav: 44.1 kHz stereo from ms 0; each beep starts on its white
  // picture (within a millisecond).
  const std::string wav = test::ReadFile(*dir_ / "out/sound.wav");
  ASSERT_GT(wav.size(), 44u);
  // Skips a 44-byte header and reads interleaved 16-bit stereo samples, 4 bytes per sample frame.
  const auto* samples = reinterpret_cast<const int16_t*>(wav.data() + 44);
  const size_t frames = (wav.size() - 44) / 4;
  // 44.1 samples per ms: an end at 2041 ms needs at least 2040 * 441 / 10 = 89964 sample frames.
  EXPECT_GE(frames, static_cast<size_t>(d.endMs - 1) * 441 / 10);
  for (int second : {0, 1}) {
    const uint32_t whiteMs = d.frames[static_cast<size_t>(second) * 25].second;
    // The search starts 50 ms before the white picture's time, and the onset is the first
    // left-channel sample louder than 1000.
    const size_t from = whiteMs > 50 ? (whiteMs - 50) * 441 / 10 : 0;
    size_t onset = frames;
    for (size_t i = from; i < frames; ++i) {
      if (std::abs(samples[i * 2]) > 1000) {
        onset = i;
        break;
      }
    }
    ASSERT_LT(onset, frames);
    // Dividing the sample index by 44.1 turns it into milliseconds.
    EXPECT_NEAR(static_cast<double>(onset) / 44.1, static_cast<double>(whiteMs), 1.0) << "second " << second;
  }
  // The plain stream plays the same.
  Decoded plain = Decode(mpg, *dir_ / "out-mpg");
  // The negated .lmf and the plain .mpg must give the same decode output line for line.
  EXPECT_EQ(plain.lines, d.lines);
}

// Needs no movie: a suite of its own, without the movies' set-up.
TEST(MovieToolArguments, BadArgumentsExit2) {
  // Each case is a missing argument, an unsupported output type or a bad option value, and each
  // must exit with 2 and a message.
  const std::vector<std::vector<std::string>> cases = {
      {"movie", "play"},
      {"movie", "decode", "x.lmf"},
      {"movie", "encode", "in.nut", "out.avi"},
      {"movie", "encode", "in.nut", "out.mpg", "--size", "64"},
      {"movie", "encode", "in.nut", "out.mpg", "--fps", "29"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {ToolPath()};
    args.insert(args.end(), c.begin(), c.end());
    test::CommandResult r = RunCommand(args);
    EXPECT_EQ(r.exitCode, 2) << c.back();
    EXPECT_FALSE(r.err.empty());
  }
}

TEST_F(MovieTool, EncodeSizeAndRate) {
  ASSERT_TRUE(ok_);
  TempDir dir;
  // Uses the .nut source that is expected in the suite's folder after set-up.
  test::CommandResult r = RunCommand({ToolPath(), "movie", "encode", *dir_ / "pattern-64x48-2000s.nut", dir / "s.mpg",
                                      "--size", "40x30", "--fps", "50"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<double> wh = ProbeList(dir / "s.mpg", {"-select_streams", "v:0", "-show_entries", "stream=width,height"});
  EXPECT_EQ(wh, (std::vector<double>{40, 30}));
  Decoded d = Decode(dir / "s.mpg", dir / "out");
  EXPECT_EQ(d.exitCode, 0) << d.err;
  EXPECT_EQ(d.lines.at(0), "MOVIE\t40\t30\t64\t32");
  // 2 s at 50 pictures per second gives 100.
  EXPECT_EQ(d.frames.size(), 100u);  // 2 s at 50 pictures per second
  // A missing input exits with 1, unlike the 2 used for bad arguments.
  EXPECT_EQ(RunCommand({ToolPath(), "movie", "encode", dir / "missing.nut", dir / "m.mpg"}).exitCode, 1);
}

// Damaged movies are refused (exit 1, a line on standard error); a movie cut
// in half plays its half to the end.
TEST_F(MovieTool, DamagedMovies) {
  ASSERT_TRUE(ok_);
  TempDir dir;
  const std::string mpg = test::ReadFile(*dir_ / "op.mpg");
  std::string random(20000, '\0');
  // The fixed seed gives the same random bytes on every run.
  std::mt19937 rng(7);
  for (char& c : random) c = static_cast<char>(rng());
  // The .lmf and .mpg files have the same size, so this is the first half of the negated file.
  std::string half = test::ReadFile(*dir_ / "op.lmf").substr(0, mpg.size() / 2);
  test::WriteFile(dir / "empty.lmf", "");
  test::WriteFile(dir / "random.lmf", random);
  // A plain, un-negated stream under the .lmf name must be refused.
  test::WriteFile(dir / "plain.lmf", mpg);
  test::WriteFile(dir / "half.lmf", half);
  // MPEG content under a .wmv name gives a shorter message than the .lmf cases.
  test::WriteFile(dir / "op.wmv", mpg);
  // Sound alone, and another picture codec in a program stream.
  ASSERT_EQ(RunCommand({test::FindProgram("ffmpeg"), "-nostdin", "-v", "error", "-y", "-i", *dir_ / "op.mpg", "-vn",
                        "-c:a", "copy", "-f", "mpeg", dir / "novideo.mpg"})
                .exitCode,
            0);
  ASSERT_EQ(RunCommand({test::FindProgram("ffmpeg"), "-nostdin", "-v", "error", "-y", "-i", *dir_ / "op.mpg", "-c:v",
                        "mpeg2video", "-c:a", "copy", "-f", "mpeg", dir / "mpeg2.mpg"})
                .exitCode,
            0);
  struct Case {
    const char* file;
    const char* message;  // on standard error
  };
  // Each message only needs to appear somewhere in standard error.
  const Case refused[] = {
      {"empty.lmf", "Movie Texture Initialize Function Error."},
      {"random.lmf", "Movie Texture Initialize Function Error."},
      {"plain.lmf", "Movie Texture Initialize Function Error."},
      {"novideo.mpg", "Movie Texture Initialize Function Error."},
      {"mpeg2.mpg", "Movie Texture Initialize Function Error."},
      {"op.wmv", "Initialize Function Error."},
      {"missing.lmf", "cannot play"},
  };
  for (const Case& c : refused) {
    Decoded d = Decode(dir / c.file, dir / "out");
    EXPECT_EQ(d.exitCode, 1) << c.file;
    EXPECT_NE(d.err.find(c.message), std::string::npos) << c.file << ": " << d.err;
    EXPECT_TRUE(d.frames.empty()) << c.file;
  }
  Decoded d = Decode(dir / "half.lmf", dir / "out-half");
  EXPECT_EQ(d.exitCode, 0) << d.err;
  EXPECT_EQ(d.endKind, "END");
  // Half of the 50 pictures is about 25; the bounds leave room for where the cut falls.
  EXPECT_GT(d.frames.size(), 10u);
  EXPECT_LT(d.frames.size(), 45u);
}

}  // namespace
}  // namespace velmora
