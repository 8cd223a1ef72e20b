// velmora-tool scc: compiled scenarios.
//   scc compile SOURCE -o OUT.dat [--export-scenes DIR] [--utf8]
//   scc dump SCENARIO.dat
//   scc trace SCENARIO.dat [--choose LIST] [--from LABEL] [--limit N] [--seed N]
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/Files.h"
#include "platform/TextEncoding.h"
#include "scenario/ScenarioCompile.h"
#include "scenario/ScenarioImageFile.h"
#include "scenario/ScenarioTrace.h"
#include "tools/ToolCommand.h"

namespace velmora::tools {

namespace {

constexpr const char* kUsage =
    "dump SCENARIO.dat | trace SCENARIO.dat [--choose LIST] [--from LABEL] [--limit N] [--seed N]";

// Accepts only a whole base-10 number within [min, max]: empty text, trailing characters as in
// "12x", and values out of range fail, and errno catches values too large for long long.
bool ParseInteger(const char* text, int64_t min, int64_t max, int64_t& value) {
  if (!text || !*text) return false;
  errno = 0;
  char* end = nullptr;
  // strtoll skips leading spaces and accepts a sign, so " 7" and "+7" both parse as 7.
  long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < min || v > max) return false;
  value = v;
  return true;
}

bool ParseChoices(const std::string& list, std::vector<int>& choices) {
  size_t start = 0;
  // The loop runs while start is at most the size, so an empty list or a trailing comma yields an
  // empty piece that ParseInteger rejects. "1,0,3" gives 1, 0, 3. Numbers pushed before a bad
  // piece stay in choices.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    int64_t v;
    if (!ParseInteger(list.substr(start, comma - start).c_str(), 0, 127, v)) return false;
    choices.push_back(static_cast<int>(v));
    // After the last piece, comma equals the size, so start becomes size + 1 and the loop ends.
    start = comma + 1;
  }
  return true;
}

std::unique_ptr<CScenarioCompile> LoadImage(const char* path) {
  auto image = std::make_unique<CScenarioCompile>();
  // Existence is checked first so a missing file gets its own message; in both failure cases
  // callers just return 1 without printing more.
  if (!platform::FileExists(path)) {
    ToolError(1, std::string("cannot read ") + path);
    return nullptr;
  }
  // A damaged file is reported by the loader itself.
  if (!LoadScenarioImageFile(*image, path)) return nullptr;
  return image;
}

int RunDump(int argc, char** argv) {
  // RunScc hands over argv shifted by one, so argv[0] is "dump" and exactly one path must follow.
  if (argc != 2) return ToolError(2, std::string("usage: scc ") + kUsage);
  auto image = LoadImage(argv[1]);
  if (!image) return 1;
  std::string out = DumpScenario(*image);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

int RunTrace(int argc, char** argv) {
  const char* path = nullptr;
  TraceOptions options;
  // The first argument not starting with "--" is the path. A second such argument, or an option
  // missing its value, gives the usage message with status 2.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    int64_t value;
    if (arg == "--choose" && i + 1 < argc) {
      if (!ParseChoices(argv[++i], options.choices))
        return ToolError(2, "--choose wants numbers 0..127 joined by commas");
    } else if (arg == "--from" && i + 1 < argc) {
      options.from = argv[++i];
    } else if (arg == "--limit" && i + 1 < argc) {
      // Any count from 0 up to INT64_MAX is accepted.
      if (!ParseInteger(argv[++i], 0, INT64_MAX, value)) return ToolError(2, "--limit wants a count of records");
      options.limit = value;
    } else if (arg == "--seed" && i + 1 < argc) {
      // The interpreter draws no random numbers of its own; the seed is
      // accepted so traces stay comparable once a command does.
      if (!ParseInteger(argv[++i], 0, UINT32_MAX, value)) return ToolError(2, "--seed wants a number 0..4294967295");
    } else if (!path && arg.rfind("--", 0) != 0) {
      path = argv[i];
    } else {
      return ToolError(2, std::string("usage: scc ") + kUsage);
    }
  }
  if (!path) return ToolError(2, std::string("usage: scc ") + kUsage);
  auto image = LoadImage(path);
  if (!image) return 1;
  // The loaded image is moved into the trace, which takes it over.
  TraceResult result = TraceScenario(std::move(image), options);
  // Output is printed even when the trace ends in an error, so the records sent before the error
  // can still be read.
  std::fwrite(result.output.data(), 1, result.output.size(), stdout);
  if (!result.error.empty()) return ToolError(1, result.error);
  return 0;
}

int RunCompile(int argc, char** argv) {
  const char* source = nullptr;
  const char* out = nullptr;
  std::string sceneFolder;
  bool utf8 = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-o" && i + 1 < argc) {
      out = argv[++i];
    } else if (arg == "--export-scenes" && i + 1 < argc) {
      sceneFolder = argv[++i];
    } else if (arg == "--utf8") {
      utf8 = true;
    } else if (!source && arg.rfind("--", 0) != 0) {
      source = argv[i];
    } else {
      return ToolError(2, std::string("usage: scc ") + kUsage);
    }
  }
  // Both a source and -o OUT are required; everything else is optional.
  if (!source || !out) return ToolError(2, std::string("usage: scc ") + kUsage);
  // The scene folder is created before compiling, so a folder that cannot be made stops the
  // command with status 1 before any work.
  if (!sceneFolder.empty() && !platform::MakeDirectories(sceneFolder))
    return ToolError(1, "cannot create the scene folder " + sceneFolder);
  // Paths given on the command line are this system's; the compiler keeps
  // the game's Shift-JIS names.
  std::string gamePath = source;
  // The source path must be valid UTF-8 and convertible to Shift-JIS; the conversion is repeated
  // on the next line to take its value.
  if (!platform::IsValidUtf8(gamePath) || !platform::Utf8ToSjis(gamePath)) return ToolError(2, "bad source path");
  gamePath = *platform::Utf8ToSjis(gamePath);
  CScenarioCompile image;
  image.SetUtf8Sources(utf8);
  image.SetSceneExportFolder(sceneFolder);
  // Compile returning false means the source could not be read; faults in the source are collected
  // in Errors instead.
  if (!image.Compile(gamePath)) return ToolError(1, std::string("cannot read ") + source);
  // Errors are kept in Shift-JIS and converted to UTF-8 only for the terminal.
  for (const std::string& line : image.Errors()) std::fprintf(stderr, "%s\n", platform::SjisToUtf8(line).c_str());
  // The image is written even when there were errors; the command then exits 1 with a count, for
  // example "2 error(s) in story.txt".
  if (!WriteScenarioImage(image, out)) return ToolError(1, std::string("cannot write ") + out);
  if (image.ErrorCount() != 0) {
    return ToolError(1, std::to_string(image.ErrorCount()) + " error(s) in " + source);
  }
  return 0;
}

int RunScc(int argc, char** argv) {
  if (argc < 2) return ToolError(2, std::string("usage: scc ") + kUsage);
  std::string sub = argv[1];
  // Each handler gets argv shifted by one, so its argv[0] is the subcommand name and its own
  // arguments start at argv[1].
  if (sub == "compile") return RunCompile(argc - 1, argv + 1);
  if (sub == "dump") return RunDump(argc - 1, argv + 1);
  if (sub == "trace") return RunTrace(argc - 1, argv + 1);
  return ToolError(2, "unknown scc command '" + sub + "' (" + kUsage + ")");
}

ToolRegistration reg{"scc", kUsage,
                     "scenarios: compile sources into a Scenario.dat, list one, trace what running it sends", &RunScc};

}  // namespace

}  // namespace velmora::tools
