// Drawing only what changed, played through the demo: the frames of tracked
// runs equal those of --full-redraw runs, and a screen at rest presents
// nothing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DemoRun.h"

namespace velmora {
namespace {

// A picture every `step` ms of a run, in both ways of drawing; every pair
// must be equal to the byte.
void ExpectSameFrames(const std::string& script, int runMs, int step, const char* label, const char* seed) {
  std::vector<std::pair<int, std::string>> shots;
  for (int ms = step; ms < runMs; ms += step) shots.emplace_back(ms, "f" + std::to_string(ms));
  test::TempDir tracked, full;
  auto a = PlayDemo(tracked, script, runMs, Snapshots(shots), label, seed);
  ASSERT_EQ(a.exitCode, 0) << a.err;
  std::vector<std::string> args = Snapshots(shots);
  args.push_back("--full-redraw");
  auto b = PlayDemo(full, script, runMs, args, label, seed);
  ASSERT_EQ(b.exitCode, 0) << b.err;
  int differing = 0;
  for (const auto& [ms, name] : shots) {
    const std::string x = test::ReadFile(tracked / (name + ".png"));
    ASSERT_FALSE(x.empty()) << ms << " ms";
    if (x != test::ReadFile(full / (name + ".png")) && ++differing <= 5)
      ADD_FAILURE() << "frames differ at " << ms << " ms";
  }
  EXPECT_EQ(differing, 0);
}

// The first scene: the window fading in, text appearing, the wait cursor,
// a page turn, the window hidden and shown again.
TEST(DemoRunTest, TrackedFramesEqualWholeFramesInTheFirstScene) {
  REQUIRE_DEMO_GAME();
  ExpectSameFrames("0 move 512 200\n1500 click right\n2200 click left\n3000 click left\n3300 click left\n", 4500, 50,
                   kSceneLabel, "1");
}

// Cross-fades of characters, light changes, a scroll in sepia, a shake and
// the stage shrinking through its mask: render targets inside render targets.
TEST(DemoRunTest, TrackedFramesEqualWholeFramesThroughTheStageTour) {
  REQUIRE_DEMO_GAME();
  ExpectSameFrames("0 move 512 100\n", 10650, 100, "s00@tour_stage2", "0");
}

// With the window hidden nothing moves: once it has faded out, no frame is
// drawn or presented for ten seconds.
TEST(DemoRunTest, AScreenAtRestPresentsNothing) {
  REQUIRE_DEMO_GAME();
  test::TempDir dir;
  const int hide = 1500;
  const int settled = hide + 1000;
  auto r = PlayDemo(dir, "0 move 512 200\n" + std::to_string(hide) + " click right\n", settled + 10000,
                    {"--frame-stats", "frames.txt"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::istringstream lines(test::ReadFile(dir / "frames.txt"));
  int before = 0, after = 0;
  for (std::string line; std::getline(lines, line);) {
    const int ms = std::stoi(line);
    (ms < settled ? before : after)++;
  }
  EXPECT_GT(before, 10) << "the scene before the rest was not presented";
  EXPECT_EQ(after, 0) << "frames presented while nothing changed";
}

}  // namespace
}  // namespace velmora
