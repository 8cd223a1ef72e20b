// Loading a 20 MB Scenario.dat against the floor of reading the same bytes
// and XORing them with a keystream computed beforehand. The target: the
// loader takes at most 1.3 x the floor.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/MersenneTwister.h"
#include "platform/Files.h"
#include "scenario/ScenarioCompile.h"
#include "scenario/ScenarioImageFile.h"

namespace {

using velmora::CScenarioCompile;

void PutRecord(velmora::ScenarioCode& code, int32_t type, const std::string& data) {
  for (int32_t v : {type, static_cast<int32_t>(data.size())})
    for (int i = 0; i < 4; ++i) code.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  code.insert(code.end(), data.begin(), data.end());
}

// A file of about 20 MB: labels every 40 records, text runs and commands,
// a message ending every fourth text run.
const std::string& ScenarioFile() {
  static std::string path = [] {
    CScenarioCompile image;
    velmora::ScenarioCode& code = image.code;
    velmora::ScenarioLabel* label = nullptr;
    int n = 0;
    while (code.size() < 20u << 20) {
      if (n % 40 == 0) {
        std::string name = "bench@l" + std::to_string(n);
        int32_t offset = static_cast<int32_t>(code.size());
        PutRecord(code, 90, name);
        label = image.AddLabel(name, offset);
        image.AddMessageStart(*label, static_cast<int32_t>(code.size()));
      }
      PutRecord(code, 50, "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8 text of the story line " + std::to_string(n));
      PutRecord(code, n % 3 ? 3 : 163, "\n");
      if (n % 4 == 3) {
        PutRecord(code, 69, "");
        image.AddMessageStart(*label, static_cast<int32_t>(code.size()));
      }
      ++n;
    }
    image.codeLength = static_cast<int32_t>(code.size());
    std::string file =
        std::filesystem::temp_directory_path() / ("velmora_bench_scenario_" + std::to_string(getpid()) + ".dat");
    velmora::WriteScenarioImage(image, file);
    return file;
  }();
  // Registered once the path is made, so that it runs before the path is
  // destroyed (a handler registered while it was made ran after, and left
  // every run's file behind).
  static const bool removeAtExit = std::atexit([] { std::remove(path.c_str()); }) == 0;
  (void)removeAtExit;
  return path;
}

void BM_LoadScenarioImage(benchmark::State& state) {
  const std::string& file = ScenarioFile();
  for (auto _ : state) {
    auto image = std::make_unique<CScenarioCompile>();
    if (!velmora::LoadScenarioImageFile(*image, file)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(image->code.data());
    // Loading is measured, not freeing (the floor frees outside too).
    state.PauseTiming();
    image.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(file)));
}
BENCHMARK(BM_LoadScenarioImage)->Unit(benchmark::kMillisecond);

void BM_ReadAndXorFloor(benchmark::State& state) {
  const std::string& file = ScenarioFile();
  size_t size = std::filesystem::file_size(file);
  std::vector<uint8_t> keystream(size);
  velmora::CMersenneTwister mt(velmora::kScenarioKeySeed);
  for (uint8_t& k : keystream) k = static_cast<uint8_t>(mt.Next());
  for (auto _ : state) {
    auto bytes = velmora::platform::ReadWholeFile(file);
    // Plain pointers and a hoisted length: through a byte pointer the store
    // could change the vector's size, which would keep this loop scalar.
    uint8_t* p = bytes->data();
    const uint8_t* key = keystream.data();
    size_t n = bytes->size();
    for (size_t i = 0; i < n; ++i) p[i] ^= key[i];
    benchmark::DoNotOptimize(p);
    state.PauseTiming();
    bytes.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_ReadAndXorFloor)->Unit(benchmark::kMillisecond);

// The plain sections alone: the same 7,300 labels with no code, parsed from
// memory (the part of loading that the keystream cannot hide).
void BM_ParseLabelTable(benchmark::State& state) {
  auto file = velmora::platform::ReadWholeFile(ScenarioFile());
  CScenarioCompile full;
  velmora::ParseScenarioImage(full, file->data(), file->size());
  full.code.clear();
  full.codeLength = 0;
  std::vector<uint8_t> bytes = velmora::SerializeScenarioImage(full);
  for (auto _ : state) {
    auto image = std::make_unique<CScenarioCompile>();
    if (!velmora::ParseScenarioImage(*image, bytes.data(), bytes.size())) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(image.get());
    state.PauseTiming();
    image.reset();
    state.ResumeTiming();
  }
  state.counters["labels"] = static_cast<double>(full.labels.Count());
}
BENCHMARK(BM_ParseLabelTable)->Unit(benchmark::kMicrosecond);

}  // namespace
