// Compiling a 5 MB scenario made from the test story repeated under fresh
// labels, next to the first pass alone (tokenizing, macros, analysed text).
// Compare the two MB/s figures for the ratio.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/TextEncoding.h"
#include "scenario/ScenarioCompile.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

struct Sources {
  std::string folder;
  std::string main;
  size_t bytes = 0;
};

const Sources& BenchSources() {
  static Sources sources = [] {
    Sources s;
    std::string story = std::string(VELMORA_SOURCE_DIR) + "/tests/scenario/story/";
    s.folder = std::filesystem::temp_directory_path() / ("velmora_bench_scc_" + std::to_string(getpid()));
    std::filesystem::create_directories(s.folder);
    std::string base = ReadText(story + "main.txt");
    // One file: the chain to the second file becomes a jump to the end.
    ReplaceAll(base, "&gototext second;", "&goto finale;");
    // Assignments compile to 36 bytes per expression item, about ten times
    // their source; 5 MB of them would overflow the 12 MiB code buffer, so
    // only the first copy keeps them.
    std::string withoutAssignments;
    std::istringstream lines(base);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("&parameter", 0) != 0) withoutAssignments += line + "\n";
    }
    std::string text;
    for (int copy = 0; text.size() < (5u << 20); ++copy) {
      std::string part = copy == 0 ? base : withoutAssignments;
      for (const char* label : {"right", "left", "common", "finale"})
        ReplaceAll(part, label, std::string(label) + "_" + std::to_string(copy));
      text += part + "\n";
    }
    s.bytes = text.size();
    std::ofstream(s.folder + "/main.txt", std::ios::binary) << *velmora::platform::Utf8ToSjis(text);
    std::ofstream(s.folder + "/macro.txt", std::ios::binary)
        << *velmora::platform::Utf8ToSjis(ReadText(story + "macro.txt"));
    s.main = s.folder + "/main.txt";
    std::atexit([] { std::filesystem::remove_all(BenchSources().folder); });
    return s;
  }();
  return sources;
}

void BM_CompileScenario(benchmark::State& state) {
  const Sources& s = BenchSources();
  for (auto _ : state) {
    velmora::CScenarioCompile image;
    image.SetErrorLogPath("");
    if (!image.Compile(s.main) || image.ErrorCount() != 0) state.SkipWithError("compile failed");
    benchmark::DoNotOptimize(image.codeLength);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.bytes));
}
BENCHMARK(BM_CompileScenario)->Unit(benchmark::kMillisecond);

void BM_FirstPassOnly(benchmark::State& state) {
  const Sources& s = BenchSources();
  for (auto _ : state) {
    velmora::CScenarioCompile image;
    image.SetErrorLogPath("");
    std::string analysed = image.AnalyseOnly(s.main);
    benchmark::DoNotOptimize(analysed.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.bytes));
}
BENCHMARK(BM_FirstPassOnly)->Unit(benchmark::kMillisecond);

}  // namespace
