// The second stage tour of the demo (label s00@tour_stage2, seed 0, the
// window hidden), played once without a screen: the close-up ha_b fading in
// over its CHAR_ET time beside hb (whose picture a CHAR_PRELOAD of another
// expression leaves on screen), hb changed in evening and night light, the
// tall event picture scrolled down in sepia and back up, a shake, and the
// stage shrinking through its mask onto the white base colour and growing
// back. Whole screens at a quarter of their size against tests/golden/tour/.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "DemoRun.h"

namespace velmora {
namespace {

TEST(DemoRunTest, SecondTourOfTheStage) {
  REQUIRE_DEMO_GAME();
  test::TempDir dir;
  // ms after the warp; each step of the tour starts on a whole 100 ms.
  const std::vector<std::pair<int, std::string>> shots = {
      {500, "closeup_fading"},   // ha_b half-way through 1000 ms, hb in 250 ms
      {1400, "closeup"},         // both settled, the close-up in front
      {1900, "evening"},         // hb smiling in evening light
      {2400, "night"},           // hb again, at night
      {4100, "tall_scroll_td"},  // ev04 (sepia) half-way down over 2000 ms
      {5600, "tall_scroll_dt"},  // ev04 half-way back up over 1000 ms
      {6150, "shake"},           // bg02, the screen shaken (seed 0)
      {6950, "scale_out"},       // the mask's shape 250 ms into its 2000 ms, on white
      {10550, "scale_in"},       // bg01 in the shape 250 ms before the end
  };
  auto r = PlayDemo(dir, "0 move 512 100\n", 10650, Snapshots(shots), "s00@tour_stage2", "0");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const auto& [ms, name] : shots) {
    EXPECT_TRUE(ScreenMatches(dir, name, "stage2_" + name, 4, false)) << ms << " ms";
  }
}

}  // namespace
}  // namespace velmora
