#include "base/MersenneTwister.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace velmora {

namespace {

constexpr int kN = CMersenneTwister::kStateSize;
constexpr int kM = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;

// The block kernels are written once for W words at a time, on GCC
// vectors whose operators act lane by lane: 4 lanes for any processor (the
// compiler uses what vector unit it may assume), 8 and 16 where AVX2 and
// AVX-512 are there.
// The vector helpers are always inlined into kernels built for their width,
// so how such a vector would be returned between functions does not matter
// (and they take their vectors by reference, for the same reason).
#pragma GCC diagnostic ignored "-Wpsabi"

template <int W>
struct Lanes;
template <>
struct Lanes<4> {
  typedef uint32_t Words __attribute__((vector_size(16)));
  typedef uint8_t Bytes __attribute__((vector_size(4)));
  [[gnu::always_inline]] static Bytes LowBytes(const Words& v) { return __builtin_convertvector(v & 0xFFu, Bytes); }
};
template <>
struct Lanes<8> {
  typedef uint32_t Words __attribute__((vector_size(32)));
  typedef uint8_t Bytes __attribute__((vector_size(8)));
  typedef uint8_t WordBytes __attribute__((vector_size(32)));
  // A byte shuffle: AVX2 has no narrowing move, and a conversion would be
  // done a lane at a time.
  [[gnu::always_inline]] static Bytes LowBytes(const Words& v) {
    WordBytes b = reinterpret_cast<WordBytes>(v);
    return __builtin_shufflevector(b, b, 0, 4, 8, 12, 16, 20, 24, 28);
  }
};
template <>
struct Lanes<16> {
  typedef uint32_t Words __attribute__((vector_size(64)));
  typedef uint8_t Bytes __attribute__((vector_size(16)));
  // AVX-512 narrows in one instruction.
  [[gnu::always_inline]] static Bytes LowBytes(const Words& v) { return __builtin_convertvector(v, Bytes); }
};

template <class T>
[[gnu::always_inline]] inline T Load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
[[gnu::always_inline]] inline void Store(void* p, const T& v) {
  std::memcpy(p, &v, sizeof v);
}

template <class T>
[[gnu::always_inline]] inline T Twist(const T& upper, const T& lower, const T& far) {
  T y = (upper & kUpperMask) | (lower & kLowerMask);
  return far ^ (y >> 1) ^ ((0u - (y & 1u)) & kMatrixA);
}

template <class T>
[[gnu::always_inline]] inline T Temper(const T& word) {
  T y = word;
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

// Word k of the new state mixes words k and k+1 with word k+397, which for
// k >= 227 has wrapped around to word k-227 and is already new. The copy
// of the first 16 new words behind the state lets words 227..239 read
// "k+397" too, and word 623 read its "k+1", so every part is a whole number
// of W-word steps: [0,16) before the copy, [16,240) reading ahead, [240,624)
// reading behind (at least 227 words back, never inside the same step).
constexpr int kCopied = 16;
constexpr int kReadAheadEnd = 240;
static_assert(kReadAheadEnd - 1 + kM < kN + kCopied);  // reads stay inside the copy
static_assert(kN % 16 == 0 && kReadAheadEnd % 16 == 0);

template <int W>
[[gnu::always_inline]] inline void UpdateState(uint32_t* s) {
  using V = typename Lanes<W>::Words;
  int k = 0;
  for (; k < kCopied; k += W) Store<V>(s + k, Twist(Load<V>(s + k), Load<V>(s + k + 1), Load<V>(s + k + kM)));
  std::memcpy(s + kN, s, kCopied * sizeof *s);
  for (; k < kReadAheadEnd; k += W) Store<V>(s + k, Twist(Load<V>(s + k), Load<V>(s + k + 1), Load<V>(s + k + kM)));
  for (; k < kN; k += W) Store<V>(s + k, Twist(Load<V>(s + k), Load<V>(s + k + 1), Load<V>(s + k + kM - kN)));
}

template <int W>
[[gnu::always_inline]] inline void GenerateWords(uint32_t* s, uint32_t* out) {
  using V = typename Lanes<W>::Words;
  UpdateState<W>(s);
  for (int i = 0; i < kN; i += W) Store<V>(out + i, Temper(Load<V>(s + i)));
}

// The low byte of each tempered word goes straight into the buffer; the
// tempered words themselves are never stored. (Tempering cut down to what
// reaches the low byte, y ^ y >> 18 ^ (y >> 3 & 0xF1) after the first two
// steps, takes as many operations as the whole, so the whole is kept.)
template <int W>
[[gnu::always_inline]] inline void XorLowBytes(uint32_t* s, const uint8_t* in, uint8_t* out) {
  using V = typename Lanes<W>::Words;
  using B = typename Lanes<W>::Bytes;
  UpdateState<W>(s);
  for (int i = 0; i < kN; i += W) Store<B>(out + i, Load<B>(in + i) ^ Lanes<W>::LowBytes(Temper(Load<V>(s + i))));
}

struct BlockKernels {
  void (*generateWords)(uint32_t* s, uint32_t* out);
  void (*xorLowBytes)(uint32_t* s, const uint8_t* in, uint8_t* out);
};

void GenerateWordsPortable(uint32_t* s, uint32_t* out) { GenerateWords<4>(s, out); }
void XorLowBytesPortable(uint32_t* s, const uint8_t* in, uint8_t* out) { XorLowBytes<4>(s, in, out); }

#if defined(__x86_64__) && defined(__GNUC__)
#define VELMORA_MT_X86 1
// The same kernels on 8 and 16 lanes, chosen at run time by the processor.
__attribute__((target("avx2"))) void GenerateWordsAvx2(uint32_t* s, uint32_t* out) { GenerateWords<8>(s, out); }
__attribute__((target("avx2"))) void XorLowBytesAvx2(uint32_t* s, const uint8_t* in, uint8_t* out) {
  XorLowBytes<8>(s, in, out);
}
__attribute__((target("avx512f"))) void GenerateWordsAvx512(uint32_t* s, uint32_t* out) { GenerateWords<16>(s, out); }
__attribute__((target("avx512f"))) void XorLowBytesAvx512(uint32_t* s, const uint8_t* in, uint8_t* out) {
  XorLowBytes<16>(s, in, out);
}
#endif

constexpr BlockKernels kPortable{GenerateWordsPortable, XorLowBytesPortable};
#ifdef VELMORA_MT_X86
constexpr BlockKernels kAvx2{GenerateWordsAvx2, XorLowBytesAvx2};
constexpr BlockKernels kAvx512{GenerateWordsAvx512, XorLowBytesAvx512};
#endif

// The kernels of `kind`, or null when the processor cannot run them.
const BlockKernels* KernelsOf(MtKernel kind) {
  switch (kind) {
#ifdef VELMORA_MT_X86
    case MtKernel::Avx512:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx512f") ? &kAvx512 : nullptr;
    case MtKernel::Avx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2") ? &kAvx2 : nullptr;
#endif
    case MtKernel::Portable:
      return &kPortable;
    default:
      return nullptr;
  }
}

std::atomic<const BlockKernels*> gKernels{nullptr};

const BlockKernels& Kernels() {
  const BlockKernels* kernels = gKernels.load(std::memory_order_relaxed);
  if (!kernels) {
    for (MtKernel kind : {MtKernel::Avx512, MtKernel::Avx2, MtKernel::Portable}) {
      if ((kernels = KernelsOf(kind))) break;
    }
    gKernels.store(kernels, std::memory_order_relaxed);
  }
  return *kernels;
}

}  // namespace

bool SelectMtKernel(MtKernel kernel) {
  const BlockKernels* kernels = KernelsOf(kernel);
  if (kernels) gKernels.store(kernels, std::memory_order_relaxed);
  return kernels != nullptr;
}

void CMersenneTwister::Seed(uint32_t seed) {
  for (int i = 0; i < kN; ++i) {
    state_[i] = seed & 0xFFFF0000u;
    seed = 69069u * seed + 1u;
    state_[i] |= (seed & 0xFFFF0000u) >> 16;
    seed = 69069u * seed + 1u;
  }
  GenerateBlock();
}

CMersenneTwister CMersenneTwister::FromState(std::span<const uint32_t, kStateSize> words) {
  CMersenneTwister g;
  std::copy(words.begin(), words.end(), g.state_.begin());
  g.index_ = kStateSize;
  return g;
}

std::array<uint32_t, CMersenneTwister::kStateSize> CMersenneTwister::StateWords() const {
  std::array<uint32_t, kStateSize> words;
  std::copy(state_.begin(), state_.begin() + kStateSize, words.begin());
  return words;
}

void CMersenneTwister::GenerateBlock() {
  static_assert(kStateCopy == kCopied);
  Kernels().generateWords(state_.data(), output_.data());
  index_ = 0;
}

void CMersenneTwister::XorLowBytes(const uint8_t* in, uint8_t* out, size_t size) {
  // What is left of the current block, then whole blocks, then the start of
  // one more block through the output array, where Next() goes on from.
  size_t done = std::min(size, static_cast<size_t>(kN - index_));
  for (size_t i = 0; i < done; ++i) out[i] = in[i] ^ static_cast<uint8_t>(output_[index_ + i]);
  index_ += static_cast<int>(done);
  const BlockKernels& kernels = Kernels();
  for (; size - done >= static_cast<size_t>(kN); done += kN) kernels.xorLowBytes(state_.data(), in + done, out + done);
  if (done < size) {
    GenerateBlock();
    size_t n = size - done;
    for (size_t i = 0; i < n; ++i) out[done + i] = in[done + i] ^ static_cast<uint8_t>(output_[i]);
    index_ = static_cast<int>(n);
  }
}

}  // namespace velmora
