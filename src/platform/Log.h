// Diagnostics for the user: what went wrong and what the program does
// instead ("no sound output; running silent"). One sink for the whole
// process; by default each line goes to standard error.
//
// LogError, LogWarning and LogInfo take a printf format and write
// "velmora: <text>"; LogMessage writes the text of a dialog that could not be
// shown, as it is. LogDebug lines are dropped unless the threshold is lowered
// to LogLevel::kDebug. A command's own output (velmora-tool's results and its
// usage and error lines) is not a diagnostic and does not come through here.
//
// Any thread may log; lines are whole, never interleaved. Tests capture the
// lines with ScopedLogCapture.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

enum class LogLevel { kDebug, kInfo, kWarning, kError, kMessage };

// The line a level and a text become on standard error (newline included).
std::string FormatLogLine(LogLevel level, std::string_view text);

// Writes one line at `level` to the sink (or standard error when none is set)
// unless the level is below the threshold.
void Log(LogLevel level, std::string_view text);
void LogDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogMessage(std::string_view text);

// Lines below this level are dropped; kInfo until changed.
void SetLogThreshold(LogLevel minimum);
LogLevel GetLogThreshold();

// Receives each line's level and text (without the program prefix or the
// newline). Called under the log's lock: a sink must not log itself.
using LogSink = std::function<void(LogLevel level, std::string_view text)>;
// Installs a sink (null: standard error again) and returns the previous one.
LogSink SetLogSink(LogSink sink);

// Collects the lines logged during its life instead of writing them, then
// puts the previous sink back. For tests.
class ScopedLogCapture {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };
  ScopedLogCapture();
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
  // A copy of the lines so far.
  std::vector<Line> Lines() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  LogSink previous_;
};

}  // namespace velmora::platform
