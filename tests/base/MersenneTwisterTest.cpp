#include "base/MersenneTwister.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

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
  for (const auto& c : cases) {
    CMersenneTwister mt(c.seed);
    std::vector<uint32_t> out(1300);
    for (auto& v : out) v = mt.Next();
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(out[i], c.first[i]) << "seed " << c.seed << " draw " << i;
    EXPECT_EQ(out[623], c.at623) << "seed " << c.seed;
    EXPECT_EQ(out[624], c.at624) << "seed " << c.seed;
    EXPECT_EQ(out[1299], c.at1299) << "seed " << c.seed;
  }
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

}  // namespace
}  // namespace velmora
