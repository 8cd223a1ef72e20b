// CMersenneTwister: MT19937 with the seeding routine of the 1998 reference
// implementation. One global instance (on the system object) serves every
// random choice of the game; private instances make keystreams.
//
// Each block of 624 tempered outputs is computed at once, so a draw is one
// array read. Not thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace velmora {

// The ways whole blocks can be made, widest first. The widest the processor
// runs is used; tests select each in turn to compare them.
enum class MtKernel { Avx512, Avx2, Portable };
// False, with nothing changed, when the processor cannot run `kernel`.
bool SelectMtKernel(MtKernel kernel);

class CMersenneTwister {
 public:
  static constexpr int kStateSize = 624;

  explicit CMersenneTwister(uint32_t seed = 0) { Seed(seed); }

  // A generator that goes on from a saved place: its next output is the
  // first of the block after the one `words` (as StateWords gave them)
  // were tempered into.
  static CMersenneTwister FromState(std::span<const uint32_t, kStateSize> words);
  // The state words behind the current block: once the block is used up,
  // FromState with them goes on exactly where this generator goes on.
  std::array<uint32_t, kStateSize> StateWords() const;
  // True when every output of the current block has been drawn.
  bool AtBlockEnd() const { return index_ >= kStateSize; }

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
  // out[i] = in[i] ^ (low byte of the next output) for i < size: the bytes
  // `size` calls of Next() would give, for keystreams over large buffers.
  // Whole blocks are updated, tempered and applied in one pass with the
  // widest vector unit the processor has. `out` may equal `in` or lie below
  // it (the bytes move down as they are deciphered).
  void XorLowBytes(const uint8_t* in, uint8_t* out, size_t size);

 private:
  void GenerateBlock();

  // Words behind the state that the update fills with a copy of its first
  // new words (see MersenneTwister.cpp).
  static constexpr int kStateCopy = 16;

  int index_ = 0;
  std::array<uint32_t, kStateSize + kStateCopy> state_{};
  std::array<uint32_t, kStateSize> output_{};
};

}  // namespace velmora
