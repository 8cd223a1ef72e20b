// Text views of a compiled image for authors and tests: a dump of its
// sections and a trace of the story-screen messages that running it sends.
// Used by velmora-tool scc dump / scc trace. Frame thread rules apply:
// TraceScenario registers its own story-screen manager for the duration of
// the run and restores the previous one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class CScenarioCompile;

// Escapes text as table dumps do: "\\" for a backslash, "\t", "\n", "\r";
// other bytes as they are.
std::string EscapeTraceText(const std::string& text);

// One story-screen message as a trace line, without the line feed:
// "NAME\tnumber\tdata" (an unnamed code as 0x..., no data as \N, the
// character word and choice records by their fields). velmora-tool scc
// trace and the game's --adv-trace both write this form.
std::string FormatTraceLine(int32_t code, int32_t number, const void* data);

// Variable names, labels (offset, message starts) and every record
// (offset, type or keyword, length, data), one per line.
std::string DumpScenario(const CScenarioCompile& image);

struct TraceOptions {
  std::vector<int> choices;  // taken in turn whenever choices are offered; 0 when used up
  int64_t limit = 1000000;   // records executed at most
  std::string from;          // a label ("file@label") to start at instead of position 0, as --warp does
};

struct TraceResult {
  std::string output;
  std::string error;  // set when the trace could not go on (a choice out of range)
};

// Runs a main context over `image` from position 0 (or options.from) against a recording
// story-screen manager: one line per message ("NAME\tnumber\tdata"), then
// END, the variables and the read counts. Every stop is answered as a click
// or an elapsed timer would; offered choices are taken from options.choices.
// Ends at the first END record, when the position passes the code, or
// after options.limit records. Touches no progress file.
TraceResult TraceScenario(std::unique_ptr<CScenarioCompile> image, const TraceOptions& options);

}  // namespace velmora
