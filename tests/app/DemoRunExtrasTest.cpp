// The music room of the demo from the title: its entries come in along the
// order shuffled from the program's random generator, the same on every run
// of one seed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "DemoRun.h"
#include "scenario/GameData.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

// global.sav with the first heroine's route variable at 1: the title's
// extras menu opens.
void WriteRouteGlobal(const test::TempDir& dir) {
  const std::string name = RouteVariable(0);
  std::string bytes = {1, 0, 0, 0, static_cast<char>(name.size())};
  bytes += name;
  bytes += std::string("\x01\x00\x00\x00", 4);
  for (const char* folder : {"data", "data/Corvasse", "data/Corvasse/Velmora"}) mkdir((dir / folder).c_str(), 0700);
  test::WriteFile(dir / "data/Corvasse/Velmora/global.sav", bytes);
}

// Title at 9 s: the extras item opens the menu, its music-room item
// (hit area 38) switches. Snapshots while the entries come in (in the order
// of seed 3) and once they all stand.
TEST(DemoRunTest, MusicRoomOpeningInTheSeedsOrder) {
  REQUIRE_DEMO_GAME();
  test::TempDir dir;
  WriteRouteGlobal(dir);
  const std::vector<std::pair<int, std::string>> shots = {{11200, "music_opening"}, {12500, "music_open"}};
  auto r = PlayDemo(dir, "9000 click left 180 462\n10000 click left 420 414\n", shots.back().first + 100,
                    Snapshots(shots), nullptr, "3");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const auto& [ms, name] : shots) EXPECT_TRUE(ScreenMatches(dir, name, name, 4, false)) << ms << " ms";
}

}  // namespace
}  // namespace velmora
