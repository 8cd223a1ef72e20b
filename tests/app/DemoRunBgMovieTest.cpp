// A headless run of the demo's background-movie tour (label
// s00@tour_bgmovie, seed 0, the window hidden): the movie "beacon" playing
// over the whole screen behind the stage, and again in its second round
// while the camera zooms in, which moves backgrounds but not movies.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "DemoRun.h"

namespace velmora {
namespace {

TEST(DemoRunTest, TourOfTheBackgroundMovie) {
  REQUIRE_DEMO_GAME();
  test::TempDir dir;
  // The movie starts about 500 ms after the warp and the camera 2500 ms
  // later; its rounds last two seconds.
  const std::vector<std::pair<int, std::string>> shots = {{1200, "bgmovie_playing"}, {3300, "bgmovie_camera"}};
  auto r = PlayDemo(dir, "0 move 512 100\n", 3400, Snapshots(shots), "s00@tour_bgmovie", "0");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const auto& [ms, name] : shots) EXPECT_TRUE(ScreenMatches(dir, name, name, 4, false)) << ms << " ms";
}

}  // namespace
}  // namespace velmora
