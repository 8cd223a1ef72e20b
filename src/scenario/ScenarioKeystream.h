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
// about 256 KB. Small enough that the two threads end close together (the
// one that ends first waits for the other's last segment).
constexpr size_t kScenarioKeySegmentBytes = size_t{420} * CMersenneTwister::kStateSize;
// Places after the start (the first at one segment): 32 MB of code; the
// compiler makes at most 12 MB. Past the last place one thread deciphers the
// rest.
constexpr size_t kScenarioKeyPlaces = 128;

// A generator whose next output gives keystream byte
// `segment` * kScenarioKeySegmentBytes; `segment` is at most
// kScenarioKeyPlaces (larger values give the generator of the last place).
CMersenneTwister ScenarioKeystreamAt(size_t segment);

// Deciphers code in place by two threads while it is being read: segments
// of the keystream are handed out from the front to a worker, which
// follows the read, and from the back to the reading thread once it has
// read everything. The worker may start before the reading thread knows
// where the code goes.
class ScenarioCodeDecipher {
 public:
  // The reading thread: the code, `size` bytes, will be read into `code`.
  void Begin(uint8_t* code, size_t size);
  // The reading thread: the first `bytes` of the code are in.
  void Arrived(size_t bytes);
  // Stops the deciphering for good: the code will not be used (also before
  // Begin).
  void Abandon();

  // The worker: waits for Begin, then deciphers segments from the front
  // until none is left.
  void RunFront();
  // The reading thread, once everything is in: segments from the back.
  void RunBack();

 private:
  static constexpr size_t kAbandoned = SIZE_MAX;
  static constexpr size_t kNotBegun = SIZE_MAX - 1;

  std::optional<size_t> Claim(bool front);
  void Decipher(size_t segment);

  // Set by Begin, before have_ leaves kNotBegun.
  uint8_t* code_ = nullptr;
  size_t size_ = 0;
  size_t segments_ = 0;
  std::mutex mutex_;
  size_t front_ = 0, back_ = 0;
  std::atomic<size_t> have_{kNotBegun};
};

}  // namespace velmora
