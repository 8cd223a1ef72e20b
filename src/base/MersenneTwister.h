// CMersenneTwister: MT19937 with the seeding routine of the 1998 reference
// implementation. One global instance (on the system object) serves every
// random choice of the game; private instances make keystreams.
//
// Each block of 624 tempered outputs is computed at once, so a draw is one
// array read. Not thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace velmora {

class CMersenneTwister {
 public:
  static constexpr int kStateSize = 624;

  explicit CMersenneTwister(uint32_t seed = 0) { Seed(seed); }

  // Fills the state from the linear congruential sequence
  // seed = 69069 * seed + 1 (high halves of two values per word), then
  // generates the first block.
  void Seed(uint32_t seed);
  uint32_t Next() {
    if (index_ >= kStateSize) GenerateBlock();
    return output_[index_++];
  }
  // Draws every output left in the current block at once (a fresh block
  // when none is left): the values Next() would return, in the same order.
  // Valid until the next draw. For keystreams over large buffers.
  std::span<const uint32_t> TakeBlock() {
    if (index_ >= kStateSize) GenerateBlock();
    std::span<const uint32_t> block(output_.data() + index_, static_cast<size_t>(kStateSize - index_));
    index_ = kStateSize;
    return block;
  }

 private:
  void GenerateBlock();

  int index_ = 0;
  std::array<uint32_t, kStateSize> state_{};
  std::array<uint32_t, kStateSize> output_{};
};

}  // namespace velmora
