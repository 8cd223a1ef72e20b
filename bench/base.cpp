// Building blocks every subsystem leans on: the random generator and the
// name map.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/MersenneTwister.h"
#include "base/NameMap.h"

namespace {

// Seed 1 fixes the sequence, so each run times the same draws; DoNotOptimize keeps every Next
// result from being dropped as unused.
void BM_MersenneTwisterNext(benchmark::State& state) {
  velmora::CMersenneTwister mt(1);
  for (auto _ : state) benchmark::DoNotOptimize(mt.Next());
}
BENCHMARK(BM_MersenneTwisterNext);

void BM_NameMapFind(benchmark::State& state) {
  velmora::CNameMap<int> map(1024);
  std::vector<std::string> keys;
  // Sized once before any Insert so the pointers handed to the map stay valid; growing this vector
  // afterwards could move the ints they point at.
  std::vector<int> values(static_cast<size_t>(state.range(0)));
  for (int i = 0; i < state.range(0); ++i) {
    keys.push_back("LABEL_" + std::to_string(i));
    map.Insert(keys.back(), &values[static_cast<size_t>(i)]);
  }
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.Find(keys[i]));
    if (++i == keys.size()) i = 0;
  }
}
BENCHMARK(BM_NameMapFind)->Arg(100)->Arg(5000);

}  // namespace
