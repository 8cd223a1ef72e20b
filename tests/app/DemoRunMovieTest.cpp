// The movie tour (label s00@tour_movie: a background, 500 ms, &MOVIE op,
// then a sound effect and a page) played without a screen, once with the
// movie drawn as a texture on the movie screen and once in the movie window
// (bNonMovieTexture=1 in the game's DXConfig.ini). The movie "op" shows a
// white picture and starts a 100 ms beep at each whole second; a click in
// its second second ends it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "DemoRun.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

constexpr const char* kMovieLabel = "s00@tour_movie";

// The first frame (in 44.1 kHz frames) from `fromMs` on where the left
// channel is louder than a quiet hum; -1 when there is none.
int64_t Onset(const std::string& wav, double fromMs) {
  if (wav.size() <= 44) return -1;
  const auto* samples = reinterpret_cast<const int16_t*>(wav.data() + 44);
  const int64_t frames = static_cast<int64_t>((wav.size() - 44) / 4);
  for (int64_t i = static_cast<int64_t>(fromMs * 44.1); i < frames; ++i) {
    if (i >= 0 && std::abs(samples[i * 2]) > 1000) return i;
  }
  return -1;
}

double FrameMs(int64_t frame) { return static_cast<double>(frame) / 44.1; }

bool CentreIsWhite(const test::TempDir& dir, const std::string& shot) {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  if (!test::ReadPngRgba(dir / (shot + ".png"), &rgba, &w, &h) || w <= 0 || h <= 0) return false;
  const uint8_t* p = &rgba[(static_cast<size_t>(h / 2) * w + w / 2) * 4];
  return p[0] > 240 && p[1] > 240 && p[2] > 240;
}

struct MovieMode {
  const char* name;
  bool window;        // bNonMovieTexture=1
  int movieStartMs;   // the movie's first picture and sound, on the program clock
  int clickMs;        // a left click in the movie's second second
  int resumeAfterMs;  // the story goes on (its sound effect starts) this long after the click
};

// The built game, or for window mode one with bNonMovieTexture=1.
std::string GameFor(const test::TempDir& dir, const MovieMode& mode) {
  return mode.window ? DemoGameWithSettings(dir, "[DXConfig]\nbNonMovieTexture=1\n") : DemoGame();
}

// Texture mode: &MOVIE at 500 ms, the 500 ms transition to the movie
// screen, the movie; the click ends it with the 500 ms transition back.
// Window mode: the movie window plays at once and hands back at once.
const MovieMode kModes[] = {
    {"texture", false, 1012, 2500, 500},
    {"window", true, 513, 2000, 0},
};

// Before the movie, at its second white picture (the beep starts with it,
// the picture before is not white) and after the click; the beeps of the
// first two seconds start a second apart at the white pictures, and the
// story goes on when the mode says.
TEST(DemoRunTest, MoviePlaysInTextureAndWindowMode) {
  REQUIRE_DEMO_GAME();
  for (const MovieMode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    test::TempDir dir;
    const std::string game = GameFor(dir, mode);
    const int white = mode.movieStartMs + 1000;
    const std::string script = "0 move 512 200\n" + std::to_string(mode.clickMs) + " click left\n";
    std::vector<std::string> args = Snapshots({{mode.movieStartMs - 100, "before"},
                                               {white - 10, "before_white"},
                                               {white + 18, "white"},
                                               {mode.clickMs + 800, "after"}});
    args.push_back("--sound-capture");
    args.push_back("sound.wav");
    auto r = PlayDemo(dir, script, mode.clickMs + 900, args, kMovieLabel, "1", game);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    const std::string prefix = std::string("movie_") + mode.name + "_";
    EXPECT_TRUE(ScreenMatches(dir, "before", prefix + "before", 8, false));
    EXPECT_TRUE(ScreenMatches(dir, "white", prefix + "white", 8, false));
    EXPECT_TRUE(ScreenMatches(dir, "after", prefix + "after", 8, false));
    EXPECT_TRUE(CentreIsWhite(dir, "white"));
    EXPECT_FALSE(CentreIsWhite(dir, "before_white"));

    const std::string wav = test::ReadFile(dir / "sound.wav");
    const int64_t first = Onset(wav, 0);
    ASSERT_GE(first, 0) << "no beep";
    EXPECT_NEAR(FrameMs(first), mode.movieStartMs, 1.0);
    const int64_t second = Onset(wav, FrameMs(first) + 500);
    ASSERT_GE(second, 0) << "no second beep";
    EXPECT_NEAR(FrameMs(second), FrameMs(first) + 1000, 0.1);
    // Nothing more until the story's sound effect.
    const int64_t effect = Onset(wav, FrameMs(second) + 200);
    ASSERT_GE(effect, 0) << "the story did not go on";
    EXPECT_NEAR(FrameMs(effect), mode.clickMs + mode.resumeAfterMs, 1.5);
  }
}

// A run that ends while the movie plays shuts down cleanly in either mode
// (the player, its sound and the movie window's texture go before their
// devices).
TEST(DemoRunTest, RunEndingMidMovieExitsCleanly) {
  REQUIRE_DEMO_GAME();
  for (const MovieMode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    test::TempDir dir;
    const std::string game = GameFor(dir, mode);
    auto r = PlayDemo(dir, "0 move 512 200\n", mode.movieStartMs + 300, {}, kMovieLabel, "1", game);
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }
}

}  // namespace
}  // namespace velmora
