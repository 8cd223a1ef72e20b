/*
 * Sends each log line through one lock to an installed sink or to standard error, and drops lines
 * below an atomic threshold before they are formatted. The printf-style entry points format with
 * FormatV and pass the text to Log. ScopedLogCapture installs a sink that appends to shared state,
 * and puts the previous sink back when it is destroyed.
 */
#include "platform/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

namespace velmora::platform {

namespace {

// Function-local statics are built on first use, so logging works however the static constructors
// of other files are ordered.
std::mutex& LogMutex() {
  static std::mutex mutex;
  return mutex;
}
LogSink& Sink() {
  static LogSink sink;
  return sink;
}
std::atomic<LogLevel> g_threshold{LogLevel::kInfo};

// vsnprintf consumes a va_list, so the first try uses a copy and keeps args for the second.
// Example: a 300-character result gives n 300, a 301-byte buffer for the terminator, then a resize
// to 300.
std::string FormatV(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  char small[256];
  const int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  // An encoding error in vsnprintf gives an empty text.
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<size_t>(n));
  return out;
}

// The format is only worked out when the line will be written.
void LogFormatted(LogLevel level, const char* format, va_list args) {
  if (level < g_threshold.load(std::memory_order_relaxed)) return;
  Log(level, FormatV(format, args));
}

}  // namespace

std::string FormatLogLine(LogLevel level, std::string_view text) {
  // kMessage lines carry no program prefix.
  std::string line = level == LogLevel::kMessage ? std::string() : std::string("velmora: ");
  line += text;
  line += '\n';
  return line;
}

void Log(LogLevel level, std::string_view text) {
  // A relaxed load is enough: the threshold orders no other data.
  if (level < g_threshold.load(std::memory_order_relaxed)) return;
  std::lock_guard lock(LogMutex());
  if (Sink()) {
    Sink()(level, text);
    return;
  }
  const std::string line = FormatLogLine(level, text);
  // The whole line goes out in one write under the lock, so lines from different threads do not
  // interleave; the flush makes each line appear at once.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void LogDebug(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogFormatted(LogLevel::kDebug, format, args);
  va_end(args);
}
void LogInfo(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogFormatted(LogLevel::kInfo, format, args);
  va_end(args);
}
void LogWarning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogFormatted(LogLevel::kWarning, format, args);
  va_end(args);
}
void LogError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogFormatted(LogLevel::kError, format, args);
  va_end(args);
}

void LogMessage(std::string_view text) { Log(LogLevel::kMessage, text); }

void SetLogThreshold(LogLevel minimum) { g_threshold.store(minimum); }
LogLevel GetLogThreshold() { return g_threshold.load(); }

// The swap happens under the log's lock, so a line being written finishes with the old sink.
LogSink SetLogSink(LogSink sink) {
  std::lock_guard lock(LogMutex());
  LogSink previous = std::move(Sink());
  Sink() = std::move(sink);
  return previous;
}

struct ScopedLogCapture::State {
  mutable std::mutex mutex;
  std::vector<Line> lines;
};

ScopedLogCapture::ScopedLogCapture() : state_(std::make_shared<State>()) {
  // The lambda holds its own share of the state, so the state lives as long as any copy of the
  // sink does.
  previous_ = SetLogSink([state = state_](LogLevel level, std::string_view text) {
    std::lock_guard lock(state->mutex);
    state->lines.push_back({level, std::string(text)});
  });
}

ScopedLogCapture::~ScopedLogCapture() { SetLogSink(std::move(previous_)); }

// Copied under the state's mutex, because the sink may be appending from another thread.
std::vector<ScopedLogCapture::Line> ScopedLogCapture::Lines() const {
  std::lock_guard lock(state_->mutex);
  return state_->lines;
}

}  // namespace velmora::platform
