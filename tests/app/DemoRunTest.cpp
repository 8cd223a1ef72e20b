// The demo game's first scene played without a screen: the game in its
// built folder (ctest builds it first; by hand, VELMORA_DEMO_GAME names the
// folder), a fresh user folder per test, the manual clock, a fixed seed, the
// story begun at the scene's first page with --warp and driven by an input
// script. The pictures of the message window at fixed times are compared with
// tests/golden/story/, the story-screen messages with the scenario's trace,
// the mixed sound with the clicks that start and cut a voice.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DemoRun.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

// The first page fades in with the window; the second, voiced page is
// caught while its first glyphs are still appearing and when it is whole;
// the window stays hidden through the wait of the third, whose first line
// breaks at 54 bytes with a hanging full stop; then the first speaker
// again, the second speaker's colours with a pulled-down closing bracket, a
// page continued after a click, and the size and colour tags with both
// picture characters. What the interpreter sent meanwhile is, line for
// line, the scenario's own trace from the label the run began at.
TEST(DemoRunTest, FirstScenePagesAndTheirMessages) {
  REQUIRE_DEMO_GAME();
  test::TempDir dir;
  const int page3 = kPage2Read + 4000;  // after the hidden window's wait
  const int page4 = page3 + 2000;
  const int page5 = page4 + 2000;
  const int page6 = page5 + 2000;
  const int page6more = page6 + 1500;
  const int page7 = page6more + 2000;
  std::string script = "0 move 512 200\n";
  for (int ms : {kPage1Read, kPage2Read, page3, page4, page5, page6, page6more}) {
    script += std::to_string(ms) + " click left\n";
  }
  std::vector<std::string> args = Snapshots({{250, "page1_in"},
                                             {kPage1Read - 10, "page1"},
                                             {kPage1Read + 120 + kRevealDelay, "page2_in"},
                                             {kPage2Read - 10, "page2"},
                                             {kPage2Read + 1000, "wait"},
                                             {page3 - 10, "page3"},
                                             {page4 - 10, "page4"},
                                             {page5 - 10, "page5"},
                                             {page6 - 10, "page6_first"},
                                             {page6more - 10, "page6"},
                                             {page7 - 10, "page7"}});
  args.push_back("--adv-trace");
  args.push_back("run.txt");
  auto r = PlayDemo(dir, script, page7, args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(WindowMatches(dir, "page1_in", "page1_fading_in"));
  EXPECT_TRUE(WindowMatches(dir, "page1", "page1"));
  EXPECT_TRUE(WindowMatches(dir, "page2_in", "page2_120ms_in"));
  EXPECT_TRUE(WindowMatches(dir, "page2", "page2"));
  EXPECT_TRUE(WindowMatches(dir, "wait", "window_hidden"));
  EXPECT_TRUE(WindowMatches(dir, "page3", "page3_break_and_hanging_stop"));
  EXPECT_TRUE(WindowMatches(dir, "page4", "page4"));
  EXPECT_TRUE(WindowMatches(dir, "page5", "page5_second_speaker_pulled_down_bracket"));
  EXPECT_TRUE(WindowMatches(dir, "page6_first", "page6_before_the_click"));
  EXPECT_TRUE(WindowMatches(dir, "page6", "page6_continued"));
  EXPECT_TRUE(WindowMatches(dir, "page7", "page7_tags_and_pictures"));

  const std::string run = test::ReadFile(dir / "run.txt");
  auto trace = test::RunCommand({test::ToolPath(), "scc", "trace", "Scenario.dat"}, DemoGame());
  ASSERT_EQ(trace.exitCode, 0) << trace.err;
  // The label's records follow the chapter card and the music, which the
  // trace from position 0 holds in front.
  const std::string head = "ADVMSG_CAPTER_OP\t0\t\\N\nADVMSG_SOUND\t1\t1\n";
  ASSERT_EQ(trace.out.substr(0, head.size()), head);
  ASSERT_GE(trace.out.size(), head.size() + run.size());
  EXPECT_EQ(trace.out.substr(head.size(), run.size()), run);
  // Seven pages were shown, one of them in two parts: eight page ends.
  size_t ends = 0;
  for (size_t at = run.find("ADVMSG_WAIT_CLICK"); at != std::string::npos; at = run.find("ADVMSG_WAIT_CLICK", at + 1))
    ++ends;
  EXPECT_EQ(ends, 8u) << run;
}

// A right click hides the whole window and a click brings it back with the
// same page, without moving on. The voice of the second page starts with
// the page; a click while the page still appears shows it whole and neither
// moves on nor stops the voice; the click that moves on cuts the voice, and
// the third page (a wait behind the hidden window) is silent.
TEST(DemoRunTest, ClicksHideTheWindowCompleteThePageAndCutTheVoice) {
  REQUIRE_DEMO_GAME();
  test::TempDir dir;
  const int hide = 1500;
  const int back = 2200;
  const int page2 = 3000;
  const int hurry = page2 + 300;
  const int cut = page2 + 1800;
  std::string script = "0 move 512 200\n";
  script += std::to_string(hide) + " click right\n";
  for (int ms : {back, page2, hurry, cut}) script += std::to_string(ms) + " click left\n";
  std::vector<std::string> args =
      Snapshots({{hide + 600, "hidden"}, {back + 700, "back"}, {hurry + 60, "hurried"}, {cut - 10, "before_cut"}});
  args.push_back("--sound-capture");
  args.push_back("sound.wav");
  auto r = PlayDemo(dir, script, cut + 1200, args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(WindowMatches(dir, "hidden", "window_hidden_by_right_click"));
  EXPECT_TRUE(WindowMatches(dir, "back", "page1"));
  EXPECT_TRUE(WindowMatches(dir, "hurried", "page2"));
  EXPECT_TRUE(WindowMatches(dir, "before_cut", "page2"));

  const std::string wav = test::ReadFile(dir / "sound.wav");
  ASSERT_GT(wav.size(), 44u);
  EXPECT_FALSE(Audible(wav, 0, page2)) << "sound before the voiced page";
  EXPECT_TRUE(Audible(wav, page2, page2 + 300)) << "the voice does not start with its page";
  EXPECT_TRUE(Audible(wav, hurry + 100, hurry + 300)) << "the click that completed the page stopped the voice";
  EXPECT_TRUE(Audible(wav, cut - 300, cut)) << "the voice ended before the click";
  EXPECT_FALSE(Audible(wav, cut + 50, cut + 1200)) << "the click that moved on did not cut the voice";
}

// In auto mode (F1) a voiced page waits for its voice, not for the time its
// length alone would give (34 glyphs at auto speed 5: 2710 ms after it is
// whole); then the story moves on by itself to the wait behind the hidden
// window.
TEST(DemoRunTest, AutoModeWaitsForTheVoice) {
  REQUIRE_DEMO_GAME();
  test::TempDir dir;
  const int page2 = kPage1Read;
  const int voiceEnds = page2 + 5080;  // v_pc0001 speaks for about 5.1 s
  std::string script =
      "0 move 512 200\n" + std::to_string(page2) + " click left\n" + std::to_string(page2 + 100) + " key F1\n";
  std::vector<std::string> args = Snapshots({{voiceEnds - 600, "waiting"}, {voiceEnds + 800, "moved_on"}});
  args.push_back("--sound-capture");
  args.push_back("sound.wav");
  auto r = PlayDemo(dir, script, voiceEnds + 900, args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(WindowMatches(dir, "waiting", "page2_auto"));
  EXPECT_TRUE(WindowMatches(dir, "moved_on", "window_hidden_auto"));
  const std::string wav = test::ReadFile(dir / "sound.wav");
  ASSERT_GT(wav.size(), 44u);
  EXPECT_TRUE(Audible(wav, voiceEnds - 700, voiceEnds - 500)) << "the voice was cut";
}

// Read marks live in the user folder: after a first run has read the
// first two pages and shown the third, a second run on the same folder
// skips the pages read with F2 and stops by itself at the first one that
// was not.
TEST(DemoRunTest, ReadSkipStopsAtTheFirstUnreadPage) {
  REQUIRE_DEMO_GAME();
  test::TempDir dir;
  auto first = PlayDemo(dir, "0 move 512 200\n2000 click left\n4000 click left\n", 8500, {});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  auto second = PlayDemo(dir, "0 move 512 200\n100 key F2\n", 6000, Snapshots({{5900, "skipped"}}));
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_TRUE(WindowMatches(dir, "skipped", "page3_break_and_hanging_stop"));
}

// The tour of the story screen (label s00@tour, off the story's path): two
// speakers joined by "＋" get two stacked plates, a speaker without a plate
// none; after five pages three choices rest, the second is hovered (100 and
// 200 ms into its highlight) and clicked (its column fading out); the wheel
// then opens the backlog over the five pages before, steps it up and,
// turned down past the last entry, closes it. What the interpreter sent is
// the scenario's trace from the label with the second choice taken. A
// second run on the same user folder skips to the choices with F3 and stays
// there through a click beside them and Enter.
TEST(DemoRunTest, TourPlatesChoicesAndBacklog) {
  REQUIRE_DEMO_GAME();
  test::TempDir dir;
  const int choices = 10000;  // the click after the fifth page
  const int hover = choices + 2000;
  const int pick = hover + 500;
  const int backlog = pick + 2500;
  std::string script = "0 move 512 100\n";
  for (int ms : {2000, 4000, 6000, 8000, choices}) script += std::to_string(ms) + " click left\n";
  script += std::to_string(hover) + " move 512 285\n" + std::to_string(pick) + " click left\n";
  script += std::to_string(backlog) + " wheel 1\n" + std::to_string(backlog + 1000) + " wheel 1\n";
  script += std::to_string(backlog + 2000) + " wheel -1\n" + std::to_string(backlog + 2500) + " wheel -1\n";
  std::vector<std::string> args = Snapshots({{1990, "two_plates"},
                                             {3990, "no_plate"},
                                             {hover - 10, "choices"},
                                             {hover + 100, "hover100"},
                                             {hover + 200, "hover200"},
                                             {pick + 300, "fading"},
                                             {backlog + 990, "backlog"},
                                             {backlog + 1990, "stepped"},
                                             {backlog + 3400, "closed"}});
  args.push_back("--adv-trace");
  args.push_back("run.txt");
  auto r = PlayDemo(dir, script, backlog + 3500, args, "s00@tour", "0");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(WindowMatches(dir, "two_plates", "tour_two_plates"));
  EXPECT_TRUE(WindowMatches(dir, "no_plate", "tour_no_plate"));
  EXPECT_TRUE(ScreenMatches(dir, "choices", "choices_at_rest"));
  EXPECT_TRUE(ScreenMatches(dir, "hover100", "choice_hovered_100ms"));
  EXPECT_TRUE(ScreenMatches(dir, "hover200", "choice_hovered_200ms"));
  EXPECT_TRUE(ScreenMatches(dir, "fading", "choices_fading_out"));
  EXPECT_TRUE(ScreenMatches(dir, "backlog", "backlog_opened"));
  EXPECT_TRUE(ScreenMatches(dir, "stepped", "backlog_stepped_up"));
  EXPECT_TRUE(ScreenMatches(dir, "closed", "backlog_closed"));

  const std::string run = test::ReadFile(dir / "run.txt");
  auto trace = test::RunCommand(
      {test::ToolPath(), "scc", "trace", "Scenario.dat", "--from", "s00@tour", "--choose", "1"}, DemoGame());
  ASSERT_EQ(trace.exitCode, 0) << trace.err;
  ASSERT_GE(trace.out.size(), run.size());
  EXPECT_EQ(trace.out.substr(0, run.size()), run);
  EXPECT_NE(run.find("s00@tour_hill"), std::string::npos) << run;

  const int stuck = 6000;
  const std::string again = "0 move 512 100\n100 key F3\n" + std::to_string(stuck) + " click left\n" +
                            std::to_string(stuck + 500) + " key RETURN\n";
  auto second = PlayDemo(dir, again, stuck + 1600, Snapshots({{stuck - 10, "skipped"}, {stuck + 1500, "still"}}),
                         "s00@tour", "0");
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_TRUE(ScreenMatches(dir, "skipped", "choices_at_rest"));
  EXPECT_TRUE(ScreenMatches(dir, "still", "choices_at_rest"));
}

// The stage tour (label s00@tour_stage, seed 0, the window hidden): each
// background transition half-way through its 1000 ms, the camera moving in
// on two characters with their emotions, the second stage fading in through
// its mask, chip01 sliding in and settled, a flash and the end mark (at
// 1000 ms, in its hold, and gone with the script going on).
TEST(DemoRunTest, TourOfTheStage) {
  REQUIRE_DEMO_GAME();
  test::TempDir dir;
  // When each step of the tour starts (ms after the warp).
  const std::vector<std::pair<int, std::string>> halfway = {
      {0, "fade"},  {2000, "mf"},        {3500, "lr"},         {5000, "rl"},         {6500, "td"},
      {8000, "dt"}, {9500, "scroll_td"}, {11000, "scroll_dt"}, {12500, "scaledown"}, {14000, "updownscaledown"}};
  std::vector<std::pair<int, std::string>> shots;
  for (const auto& [start, word] : halfway) shots.push_back({start + 500, word});
  shots.push_back({16000, "camera"});
  shots.push_back({18100, "second_stage"});
  shots.push_back({20550, "chip_sliding"});
  shots.push_back({21200, "chip_settled"});
  shots.push_back({22050, "flash"});
  shots.push_back({23100, "fin"});
  shots.push_back({26000, "fin_held"});
  shots.push_back({30500, "fin_gone"});
  auto r = PlayDemo(dir, "0 move 512 100\n", 30600, Snapshots(shots), "s00@tour_stage", "0");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const auto& [ms, name] : shots) EXPECT_TRUE(ScreenMatches(dir, name, "stage_" + name, 4, false)) << ms << " ms";
}

// The SD tour (label s00@tour_sd, seed 0) in one run, each animation in its
// frame as chip 2: SD00 after its second and third actions, SD01 and SD02
// while they play, then every later one in its last action and just before
// it hides. Start times follow the tour's waits (1200 ms per action, 400 ms
// between animations).
TEST(DemoRunTest, TourOfTheSdAnimations) {
  REQUIRE_DEMO_GAME();
  test::TempDir dir;
  std::vector<std::pair<int, std::string>> shots = {
      {1800, "sd00_action2"}, {3600, "sd00_action3"}, {6000, "sd01"}, {10200, "sd02"}};
  struct Sd {
    const char* name;
    int start;
    int actions;
  };
  const Sd sds[] = {{"sd03", 14400, 2}, {"sd04", 17200, 4}, {"sd05", 22400, 1}, {"sd06", 24000, 1},
                    {"sd07", 25600, 1}, {"sd08", 27200, 2}, {"sd09", 30000, 4}, {"sd10", 35200, 3},
                    {"sd11", 39200, 4}, {"sd12", 44400, 2}, {"sd13", 47200, 2}, {"sd14", 50000, 2}};
  for (const Sd& sd : sds) {
    shots.emplace_back(sd.start + (sd.actions - 1) * 1200 + 400, std::string(sd.name) + "_during");
    shots.emplace_back(sd.start + sd.actions * 1200 - 50, std::string(sd.name) + "_after");
  }
  auto r = PlayDemo(dir, "0 move 512 100\n", shots.back().first + 50, Snapshots(shots), "s00@tour_sd", "0");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const auto& [ms, name] : shots) EXPECT_TRUE(ScreenMatches(dir, name, name, 4, false)) << ms << " ms";
}

}  // namespace
}  // namespace velmora
