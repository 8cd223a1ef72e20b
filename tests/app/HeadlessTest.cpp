// Headless runs: the input script, and the game run as a process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/HeadlessWindow.h"
#include "scenario/ConfigSettings.h"
#include "scenario/GameData.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

using namespace platform;
using Kind = HeadlessInputEvent::Kind;

// A script line may expand into several events, all sorted by time. "click" gives a move, a button
// down and a button up 20 ms later. "key" gives a down and an up 20 ms later. Events with equal
// times keep their script order. Comment lines and blank lines add nothing.
TEST(HeadlessTest, InputScriptParsesEveryActionInTimeOrder) {
  HeadlessInputScript script;
  std::string error;
  ASSERT_TRUE(
      script.Parse("# a comment\n"
                   "100 click left 10 20\n"
                   "\n"
                   "50 move 1 2\n"
                   "200 key RETURN\n"
                   "200 keydown 0x11\n"
                   "210 keyup control\n"
                   "300 wheel -2\n"
                   "400 xdown 1\n"
                   "401 xup 2\n"
                   "500 down right\n"
                   "501 up middle\n"
                   "600 close\n",
                   &error))
      << error;
  // The a and b fields hold the event's operands: coordinates for a move, the virtual key or
  // button for keys and buttons, the step count for the wheel, or the extra button's number.
  struct Expect {
    uint32_t t;
    Kind kind;
    int a, b;
  };
  // Traced from the script: "100 click left 10 20" gives Move(10,20) at 100, ButtonDown at 100 and
  // ButtonUp at 120. "200 key RETURN" gives a down at 200 and an up at 220, which sorts after "210
  // keyup control". Keys are found by name or by number, since 0x11 and "control" give the same
  // key.
  const Expect expected[] = {
      {50, Kind::Move, 1, 2},
      {100, Kind::Move, 10, 20},
      {100, Kind::ButtonDown, VK_LBUTTON, 0},
      {120, Kind::ButtonUp, VK_LBUTTON, 0},
      {200, Kind::KeyDown, VK_RETURN, 0},
      {200, Kind::KeyDown, VK_CONTROL, 0},
      {210, Kind::KeyUp, VK_CONTROL, 0},
      {220, Kind::KeyUp, VK_RETURN, 0},
      {300, Kind::Wheel, -2, 0},
      {400, Kind::ExtraDown, 1, 0},
      {401, Kind::ExtraUp, 2, 0},
      {500, Kind::ButtonDown, VK_RBUTTON, 0},
      {501, Kind::ButtonUp, VK_MBUTTON, 0},
      {600, Kind::Close, 0, 0},
  };
  // The size is checked before the loop, so indexing Events() in the loop cannot run past its end.
  ASSERT_EQ(script.Events().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const auto& e = script.Events()[i];
    // Streaming the index names the failing entry in the report.
    EXPECT_EQ(e.timeMs, expected[i].t) << i;
    EXPECT_EQ(e.kind, expected[i].kind) << i;
    EXPECT_EQ(e.a, expected[i].a) << i;
    EXPECT_EQ(e.b, expected[i].b) << i;
  }
}

TEST(HeadlessTest, MalformedScriptLinesAreReportedWithTheirNumber) {
  const char* bad[] = {"x move 1 2", "10",         "10 move 1",    "10 click", "10 down thumb", "10 key NOPE",
                       "10 wheel 0", "10 xdown 3", "10 close now", "10 dance", "-5 move 1 2",   "10 move 1 2 3"};
  for (const char* line : bad) {
    HeadlessInputScript script;
    std::string error;
    EXPECT_FALSE(script.Parse(std::string("0 move 0 0\n") + line + "\n", &error)) << line;
    EXPECT_EQ(error.rfind("line 2:", 0), 0u) << line << " -> " << error;
  }
}

// ApplyInput(t) hands out the messages for every event not yet applied whose time is at most t.
// The move at 5 sends no message here but sets the pointer position. The wheel then carries that
// position. The key's automatic up at 5 + 20 = 25 arrives with the wheel at 10 once time reaches
// 100.
TEST(HeadlessTest, ScriptedEventsApplyWhenTheirTimeComes) {
  HeadlessInputScript script;
  ASSERT_TRUE(script.Parse("5 move 30 40\n5 key A\n10 wheel 1\n", nullptr));
  HeadlessWindow window;
  window.SetScript(script);
  EXPECT_TRUE(window.ApplyInput(4).empty());
  auto messages = window.ApplyInput(5);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].message, WM_KEYDOWN);
  EXPECT_EQ(messages[0].wParam, static_cast<uintptr_t>('A'));
  EXPECT_EQ(messages[1].message, WM_CHAR);
  // With no shift held, the character message carries the lower-case letter.
  EXPECT_EQ(messages[1].wParam, static_cast<uintptr_t>('a'));
  EXPECT_TRUE(window.IsKeyDown('A'));
  messages = window.ApplyInput(100);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].message, WM_MOUSEWHEEL);
  // One wheel step shows as one WHEEL_DELTA in the high word of wParam.
  EXPECT_EQ(HighWord(static_cast<intptr_t>(messages[0].wParam)), WHEEL_DELTA);
  EXPECT_EQ(messages[0].lParam, MakeLParam(30, 40));
  EXPECT_EQ(messages[1].message, WM_KEYUP);
  EXPECT_FALSE(window.IsKeyDown('A'));
}

// The game as a process: its own runtime and data folders keep it apart
// from any other copy.
test::CommandResult RunGame(const test::TempDir& dir, std::vector<std::string> args) {
  // The runtime folder is made with owner-only access before the run. If it already exists, mkdir
  // fails and that result is ignored.
  mkdir((dir / "run").c_str(), 0700);
  // env sets the two XDG folders for the child alone, so the lock, the saves and the settings all
  // stay inside the temporary folder.
  std::vector<std::string> argv = {"/usr/bin/env", "XDG_RUNTIME_DIR=" + dir / "run", "XDG_DATA_HOME=" + dir / "data",
                                   test::GamePath()};
  argv.insert(argv.end(), args.begin(), args.end());
  // The child runs in the temporary folder, so relative paths such as "shot.png" and "input.txt"
  // resolve there.
  return test::RunCommand(argv, dir.path());
}

TEST(HeadlessTest, TimedRunSavesThePictureAndEndsWithZero) {
  test::TempDir dir;
  test::WriteFile(dir / "input.txt", "100 move 512 288\n300 click left\n500 key SPACE\n");
  // "--snapshot" takes time:file, here a picture at 1000 ms of program time. "--manual-clock"
  // makes that time independent of how long the machine takes.
  auto r = RunGame(dir, {"--headless", "--manual-clock", "--run-ms", "2000", "--snapshot", "1000:shot.png",
                         "--input-script", "input.txt", "--sound-capture", "sound.wav"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string png = test::ReadFile(dir / "shot.png");
  ASSERT_GT(png.size(), 8u);
  // Bytes 1 to 3 of the PNG signature spell "PNG".
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // The save root and its slot folder were made.
  struct stat st;
  EXPECT_EQ(stat((dir / "data/Corvasse/Velmora/Save").c_str(), &st), 0);
  // Shutdown wrote the global variables once: an empty set is a zero count.
  EXPECT_EQ(test::ReadFile(dir / "data/Corvasse/Velmora/global.sav"), std::string(4, '\0'));
  // The settings layer wrote the options, still their defaults, at shutdown.
  ConfigSettings written;
  SetCharacterTables(written);
  // Both fields are spoiled before loading, so the checks below pass only if the file itself holds
  // the defaults.
  written.fontSize = 0;
  written.textColours.back().colour = 0;
  EXPECT_TRUE(LoadSettings(dir / "data/Corvasse/Velmora/Config.dat", written));
  EXPECT_EQ(written.fontSize, 26);
  EXPECT_EQ(written.textColours.back().colour, 0xFFFFFFu);
  // The sound of exactly the run's 2 s on the program clock, 44.1 kHz
  // stereo 16-bit samples, silent with nothing playing.
  std::string wav = test::ReadFile(dir / "sound.wav");
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  // In the 44-byte WAV header the "data" chunk id sits at byte 36 and its size at byte 40.
  EXPECT_EQ(wav.substr(36, 4), "data");
  uint32_t data = 0;
  std::memcpy(&data, wav.data() + 40, 4);
  // 2000 ms at 44100 Hz is 88200 frames. Each frame is 2 channels of 2 bytes, so the data is
  // 352800 bytes.
  EXPECT_EQ(data, 2000u * 44100 / 1000 * 4);
  EXPECT_EQ(wav.size(), 44u + data);
  // Every byte after the header is zero, which is silence for 16-bit samples.
  EXPECT_EQ(wav.find_first_not_of('\0', 44), std::string::npos);
}

TEST(HeadlessTest, BadArgumentsAndScriptsEndWithAReason) {
  test::TempDir dir;
  test::WriteFile(dir / "bad.txt", "10 jump\n");
  auto r = RunGame(dir, {"--headless", "--input-script", "bad.txt"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("line 1"), std::string::npos) << r.err;
  r = RunGame(dir, {"--sound-capture", "x.wav"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--sound-capture needs --headless"), std::string::npos) << r.err;
  r = RunGame(dir, {"--snapshot", "soon"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--snapshot"), std::string::npos) << r.err;
}

// The story options: a value that is missing or wrong ends the run with a
// reason before anything is shown.
TEST(HeadlessTest, BadStoryOptionsEndWithAReason) {
  test::TempDir dir;
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  };
  // The rejected dates are February 30, hour 24, a space in place of "T", and fields with the
  // wrong digit counts. The rejected seeds are a word, a negative number and a missing value.
  const Case cases[] = {
      {{"--seed", "soon"}, "--seed needs a number"},
      {{"--seed", "-1"}, "--seed needs a number"},
      {{"--seed"}, "--seed needs a number"},
      {{"--date"}, "--date needs a local date and time"},
      {{"--date", "2026-02-30T10:00:00"}, "--date needs a local date and time"},
      {{"--date", "2026-03-14T24:00:00"}, "--date needs a local date and time"},
      {{"--date", "2026-03-14 10:00:00"}, "--date needs a local date and time"},
      {{"--date", "2026-3-14T10:00:000"}, "--date needs a local date and time"},
      {{"--warp"}, "--warp needs a label"},
      {{"--adv-trace"}, "--adv-trace needs a file"},
      // The program folder of the build has no scenario: no label at all.
      {{"--headless", "--manual-clock", "--run-ms", "100", "--warp", "start@start"}, "no label \"start@start\""},
      {{"--headless", "--manual-clock", "--run-ms", "100", "--adv-trace", dir / "none/trace.txt"}, "cannot write"},
  };
  for (const Case& c : cases) {
    auto r = RunGame(dir, c.args);
    // Streaming the first argument names the failing case.
    EXPECT_EQ(r.exitCode, 2) << c.args.front();
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
  // 4294967295 is the largest 32-bit unsigned value and is accepted as a seed.
  auto r = RunGame(dir, {"--headless", "--manual-clock", "--run-ms", "100", "--seed", "4294967295", "--adv-trace",
                         dir / "trace.txt"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Without a scenario the story is empty: the story screen is shown and
  // nothing is sent to it.
  EXPECT_TRUE(std::ifstream(dir / "trace.txt"));
  EXPECT_EQ(test::ReadFile(dir / "trace.txt"), "");
}

TEST(HeadlessTest, SecondCopyLeavesAtOnceWithZero) {
  test::TempDir dir;
  // The first copy runs for a while on the system clock.
  std::vector<std::string> argv = {"/usr/bin/env",
                                   "XDG_RUNTIME_DIR=" + dir / "run",
                                   "XDG_DATA_HOME=" + dir / "data",
                                   test::GamePath(),
                                   "--headless",
                                   "--run-ms",
                                   "4000",
                                   "--snapshot",
                                   "3000:first.png"};
  mkdir((dir / "run").c_str(), 0700);
  std::string result;
  std::atomic<bool> firstDone{false};
  // The first copy runs on a thread, so the second can start while it is still alive.
  std::thread first([&] {
    result = std::to_string(test::RunCommand(argv, dir.path()).exitCode);
    firstDone = true;
  });
  // Give it time to take the lock, then start a second copy.
  for (int i = 0; i < 100 && !std::ifstream(dir / "run/Velmora.lock"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // If the second copy ran, it would write second.png at 0 ms and keep going for 100 s. So the
  // file's absence and a quick return both show that it left at once.
  auto second = RunGame(dir, {"--headless", "--run-ms", "100000", "--snapshot", "0:second.png"});
  EXPECT_EQ(second.exitCode, 0);
  // The first copy runs for 4 s, so if it has not yet finished, the second copy did not wait for
  // it.
  EXPECT_FALSE(firstDone) << "the second copy must not wait for the first";
  first.join();
  EXPECT_EQ(result, "0");
  EXPECT_FALSE(std::ifstream(dir / "second.png")) << "the second copy ran";
  EXPECT_TRUE(std::ifstream(dir / "first.png"));
}

}  // namespace
}  // namespace velmora
