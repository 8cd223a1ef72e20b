#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/MersenneTwister.h"

namespace velmora {
namespace {

// The kernels this processor runs; the widest is selected again afterwards.
std::vector<MtKernel> RunnableKernels() {
  std::vector<MtKernel> kernels;
  for (MtKernel k : {MtKernel::Portable, MtKernel::Avx2, MtKernel::Avx512}) {
    if (SelectMtKernel(k)) kernels.push_back(k);
  }
  return kernels;
}

// The generator as the 1998 reference writes it, a word at a time, to check
// the block kernels against.
class PlainMt {
 public:
  explicit PlainMt(uint32_t seed) {
    for (uint32_t& w : s_) {
      w = seed & 0xFFFF0000u;
      seed = 69069u * seed + 1u;
      w |= (seed & 0xFFFF0000u) >> 16;
      seed = 69069u * seed + 1u;
    }
  }
  uint32_t Next() {
    if (i_ == 624) {
      for (int k = 0; k < 624; ++k) {
        uint32_t y = (s_[k] & 0x80000000u) | (s_[(k + 1) % 624] & 0x7FFFFFFFu);
        s_[k] = s_[(k + 397) % 624] ^ (y >> 1) ^ (y & 1 ? 0x9908B0DFu : 0u);
      }
      i_ = 0;
    }
    uint32_t y = s_[i_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    return y ^ (y >> 18);
  }

 private:
  uint32_t s_[624];
  int i_ = 624;
};

// Outputs of the 1998 reference generator (sgenrand/genrand), at draws 0-4,
// 623 (last of the first block), 624 (first of the second) and 1299.
struct Reference {
  uint32_t seed;
  std::vector<uint32_t> first;
  uint32_t at623, at624, at1299;
};

TEST(MersenneTwister, MatchesThe1998Reference) {
  const Reference cases[] = {
      {0, {477480905u, 3667282373u, 2229421029u, 2807835183u, 2861012660u}, 899856095u, 1355199074u, 2372695672u},
      {4357, {2867219139u, 1585203162u, 3113124129u, 2953900839u, 2463794868u}, 589403970u, 1044672925u, 1299634962u},
      {0x12345678,
       {2023340405u, 3170930224u, 36199578u, 3208921614u, 721608690u},
       670042664u,
       2547683087u,
       2024453955u},
  };
  for (MtKernel kernel : RunnableKernels()) {
    SelectMtKernel(kernel);
    for (const auto& c : cases) {
      CMersenneTwister mt(c.seed);
      PlainMt plain(c.seed);
      std::vector<uint32_t> out(1300);
      for (auto& v : out) v = mt.Next();
      for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(out[i], c.first[i]) << "seed " << c.seed << " draw " << i;
      EXPECT_EQ(out[623], c.at623) << "seed " << c.seed;
      EXPECT_EQ(out[624], c.at624) << "seed " << c.seed;
      EXPECT_EQ(out[1299], c.at1299) << "seed " << c.seed;
      for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], plain.Next()) << "seed " << c.seed << " draw " << i;
    }
  }
  RunnableKernels();
}

TEST(MersenneTwister, ReseedingRestartsTheSequence) {
  CMersenneTwister mt(7);
  std::vector<uint32_t> a(700), b(700);
  for (auto& v : a) v = mt.Next();
  mt.Seed(7);
  for (auto& v : b) v = mt.Next();
  EXPECT_EQ(a, b);
  mt.Seed(8);
  EXPECT_NE(mt.Next(), a[0]);
}

// XorLowBytes on every kernel against the plain generator: runs of draws
// (a negative count takes that many through Next()) from several seeds,
// ending and starting inside blocks and spanning several. Each run moves its
// bytes down by `shift` as it deciphers them, as the loader does.
TEST(MersenneTwister, XorLowBytesMatchesThePlainGenerator) {
  struct Case {
    uint32_t seed;
    std::vector<int> runs;
    size_t shift;
  };
  const Case cases[] = {
      {0, {0, 1, 0}, 0},
      {4357, {624, 624}, 0},
      {0x5CE7A21Du, {5 * 624 + 17, 1}, 3},
      {0x12345678, {1, 623, 625, 1249}, 0},
      {7, {-5, 3000, -700, 2 * 624}, 100},
      {0xFFFFFFFFu, {-624, 624, 10, 7 * 624 - 10}, 1},
  };
  for (MtKernel kernel : RunnableKernels()) {
    SelectMtKernel(kernel);
    for (const auto& c : cases) {
      CMersenneTwister mt(c.seed);
      PlainMt plain(c.seed);
      uint32_t filler = 12345;
      for (size_t r = 0; r < c.runs.size(); ++r) {
        std::string where = "kernel " + std::to_string(static_cast<int>(kernel)) + " seed " + std::to_string(c.seed) +
                            " run " + std::to_string(r);
        if (c.runs[r] < 0) {
          for (int i = 0; i < -c.runs[r]; ++i) ASSERT_EQ(mt.Next(), plain.Next()) << where;
          continue;
        }
        size_t n = static_cast<size_t>(c.runs[r]);
        std::vector<uint8_t> buffer(c.shift + n);
        for (uint8_t& b : buffer) b = static_cast<uint8_t>((filler = filler * 1103515245u + 12345u) >> 16);
        std::vector<uint8_t> expected(n);
        for (size_t i = 0; i < n; ++i) expected[i] = buffer[c.shift + i] ^ static_cast<uint8_t>(plain.Next());
        mt.XorLowBytes(buffer.data() + c.shift, buffer.data(), n);
        buffer.resize(n);
        ASSERT_EQ(buffer, expected) << where;
      }
      EXPECT_EQ(mt.Next(), plain.Next()) << "seed " << c.seed << ": Next() goes on after the bytes";
    }
  }
  RunnableKernels();
}

// A generator made from the state words at a block's end goes on exactly
// as the one they were taken from, by draws and by keystream alike.
TEST(MersenneTwister, FromStateGoesOnWhereTheStateWasTaken) {
  for (uint32_t seed : {0u, 5489u, 0xDEADBEEFu}) {
    for (int blocks : {1, 2, 7}) {
      CMersenneTwister original(seed);
      for (int b = 0; b < blocks; ++b) original.TakeBlock();
      ASSERT_TRUE(original.AtBlockEnd());
      const auto words = original.StateWords();
      CMersenneTwister copy = CMersenneTwister::FromState(words);
      for (int i = 0; i < 1500; ++i) ASSERT_EQ(copy.Next(), original.Next()) << seed << " " << blocks << " " << i;
      // And through whole blocks of keystream.
      CMersenneTwister again = CMersenneTwister::FromState(words);
      CMersenneTwister reference(seed);
      for (int b = 0; b < blocks; ++b) reference.TakeBlock();
      std::vector<uint8_t> fast(5000), plain(5000);
      again.XorLowBytes(fast.data(), fast.data(), fast.size());
      for (uint8_t& k : plain) k = static_cast<uint8_t>(reference.Next());
      EXPECT_EQ(fast, plain) << seed << " " << blocks;
    }
  }
}

}  // namespace
}  // namespace velmora
