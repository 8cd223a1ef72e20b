// The message window of the story screen in one headless tour run (label
// s00@tour, seed 0): the window at a fifth of its fade-in, the wait cursor at
// both ends of its swing, a hovered voice button of the backlog, and the
// voices that the backlog's button and the window's voice-replay button play,
// sample for sample as the voice alone plays.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "DemoRun.h"
#include "adv/AdvVoice.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

constexpr int kRate = 44100;  // sample frames a second of the captured sound

// The 16-bit samples (left, right, ...) of a WAV file as the null output
// writes it.
std::vector<int16_t> WavSamples(const std::string& wav) {
  std::vector<int16_t> samples(wav.size() > 44 ? (wav.size() - 44) / 2 : 0);
  if (!samples.empty()) std::memcpy(samples.data(), wav.data() + 44, samples.size() * 2);
  return samples;
}

// Whether `voice` starts in the captured `mix` within 100 ms of `fromMs` and
// plays on unchanged until `toMs`: its frames, as the voice alone plays them
// (velmora-tool snd play), equal the mix's from 100 ms after its start, when
// the voice it cut has faded out.
::testing::AssertionResult PlaysVoice(const test::TempDir& dir, const std::vector<int16_t>& mix,
                                      const std::string& voice, int fromMs, int toMs) {
  const std::string alone = dir / (voice + ".wav");
  auto played = test::RunCommand(
      {test::ToolPath(), "snd", "play", AdvVoicePath(voice, false), alone, std::to_string(toMs - fromMs)}, DemoGame());
  if (played.exitCode != 0) return ::testing::AssertionFailure() << played.err;
  const std::vector<int16_t> own = WavSamples(test::ReadFile(alone));
  const size_t skip = 2 * (kRate / 10);
  const size_t length = 2 * (static_cast<size_t>(toMs - fromMs) * kRate / 1000) - 2 * skip;
  if (own.size() < skip + length) return ::testing::AssertionFailure() << voice << " plays " << own.size() / 2;
  // A voice with a silent stretch that long would prove nothing.
  bool audible = false;
  for (size_t i = skip; i < skip + length && !audible; ++i) audible = own[i] != 0;
  if (!audible) return ::testing::AssertionFailure() << voice << " is silent";
  const size_t from = 2 * (static_cast<size_t>(fromMs) * kRate / 1000);
  for (size_t start = from; start <= from + skip && start + skip + length <= mix.size(); start += 2) {
    if (std::memcmp(&mix[start + skip], &own[skip], length * 2) == 0) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << voice << " does not play from " << fromMs << " ms to " << toMs << " ms";
}

// The tour's first page fades in with the window from the first tick;
// frames are drawn 1, 17, 34, 51, 67, 84, 101 ... ms (every 1000 / 60 ms)
// into each 1001 ms of the program clock, so the one at 101 ms is 101 ms
// into the 500 ms fade: the window at 51, its background at 128 x 51 / 255
// = 25. The second page is whole 600 ms after the click that starts it; the
// click at 1153 ms puts that at 1753 ms, so the frames at 2003 and 2503 ms
// show the cursor exactly 250 and 750 ms into its swing: turned 20 degrees
// one way, then the other. The fifth page plays v_pc0002; the wheel opens
// the backlog over pages 2-4, whose middle entry (v_ha0011) has its voice
// button hovered and clicked; a right click closes the backlog, and the
// window's voice-replay button plays the page's own voice again, not the
// one the backlog played last. The buttons' hover and click sounds fall
// outside the stretches compared.
TEST(DemoRunTest, TourWindowFadeCursorSwingAndVoiceButtons) {
  REQUIRE_DEMO_GAME();
  test::TempDir dir;
  const int page2 = 1153;
  const int page5 = 4200;
  const int backlog = 4700;
  const int backlogVoice = 5200;
  const int toReplay = 6400;
  const int replay = 6500;
  const int end = 8200;
  std::string script = "0 move 512 100\n" + std::to_string(page2) + " click left\n";
  for (int ms : {2600, 3400, page5}) script += std::to_string(ms) + " click left\n";
  // Onto the middle slot's voice button (75, 260); a right click closes the
  // backlog where the wheel would go to the button under the pointer; then
  // onto the frame's voice-replay button (824, 394).
  script += std::to_string(backlog) + " wheel 1\n4800 move 90 275\n" + std::to_string(backlogVoice) + " click left\n";
  script +=
      "5300 click right\n" + std::to_string(toReplay) + " move 853 407\n" + std::to_string(replay) + " click left\n";
  std::vector<std::string> args = Snapshots(
      {{101, "fading_in"}, {page2 + 850, "cursor_250"}, {page2 + 1350, "cursor_750"}, {5100, "voice_hovered"}});
  args.push_back("--sound-capture");
  args.push_back("sound.wav");
  auto r = PlayDemo(dir, script, end, args, "s00@tour", "0");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(WindowMatches(dir, "fading_in", "tour_window_fading_in_51"));
  const int cursorWidth = kCursorRight - kCursorLeft;
  const int cursorHeight = kCursorBottom - kCursorTop;
  for (const char* shot : {"cursor_250", "cursor_750"}) {
    EXPECT_TRUE(AreaMatches(dir, shot, "story", std::string("wait_") + shot + "ms", kCursorLeft, kCursorTop,
                            cursorWidth, cursorHeight));
  }
  EXPECT_TRUE(AreaMatches(dir, "voice_hovered", "tour", "backlog_voice_hovered", 60, 250, 800, 130));

  const std::vector<int16_t> mix = WavSamples(test::ReadFile(dir / "sound.wav"));
  EXPECT_TRUE(PlaysVoice(dir, mix, "v_pc0002", page5, backlog));
  EXPECT_TRUE(PlaysVoice(dir, mix, "v_ha0011", backlogVoice, toReplay));
  EXPECT_TRUE(PlaysVoice(dir, mix, "v_pc0002", replay, end));
}

}  // namespace
}  // namespace velmora
