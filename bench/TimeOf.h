// Wall time of a piece of code, for benchmarks that compare two of them in
// one process and report the ratio.
#pragma once

#include <chrono>

namespace velmora::bench {

// Mean seconds per call of `body` over about `seconds` (after one call to
// warm up).
template <typename F>
double TimeOf(F&& body, double seconds = 0.3) {
  using Clock = std::chrono::steady_clock;
  body();
  int n = 0;
  const auto start = Clock::now();
  double elapsed = 0;
  do {
    body();
    ++n;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < seconds);
  return elapsed / n;
}

}  // namespace velmora::bench
