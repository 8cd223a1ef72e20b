// Headless runs of the built demo game shared by the demo-run tests: the
// game in its built folder (ctest builds it first; by hand, VELMORA_DEMO_GAME
// names the folder), a fresh user folder per run, the manual clock, a fixed
// seed, the story begun at a label with --warp and driven by an input script;
// snapshots compared with goldens whole or in part.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/Golden.h"
#include "support/TestSupport.h"

namespace velmora {

// Where the message window, the name plate and the wait cursor lie.
inline constexpr int kAreaLeft = 0;
inline constexpr int kAreaTop = 376;
inline constexpr int kAreaWidth = 1024;
inline constexpr int kAreaHeight = 200;

// The wait cursor swings from the moment it shows, so where it stands
// depends on when a page became whole; its picture has a test of its own,
// and its square is blacked out here.
inline constexpr int kCursorLeft = 875;
inline constexpr int kCursorTop = 485;
inline constexpr int kCursorRight = 955;
inline constexpr int kCursorBottom = 555;

// The scene's first label, after the chapter card and the music.
inline constexpr const char* kSceneLabel = "start@arrival";

// Times of the story on the program clock (ms since start-up), from the
// demo's first scene at text speed 5 (a glyph every 30 ms, each fading in
// over 180 ms): page 1 is fully shown well before kPage1Read; a click there
// starts page 2 (with its voice), which is fully shown before kPage2Read.
inline constexpr int kPage1Read = 2000;
inline constexpr int kPage2Read = 4000;
// Page 2's reveal starts a tick after the click; a snapshot saves the last
// frame drawn (60 a second), which 122 ms after the click is the one drawn
// 120 ms into the reveal: glyphs 0-3 at opacity 170, 127, 85 and 42.
inline constexpr int kRevealDelay = 2;

inline std::string DemoGame() {
  if (const char* folder = std::getenv("VELMORA_DEMO_GAME")) return folder;
  std::string game = test::GamePath();
  return game.substr(0, game.rfind('/')) + "/tests/demo-game";
}

inline bool DemoGameBuilt() {
  struct stat st;
  return stat((DemoGame() + "/velmora").c_str(), &st) == 0 && stat((DemoGame() + "/Scenario.dat").c_str(), &st) == 0;
}

#define REQUIRE_DEMO_GAME()                                                                            \
  ASSERT_TRUE(DemoGameBuilt()) << "no demo game in " << DemoGame()                                     \
                               << "; build it with: bash demo/build.sh BUILD FOLDER (ctest does this)" \
                               << " and name the folder in VELMORA_DEMO_GAME"

// One headless run of the demo in `dir`: user data in dir/data, the input
// script in dir/input.txt, every path relative to dir. A null `label` starts
// at the logo and the title.
inline test::CommandResult PlayDemo(const test::TempDir& dir, const std::string& script, int runMs,
                                    const std::vector<std::string>& more, const char* label = kSceneLabel,
                                    const char* seed = "1", const std::string& game = DemoGame()) {
  mkdir((dir / "run").c_str(), 0700);
  test::WriteFile(dir / "input.txt", script);
  std::vector<std::string> argv = {"/usr/bin/env",
                                   "XDG_RUNTIME_DIR=" + dir / "run",
                                   "XDG_DATA_HOME=" + dir / "data",
                                   game + "/velmora",
                                   "--headless",
                                   "--manual-clock",
                                   "--seed",
                                   seed,
                                   "--run-ms",
                                   std::to_string(runMs),
                                   "--input-script",
                                   "input.txt"};
  if (label) {
    argv.push_back("--warp");
    argv.push_back(label);
  }
  argv.insert(argv.end(), more.begin(), more.end());
  return test::RunCommand(argv, dir.path());
}

// The demo game in dir/game with its own DXConfig.ini: the program (found
// beside itself) linked or copied there, every other entry a link to the
// built game's.
inline std::string DemoGameWithSettings(const test::TempDir& dir, const std::string& ini) {
  const std::string game = dir / "game";
  mkdir(game.c_str(), 0700);
  for (const auto& entry : std::filesystem::directory_iterator(DemoGame())) {
    const std::string name = entry.path().filename().string();
    const std::string from = DemoGame() + "/" + name;
    const std::string to = game + "/" + name;
    if (name == "velmora") {
      if (link(from.c_str(), to.c_str()) != 0) {
        test::WriteFile(to, test::ReadFile(from));
        chmod(to.c_str(), 0700);
      }
    } else if (name != "DXConfig.ini") {
      EXPECT_EQ(symlink(from.c_str(), to.c_str()), 0) << to;
    }
  }
  test::WriteFile(game + "/DXConfig.ini", ini);
  return game;
}

// Samples of the captured sound (44.1 kHz stereo 16-bit) from ms `from` to
// ms `to`: whether any of them is not silent.
inline bool Audible(const std::string& wav, int from, int to) {
  const size_t begin = 44 + static_cast<size_t>(from) * 44100 / 1000 * 4;
  const size_t end = std::min(wav.size(), 44 + static_cast<size_t>(to) * 44100 / 1000 * 4);
  for (size_t i = begin; i < end; ++i)
    if (wav[i] != 0) return true;
  return false;
}

// Snapshot arguments for every (ms, name) pair: the picture goes to dir/name.png.
inline std::vector<std::string> Snapshots(const std::vector<std::pair<int, std::string>>& shots) {
  std::vector<std::string> args;
  for (const auto& [ms, name] : shots) {
    args.push_back("--snapshot");
    args.push_back(std::to_string(ms) + ":" + name + ".png");
  }
  return args;
}

// The rect (left, top, width, height) of snapshot dir/SHOT.png into `area`
// (RGBA rows).
inline ::testing::AssertionResult ReadSnapshotArea(const test::TempDir& dir, const std::string& shot, int left, int top,
                                                   int width, int height, std::vector<uint8_t>* area) {
  std::vector<uint8_t> rgba;
  int w = 0;
  int h = 0;
  if (!test::ReadPngRgba(dir / (shot + ".png"), &rgba, &w, &h)) {
    return ::testing::AssertionFailure() << "no snapshot " << shot << ".png";
  }
  if (left < 0 || top < 0 || w < left + width || h < top + height) {
    return ::testing::AssertionFailure() << shot << ".png is " << w << "x" << h;
  }
  area->resize(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    std::memcpy(&(*area)[static_cast<size_t>(y) * width * 4], &rgba[(static_cast<size_t>(top + y) * w + left) * 4],
                static_cast<size_t>(width) * 4);
  }
  return ::testing::AssertionSuccess();
}

// A rect of a snapshot against tests/golden/GROUP/NAME.png.
inline ::testing::AssertionResult AreaMatches(const test::TempDir& dir, const std::string& shot,
                                              const std::string& group, const std::string& golden, int left, int top,
                                              int width, int height) {
  std::vector<uint8_t> area;
  auto read = ReadSnapshotArea(dir, shot, left, top, width, height, &area);
  if (!read) return read;
  return test::MatchesGolden(group, golden, area.data(), width, height);
}

// The message window's part of a snapshot, the wait cursor left out,
// against tests/golden/story/NAME.png.
inline ::testing::AssertionResult WindowMatches(const test::TempDir& dir, const std::string& shot,
                                                const std::string& golden) {
  std::vector<uint8_t> area;
  auto read = ReadSnapshotArea(dir, shot, kAreaLeft, kAreaTop, kAreaWidth, kAreaHeight, &area);
  if (!read) return read;
  for (int y = kCursorTop; y < kCursorBottom; ++y) {
    for (int x = kCursorLeft; x < kCursorRight; ++x) {
      uint8_t* p = &area[(static_cast<size_t>(y - kAreaTop) * kAreaWidth + x - kAreaLeft) * 4];
      p[0] = p[1] = p[2] = 0;
      p[3] = 255;
    }
  }
  return test::MatchesGolden("story", golden, area.data(), kAreaWidth, kAreaHeight);
}

// The whole screen of a snapshot at 1/`shrink` of its size (each pixel the
// mean of its square), with the window shown the wait cursor's square
// blacked out, against tests/golden/tour/NAME.png.
inline ::testing::AssertionResult ScreenMatches(const test::TempDir& dir, const std::string& shot,
                                                const std::string& golden, int shrink = 2, bool window = true) {
  std::vector<uint8_t> rgba;
  int width = 0;
  int height = 0;
  if (!test::ReadPngRgba(dir / (shot + ".png"), &rgba, &width, &height)) {
    return ::testing::AssertionFailure() << "no snapshot " << shot << ".png";
  }
  for (int y = kCursorTop; window && y < std::min(kCursorBottom, height); ++y) {
    for (int x = kCursorLeft; x < std::min(kCursorRight, width); ++x) {
      uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      p[0] = p[1] = p[2] = 0;
      p[3] = 255;
    }
  }
  const int w = width / shrink;
  const int h = height / shrink;
  const int n = shrink * shrink;
  std::vector<uint8_t> half(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int dy = 0; dy < shrink; ++dy) {
          for (int dx = 0; dx < shrink; ++dx) {
            sum += rgba[(static_cast<size_t>(shrink * y + dy) * width + shrink * x + dx) * 4 + c];
          }
        }
        half[(static_cast<size_t>(y) * w + x) * 4 + c] = static_cast<uint8_t>((sum + n / 2) / n);
      }
    }
  }
  return test::MatchesGolden("tour", golden, half.data(), w, h);
}

}  // namespace velmora
