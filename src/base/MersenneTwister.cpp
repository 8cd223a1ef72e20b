#include "base/MersenneTwister.h"

namespace velmora {

namespace {

constexpr int kN = CMersenneTwister::kStateSize;
constexpr int kM = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;

uint32_t Twist(uint32_t upper, uint32_t lower, uint32_t far) {
  uint32_t y = (upper & kUpperMask) | (lower & kLowerMask);
  return far ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
}

uint32_t Temper(uint32_t y) {
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

}  // namespace

void CMersenneTwister::Seed(uint32_t seed) {
  for (int i = 0; i < kN; ++i) {
    state_[i] = seed & 0xFFFF0000u;
    seed = 69069u * seed + 1u;
    state_[i] |= (seed & 0xFFFF0000u) >> 16;
    seed = 69069u * seed + 1u;
  }
  GenerateBlock();
}

void CMersenneTwister::GenerateBlock() {
  int k = 0;
  for (; k < kN - kM; ++k) state_[k] = Twist(state_[k], state_[k + 1], state_[k + kM]);
  for (; k < kN - 1; ++k) state_[k] = Twist(state_[k], state_[k + 1], state_[k + kM - kN]);
  state_[kN - 1] = Twist(state_[kN - 1], state_[0], state_[kM - 1]);
  for (int i = 0; i < kN; ++i) output_[i] = Temper(state_[i]);
  index_ = 0;
}

}  // namespace velmora
