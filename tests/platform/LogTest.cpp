/*
 * Checks logging. FormatLogLine prefixes every level but kMessage with "velmora: " and ends each
 * line with a newline. The Log functions format printf-style and pass the level and text to the
 * ScopedLogCapture in scope. Captures nest, with the innermost one receiving lines until it ends.
 * A process-wide threshold drops lower levels before any capture sees them.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/Log.h"

namespace velmora::platform {
namespace {

TEST(Log, LinesOnStandardError) {
  const struct {
    LogLevel level;
    std::string text;
    std::string line;
  } cases[] = {
      {LogLevel::kError, "no render device could be created", "velmora: no render device could be created\n"},
      {LogLevel::kWarning, "[Caption] text", "velmora: [Caption] text\n"},
      {LogLevel::kInfo, "", "velmora: \n"},
      {LogLevel::kMessage, "Title: the dialog's text", "Title: the dialog's text\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatLogLine(c.level, c.text), c.line);
}

TEST(Log, CaptureSeesLevelsAndFormattedText) {
  ScopedLogCapture capture;
  LogError("%s is damaged (%s)", "Scenario.dat", "short");
  LogWarning("attempt %d", 3);
  LogInfo("%u Hz", 44100u);
  // The captured text must keep the trailing percent sign exactly as written.
  LogMessage("as it is: 100%");
  // Debug is below the default threshold, so only five of the six calls are captured.
  LogDebug("dropped at the default threshold");
  // A text longer than any fixed buffer arrives whole.
  const std::string longText(1000, 'x');
  // The 1000-character argument plus "!" must arrive whole, so the formatting may not cut it to a
  // fixed length.
  LogInfo("%s!", longText.c_str());
  const std::vector<ScopedLogCapture::Line> lines = capture.Lines();
  ASSERT_EQ(lines.size(), 5u);
  const struct {
    LogLevel level;
    std::string text;
  } expected[] = {{LogLevel::kError, "Scenario.dat is damaged (short)"},
                  {LogLevel::kWarning, "attempt 3"},
                  {LogLevel::kInfo, "44100 Hz"},
                  {LogLevel::kMessage, "as it is: 100%"},
                  {LogLevel::kInfo, longText + "!"}};
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].level, expected[i].level) << i;
    EXPECT_EQ(lines[i].text, expected[i].text) << i;
  }
}

TEST(Log, ThresholdDropsLowerLevels) {
  // The threshold is shared by the whole process, so it is saved here and restored before the
  // checks.
  const LogLevel saved = GetLogThreshold();
  ScopedLogCapture capture;
  SetLogThreshold(LogLevel::kDebug);
  LogDebug("seen");
  SetLogThreshold(LogLevel::kError);
  LogWarning("not seen");
  LogError("seen too");
  SetLogThreshold(saved);
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "seen");
  EXPECT_EQ(lines[1].text, "seen too");
}

TEST(Log, CapturesNestAndRestore) {
  ScopedLogCapture outer;
  {
    // While inner exists it receives the lines, and outer gets back only what is logged after
    // inner ends.
    ScopedLogCapture inner;
    LogInfo("inner");
    EXPECT_EQ(inner.Lines().size(), 1u);
  }
  LogInfo("outer");
  const auto lines = outer.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "outer");
}

TEST(Log, LinesFromManyThreadsAreWhole) {
  ScopedLogCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 100; ++i) LogInfo("thread %d line %d", t, i);
    });
  }
  for (auto& thread : threads) thread.join();
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 400u);
  // Each of the 400 captured texts must begin with "thread ", which fails if lines from different
  // threads run into each other.
  for (const auto& line : lines) EXPECT_EQ(line.text.rfind("thread ", 0), 0u) << line.text;
}

}  // namespace
}  // namespace velmora::platform
