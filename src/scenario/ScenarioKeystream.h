// The code keystream of Scenario.dat, from the start or from one of a few
// fixed places further on, so that several threads can make one file's
// keystream at once.
//
// The seed is a constant, so the generator's states at those places are
// constants too: a small program works them out when the game is built
// (src/tools/build/MakeScenarioKeyStates.cpp) and they are compiled in.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

#include "base/MersenneTwister.h"

namespace velmora {

// Keystream bytes between two places: a whole number of generator blocks,
// about 1 MB.
constexpr size_t kScenarioKeySegmentBytes = size_t{1680} * CMersenneTwister::kStateSize;
// Places after the start (the first at one segment): 64 MB of code.
constexpr size_t kScenarioKeyPlaces = 64;

// A generator whose next output gives keystream byte
// `segment` * kScenarioKeySegmentBytes; `segment` is at most
// kScenarioKeyPlaces (larger values give the generator of the last place).
CMersenneTwister ScenarioKeystreamAt(size_t segment);

// Deciphers code in place by two threads while it is being read: segments
// of the keystream are handed out from the front to a worker, which
// follows the read, and from the back to the reading thread once it has
// read everything.
class ScenarioCodeDecipher {
 public:
  ScenarioCodeDecipher(uint8_t* code, size_t size);

  // The reading thread: the first `bytes` of the code are in.
  void Arrived(size_t bytes);
  // Stops the deciphering for good: the code will not be used.
  void Abandon();

  // The worker: segments from the front until none is left.
  void RunFront();
  // The reading thread, once everything is in: segments from the back.
  void RunBack();

 private:
  static constexpr size_t kAbandoned = SIZE_MAX;

  std::optional<size_t> Claim(bool front);
  void Decipher(size_t segment);

  uint8_t* const code_;
  const size_t size_;
  const size_t segments_;
  std::mutex mutex_;
  size_t front_ = 0, back_;
  std::atomic<size_t> have_{0};
};

}  // namespace velmora
