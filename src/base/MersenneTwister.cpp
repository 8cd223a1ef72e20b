#include "base/MersenneTwister.h"

namespace velmora {

namespace {

constexpr int kN = CMersenneTwister::kStateSize;
constexpr int kM = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;

// Branch-free, so that the block loops below vectorise.
inline uint32_t Twist(uint32_t upper, uint32_t lower, uint32_t far) {
  uint32_t y = (upper & kUpperMask) | (lower & kLowerMask);
  return far ^ (y >> 1) ^ ((0u - (y & 1u)) & kMatrixA);
}

inline uint32_t Temper(uint32_t y) {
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

// Wider vector units, where the processor has them, make whole blocks
// several times faster (the Scenario.dat keystream draws millions).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx512f", "avx2", "default")))
#endif
void CMersenneTwister::GenerateBlock() {
  uint32_t* s = state_.data();
  int k = 0;
  for (; k < kN - kM; ++k) s[k] = Twist(s[k], s[k + 1], s[k + kM]);
  for (; k < kN - 1; ++k) s[k] = Twist(s[k], s[k + 1], s[k + kM - kN]);
  s[kN - 1] = Twist(s[kN - 1], s[0], s[kM - 1]);
  uint32_t* out = output_.data();
  for (int i = 0; i < kN; ++i) out[i] = Temper(s[i]);
  index_ = 0;
}

}  // namespace velmora
