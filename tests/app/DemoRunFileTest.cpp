// Saving and loading in the demo game through the file screen, with a fixed
// calendar (--date): the pages of the screen and a thumbnail against
// tests/golden/tour/, and the round trip of a save made from the story
// window and loaded from the title of a fresh run on the same user folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DemoRun.h"
#include "res/PictureDecoders.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

constexpr const char* kFileLabel = "s00@tour_file";
constexpr const char* kDate = "2026-03-14T09:26:53";

// Centres of what the runs click: the story window's save button, slot
// buttons 1, 2 and 3 and page tab 9 of the file screen, the title's load
// item and the question box's yes button.
constexpr const char* kSaveButton = "563 407";
constexpr const char* kSlot1 = "272 121";
constexpr const char* kSlot2 = "272 213";
constexpr const char* kSlot3 = "272 305";
constexpr const char* kTab9 = "932 39";
constexpr const char* kTitleLoad = "180 366";
constexpr const char* kYes = "392 334";
// Where the pointer rests between clicks: over nothing.
constexpr const char* kAside = "20 560";

std::string Event(int ms, const std::string& what) { return std::to_string(ms) + " " + what + "\n"; }

// The lines of an --adv-trace file or of a `save dump`.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A thumbnail (a BMP file of the user folder) against tests/golden/tour/NAME.png.
::testing::AssertionResult ThumbnailMatches(const std::string& path, const std::string& golden) {
  const std::string bytes = test::ReadFile(path);
  DibPtr dib = DecodeBmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (!dib) return ::testing::AssertionFailure() << path << " is not a picture";
  const int width = DibWidth(dib.get()), height = DibHeight(dib.get()), bytesPerPixel = DibBitCount(dib.get()) / 8;
  if (bytesPerPixel < 3) return ::testing::AssertionFailure() << path << " has " << DibBitCount(dib.get()) << " bits";
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = DibImageRow(dib.get(), y);
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      p[0] = row[x * bytesPerPixel + 2];
      p[1] = row[x * bytesPerPixel + 1];
      p[2] = row[x * bytesPerPixel];
      p[3] = 255;
    }
  }
  return test::MatchesGolden("tour", golden, rgba.data(), width, height);
}

// Two snapshots alike but for the wait cursor's square, which swings from
// the moment its page became whole.
::testing::AssertionResult SameOutsideTheCursor(const test::TempDir& dir, const std::string& a, const std::string& b) {
  std::vector<uint8_t> pa, pb;
  int wa = 0, ha = 0, wb = 0, hb = 0;
  if (!test::ReadPngRgba(dir / (a + ".png"), &pa, &wa, &ha) || !test::ReadPngRgba(dir / (b + ".png"), &pb, &wb, &hb)) {
    return ::testing::AssertionFailure() << "no snapshot " << a << " or " << b;
  }
  if (wa != wb || ha != hb) return ::testing::AssertionFailure() << "sizes differ";
  int differ = 0;
  int left = wa, top = ha, right = -1, bottom = -1;
  for (int y = 0; y < ha; ++y) {
    for (int x = 0; x < wa; ++x) {
      if (x >= kCursorLeft && x < kCursorRight && y >= kCursorTop && y < kCursorBottom) continue;
      const size_t i = (static_cast<size_t>(y) * wa + x) * 4;
      if (std::memcmp(&pa[i], &pb[i], 4) == 0) continue;
      ++differ;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  }
  if (differ == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differ << " pixels of " << a << " and " << b << " differ, within (" << left
                                       << ", " << top << ")-(" << right << ", " << bottom << ")";
}

// Plays the file tour to its first still page (music, no voice, no emotion,
// no sound effect; snapshot "saved"), opens the file screen from the story
// window and saves into the empty slots 1 and 3 (no question), shows page 9,
// closes the screen with a right click and reads on (trace run1.txt).
void SaveTwiceAndShowThePages(const test::TempDir& dir) {
  const int still = 3000;
  const int saveOpen = still + 100;
  const int slot1 = saveOpen + 900;
  const int slot3 = slot1 + 600;
  const int page1 = slot3 + 700;
  const int tab9 = page1 + 200;
  const int page9 = tab9 + 700;
  const int close = page9 + 200;
  const int next = close + 800;
  std::string script =
      Event(0, "move 512 200") + Event(saveOpen, std::string("click left ") + kSaveButton) +
      Event(slot1, std::string("click left ") + kSlot1) + Event(slot3, std::string("click left ") + kSlot3) +
      Event(slot3 + 100, std::string("move ") + kAside) + Event(tab9, std::string("click left ") + kTab9) +
      Event(tab9 + 100, std::string("move ") + kAside) + Event(close, "click right") + Event(next, "click left");
  std::vector<std::string> args = Snapshots({{still - 10, "saved"}, {page1 - 10, "page1"}, {page9 - 10, "page9"}});
  for (const char* a : {"--date", kDate, "--adv-trace", "run1.txt"}) args.push_back(a);
  auto r = PlayDemo(dir, script, next + 2000, args, kFileLabel);
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

// Page 1 shows both used slots with their dates and the scene's banner, the
// last-used mark on slot 3 and the empty slots; page 9 numbers 81-90; the
// thumbnail is the still page.
TEST(DemoRunTest, FileScreenPagesAndThumbnail) {
  REQUIRE_DEMO_GAME();
  test::TempDir dir;
  SaveTwiceAndShowThePages(dir);
  EXPECT_TRUE(ScreenMatches(dir, "page1", "file_page1", 2, false));
  EXPECT_TRUE(ScreenMatches(dir, "page9", "file_page9", 2, false));
  EXPECT_TRUE(ThumbnailMatches(dir / "data/Corvasse/Velmora/Save/Save00.bmp", "file_thumbnail"));
}

// `velmora-tool save dump` of slot `slot` (1-90, as the file screen numbers
// them) of the run's user folder, checked against the demo's scenario,
// without its `time` line.
std::vector<std::string> DumpWithoutTime(const test::TempDir& dir, int slot) {
  char name[32];
  std::snprintf(name, sizeof name, "Save%02d.sav", slot - 1);
  const auto r = test::RunCommand({test::ToolPath(), "save", "dump", dir / "data/Corvasse/Velmora/Save/" + name,
                                   "--scenario", DemoGame() + "/Scenario.dat"});
  EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err;
  std::vector<std::string> lines = Lines(r.out);
  const size_t before = lines.size();
  std::erase_if(lines, [](const std::string& line) { return line.starts_with("time\t"); });
  EXPECT_EQ(lines.size() + 1, before) << name << " has not one time line";
  return lines;
}

// Run 2 starts from the logo on run 1's user folder, opens the file screen
// with the title's load item (it opens on the page of the last used slot),
// loads slot 3 after the question and, once the story screen is back, must
// show the page as it was saved, play the saved music again, save the same
// game into slot 2 through the story window's file screen and, after the
// screen is closed, read on exactly as run 1 did.
TEST(DemoRunTest, SaveFromTheStoryWindowAndLoadFromTheTitle) {
  REQUIRE_DEMO_GAME();
  test::TempDir dir;
  SaveTwiceAndShowThePages(dir);
  // The title takes clicks once its menu has come in.
  const int titleLoad = 10000;
  const int loadSlot = titleLoad + 1000;
  const int yes = loadSlot + 600;
  const int interval = yes + 2000;          // the switch to the interval screen has ended
  const int shown = interval + 500 + 2000;  // its wait, then the switch back to the story
  const int loaded = shown + 900;
  const int saveOpen = loaded + 100;
  const int slot2 = saveOpen + 900;
  const int close = slot2 + 600;
  const int next2 = close + 800;
  const std::string script =
      Event(0, "move 512 200") + Event(titleLoad, std::string("click left ") + kTitleLoad) +
      Event(loadSlot, std::string("click left ") + kSlot3) + Event(yes, std::string("click left ") + kYes) +
      Event(saveOpen, std::string("click left ") + kSaveButton) + Event(slot2, std::string("click left ") + kSlot2) +
      Event(slot2 + 100, std::string("move ") + kAside) + Event(close, "click right") + Event(next2, "click left");
  std::vector<std::string> args = Snapshots({{loaded, "loaded"}});
  for (const char* a : {"--date", kDate, "--adv-trace", "run2.txt", "--sound-capture", "sound.wav"}) args.push_back(a);
  auto r = PlayDemo(dir, script, next2 + 2000, args, nullptr);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(SameOutsideTheCursor(dir, "saved", "loaded"));

  // The game saved again after the load is the one that was loaded; only
  // the calendar time of saving differs.
  const std::vector<std::string> saved = DumpWithoutTime(dir, 3);
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(DumpWithoutTime(dir, 2), saved);

  // What the interpreter sends after the click is the same in both runs.
  const std::vector<std::string> run1 = Lines(test::ReadFile(dir / "run1.txt"));
  const std::vector<std::string> run2 = Lines(test::ReadFile(dir / "run2.txt"));
  ASSERT_FALSE(run2.empty());
  ASSERT_LE(run2.size(), run1.size());
  EXPECT_TRUE(std::equal(run2.begin(), run2.end(), run1.end() - static_cast<std::ptrdiff_t>(run2.size())))
      << "run 1:\n"
      << test::ReadFile(dir / "run1.txt") << "run 2:\n"
      << test::ReadFile(dir / "run2.txt");

  // The saved music fades in again with the story screen; the interval
  // screen before it is silent.
  const std::string wav = test::ReadFile(dir / "sound.wav");
  ASSERT_GT(wav.size(), 44u);
  EXPECT_FALSE(Audible(wav, interval + 100, interval + 400)) << "sound on the interval screen";
  EXPECT_TRUE(Audible(wav, loaded - 300, loaded)) << "the saved music is not heard after the load";
}

}  // namespace
}  // namespace velmora
