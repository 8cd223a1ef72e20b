// The settings kept across runs of the demo game: a first run opens the
// configuration screen from the title (item 33) and changes every setting
// through the mouse; Config.dat then holds them at their offsets, and a
// second run on the same user folder starts full screen and shows the three
// tabs as the first run left them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "DemoRun.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

// The title's menu is usable once the logo (5.5 s) and the title's own
// entrance have run; the configuration screen is up 500 ms after the click.
constexpr int kTitleReady = 9000;
constexpr int kConfigShown = kTitleReady + 1000;

// The centre of the settings screen's tabs, its close button and the places
// of the demo's layout (Screen/Config/layout.csv) the runs click.
struct Point {
  int x, y;
};
constexpr Point kTitleConfigItem = {180, 414};
constexpr Point kTabs[3] = {{550 - 170, 36}, {550, 36}, {550 + 170, 36}};
constexpr Point kCloseButton = {932, 547};
constexpr Point kAside = {1010, 300};  // over no control

// Hit area n of the system frame's option pairs (55-66).
Point Option(int n) { return {250 + 120 * ((n - 55) % 2) + 55, 124 + 52 * ((n - 55) / 2) + 15}; }

// Builds an input script: events in order, each `step` ms after the last.
class Script {
 public:
  explicit Script(int start) : at_(start) {}
  int Now() const { return at_; }
  void Wait(int ms) { at_ += ms; }
  void Click(Point p) { Add("click left " + std::to_string(p.x) + " " + std::to_string(p.y), 200); }
  void Move(Point p) { Add("move " + std::to_string(p.x) + " " + std::to_string(p.y), 100); }
  // Presses at `from` (a thumb's centre), moves to `to`, releases there.
  void Drag(Point from, Point to) {
    Move(from);
    Add("down left", 100);
    Move(to);
    Add("up left", 100);
  }
  const std::string& Text() const { return text_; }

 private:
  void Add(const std::string& event, int step) {
    text_ += std::to_string(at_) + " " + event + "\n";
    at_ += step;
  }
  int at_;
  std::string text_;
};

// The three tabs, each snapshot taken with the pointer aside, against
// tests/golden/tour/config_tab*.png at a quarter size. The text page shows
// entry 1, the one whose colour the first run picked.
void ShowTabs(Script& s, std::vector<std::pair<int, std::string>>& shots, const std::string& run) {
  for (int tab = 0; tab < 3; ++tab) {
    s.Click(kTabs[tab]);
    if (tab == 2) s.Click({139, 197});
    s.Move(kAside);
    s.Wait(300);
    shots.push_back({s.Now(), run + "_tab" + std::to_string(tab)});
    s.Wait(100);
  }
}

::testing::AssertionResult TabsMatch(const test::TempDir& dir, const std::string& run) {
  for (int tab = 0; tab < 3; ++tab) {
    auto r = ScreenMatches(dir, run + "_tab" + std::to_string(tab), "config_tab" + std::to_string(tab), 4, false);
    if (!r) return r;
  }
  return ::testing::AssertionSuccess();
}

int32_t IntAt(const std::string& bytes, size_t offset) {
  int32_t v = 0;
  if (offset + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

TEST(DemoRunTest, SettingsChangedFromTheTitlePersistIntoTheNextRun) {
  REQUIRE_DEMO_GAME();
  test::TempDir dir;
  Script s(0);
  s.Move(kAside);
  s.Wait(kTitleReady - s.Now());
  s.Click(kTitleConfigItem);
  s.Wait(kConfigShown - s.Now());
  // Every two-choice option on its other side: full screen, no voice cut,
  // effect skip, no quick-load question, no name colours, the right click's
  // other action, and skipping all text.
  for (int n : {56, 58, 60, 62, 64, 65}) s.Click(Option(n));
  s.Click({855, 385});
  // Each bar from its default place (the thumb's centre) to a known one:
  // opacity 255 - 42 * 255 / 210, text speed 10 - 3, auto speed 10, the
  // four volumes at offsets 22, 44, 66 and 88 of 220.
  s.Drag({364, 452}, {302, 452});
  s.Drag({800, 432}, {756, 432});
  s.Drag({800, 478}, {1000, 478});
  const Point volumes[4] = {{821, 130}, {865, 170}, {910, 210}, {910, 250}};
  for (int i = 0; i < 4; ++i) s.Drag(volumes[i], {690 + 22 * (i + 1), volumes[i].y});
  // System voice list item 3 (choice 2).
  s.Click({780, 287});
  s.Wait(300);
  s.Click({780, 276 + 3 * 22 + 11});
  s.Wait(300);
  // The first character's voice volume to silent.
  s.Click(kTabs[1]);
  s.Drag({354, 139}, {100, 139});
  // Entry 1 of the text page: the hue below the ring's centre (270), then
  // the colour point dragged past the triangle's hue corner.
  s.Click(kTabs[2]);
  s.Click({139, 197});
  s.Drag({944, 260}, {814, 390});
  s.Drag({814, 260}, {814, 370});
  s.Move(kAside);
  std::vector<std::pair<int, std::string>> shots;
  ShowTabs(s, shots, "first");
  s.Click(kCloseButton);
  s.Wait(1000);
  auto first = PlayDemo(dir, s.Text(), s.Now(), Snapshots(shots), nullptr);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_NE(first.err.find("display: full screen"), std::string::npos) << first.err;

  const std::string bytes = test::ReadFile(dir / "data/Corvasse/Velmora/Config.dat");
  ASSERT_GE(bytes.size(), 69u);
  struct Field {
    size_t offset;
    int32_t value;
    const char* what;
  };
  const Field fields[] = {
      {0, 1, "right click"},
      {4, 1, "full screen"},
      {8, 1, "effect skip"},
      {12, 10, "auto speed"},
      {16, 7, "text speed"},
      {20, 0, "skip mode"},
      {24, 0, "voice cut"},
      {28, 0, "quick-load question"},
      {32, 0, "name colours"},
      {36, -9999 + 22 * 9999 / 220, "music"},
      {40, -9999 + 66 * 9999 / 220, "voice"},
      {44, -9999 + 44 * 9999 / 220, "effects"},
      {48, -9999 + 88 * 9999 / 220, "system sounds"},
      {53, 255 - 42 * 255 / 210, "opacity"},
      {57, -1, "last save slot"},
      {65, 2, "system voice"},
  };
  for (const Field& f : fields) EXPECT_EQ(IntAt(bytes, f.offset), f.value) << f.what;
  EXPECT_EQ(static_cast<uint8_t>(bytes[52]), 1) << "window buttons";
  // The font face, one byte of state, 14 voice volumes, 16 colours.
  const size_t face = 71 + static_cast<uint16_t>(IntAt(bytes, 69) & 0xFFFF);
  ASSERT_EQ(bytes.size(), face + 1 + 14 * 4 + 16 * 8);
  EXPECT_EQ(IntAt(bytes, face + 1), -9999) << "first character's voice";
  EXPECT_EQ(IntAt(bytes, face + 1 + 14 * 4 + 8), 0x80FF00) << "entry 1's colour";
  EXPECT_TRUE(TabsMatch(dir, "first"));

  Script again(0);
  again.Move(kAside);
  again.Wait(kTitleReady - again.Now());
  again.Click(kTitleConfigItem);
  again.Wait(kConfigShown - again.Now());
  shots.clear();
  ShowTabs(again, shots, "second");
  auto second = PlayDemo(dir, again.Text(), again.Now(), Snapshots(shots), nullptr);
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_NE(second.err.find("display: full screen"), std::string::npos) << "not full screen from the start";
  EXPECT_TRUE(TabsMatch(dir, "second"));
}

}  // namespace
}  // namespace velmora
