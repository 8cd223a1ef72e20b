#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/NameMap.h"

namespace velmora {
namespace {

std::vector<std::pair<std::string, int>> Entries(const CNameMap<int>& map) {
  std::vector<std::pair<std::string, int>> out;
  map.ForEach([&](std::string_view key, int* value) { out.emplace_back(std::string(key), *value); });
  return out;
}

TEST(NameMap, BucketIsTheByteSumModuloTheBucketCount) {
  CNameMap<int> map(64);
  EXPECT_EQ(map.BucketOf(""), 0u);
  EXPECT_EQ(map.BucketOf("A"), 65u % 64);
  EXPECT_EQ(map.BucketOf("\xFF\x01"), 256u % 64);  // bytes count unsigned
}

TEST(NameMap, IteratesByBucketThenInsertionOrder) {
  // With 8 buckets: "\x05" and "\x02\x03" land in bucket 5, "\x02" in bucket 2.
  CNameMap<int> map(8);
  int a = 1, b = 2, c = 3;
  ASSERT_TRUE(map.Insert("\x05", &a));
  ASSERT_TRUE(map.Insert("\x02", &b));
  ASSERT_TRUE(map.Insert("\x02\x03", &c));
  auto entries = Entries(map);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].second, 2);
  EXPECT_EQ(entries[1].second, 1);
  EXPECT_EQ(entries[2].second, 3);
  EXPECT_EQ(map.Count(), 3u);
}

TEST(NameMap, CaseRules) {
  // "ab" and "AB" differ in byte sum (195 vs 131): with 1024 buckets they lie
  // in different chains, so both are stored and each finds only itself.
  // With 64 buckets 195 % 64 == 3 == 131 % 64: same chain, so the second is a
  // duplicate of the first.
  struct Case {
    size_t buckets;
    bool secondInserted;
    int foundByUpper;
  };
  const Case cases[] = {{1024, true, 2}, {64, false, 1}};
  for (const auto& c : cases) {
    CNameMap<int> map(c.buckets);
    int first = 1, second = 2;
    EXPECT_TRUE(map.Insert("ab", &first));
    EXPECT_EQ(map.Insert("AB", &second), c.secondInserted) << c.buckets;
    ASSERT_NE(map.Find("ab"), nullptr);
    EXPECT_EQ(*map.Find("ab"), 1) << c.buckets;
    ASSERT_NE(map.Find("AB"), nullptr);
    EXPECT_EQ(*map.Find("AB"), c.foundByUpper) << c.buckets;
  }
}

TEST(NameMap, InsertOfPresentKeyKeepsFirstValue) {
  CNameMap<int> map(16);
  int first = 1, second = 2;
  EXPECT_TRUE(map.Insert("key", &first));
  EXPECT_FALSE(map.Insert("key", &second));
  EXPECT_EQ(*map.Find("key"), 1);
  EXPECT_EQ(map.Count(), 1u);
  EXPECT_EQ(map.Find(static_cast<const char*>(nullptr)), nullptr);
  EXPECT_EQ(map.Find("missing"), nullptr);
}

TEST(NameMap, RemoveAndClearReleaseOwnedValues) {
  struct Counted {
    explicit Counted(int* c) : count(c) { ++*count; }
    ~Counted() { --*count; }
    int* count;
  };
  int alive = 0;
  {
    CNameMap<Counted> map(4, /*ownsValues=*/true);
    for (int i = 0; i < 10; ++i) map.Insert(std::string("k") + std::to_string(i), new Counted(&alive));
    EXPECT_EQ(alive, 10);
    EXPECT_TRUE(map.Remove("k3"));
    EXPECT_FALSE(map.Remove("k3"));
    EXPECT_EQ(alive, 9);
    EXPECT_EQ(map.Count(), 9u);
    EXPECT_EQ(map.Find("k3"), nullptr);
    EXPECT_NE(map.Find("k4"), nullptr);
    map.Clear();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(map.Count(), 0u);
    map.Insert("again", new Counted(&alive));
  }
  EXPECT_EQ(alive, 0);  // the destructor clears
}

// The one-pass digest: the byte sum of the bytes as written, and a hash that
// ignores ASCII letter case only (bytes next to the letters and bytes with
// the high bit set keep theirs), over key lengths around the 8-byte steps.
TEST(NameMap, DigestFoldsOnlyAsciiLetters) {
  const std::pair<std::string, std::string> same[] = {
      {"", ""},
      {"a", "A"},
      {"file@Label", "FILE@label"},
      {"abcdefgh", "ABCDEFGH"},
      {"abcdefghi", "abcdEFGHI"},
      {"mixed@CASE_key_16", "MIXED@case_KEY_16"},
      {"\x82\xa0z", "\x82\xa0Z"},
  };
  for (const auto& [a, b] : same) {
    EXPECT_EQ(DigestName(a).foldedHash, DigestName(b).foldedHash) << a;
    EXPECT_EQ(DigestName(a).foldedHash, NameFoldedHash(a)) << a;
    EXPECT_EQ(DigestName(a).byteSum, NameByteSum(a)) << a;
    EXPECT_EQ(DigestName(b).byteSum, NameByteSum(b)) << b;
  }
  const std::pair<std::string, std::string> different[] = {
      {"@", "`"},         {"[", "{"}, {"\xc1", "\xe1"}, {"a", std::string("a\0", 2)}, {"abcdefgh", "abcdefgi"},
      {"key@1", "key@2"},
  };
  for (const auto& [a, b] : different) EXPECT_NE(DigestName(a).foldedHash, DigestName(b).foldedHash) << a;
}

// A bulk inserter leaves the map as one Insert per key would, and answers
// alike: keys already in the map, repeated, in other case within a chain
// ("ab"/"AB" share one with 64 buckets) or in other chains, many in one chain
// (with no count announced, so its index grows as it goes).
TEST(NameMap, BulkInserterMatchesInsert) {
  struct Case {
    size_t buckets;
    std::vector<std::string> before, keys;
    size_t expected;
  };
  std::vector<std::string> crowded;
  for (int i = 0; i < 300; ++i) {
    std::string key = "l";  // not "l" + ...: GCC 12 warns wrongly in Release (-Wrestrict)
    crowded.push_back(key.append(std::to_string(i * 9)));  // digit sums 0, 9, 18, 27
  }
  crowded.push_back("L90");
  crowded.push_back("l90");
  const Case cases[] = {
      {64, {}, {"ab", "AB", "b", "ab", "Ab", "x"}, 6},
      {1024, {"ab", "key"}, {"AB", "ab", "KEY", "new", "new", "key"}, 6},
      {1, {"z"}, {"a", "Z", "b", "a", ""}, 5},
      {1024, {"l0"}, crowded, 0},
  };
  for (const auto& c : cases) {
    CNameMap<int> one(c.buckets), bulk(c.buckets);
    std::vector<int> values(c.before.size() + c.keys.size());
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int>(i);
    for (size_t i = 0; i < c.before.size(); ++i) {
      one.Insert(c.before[i], &values[i]);
      bulk.Insert(c.before[i], &values[i]);
    }
    CNameMap<int>::BulkInserter inserter(bulk, c.expected);
    for (size_t i = 0; i < c.keys.size(); ++i) {
      int* value = &values[c.before.size() + i];
      EXPECT_EQ(inserter.Insert(c.keys[i], value), one.Insert(c.keys[i], value)) << c.keys[i];
    }
    EXPECT_EQ(Entries(bulk), Entries(one)) << c.buckets;
    EXPECT_EQ(bulk.Count(), one.Count()) << c.buckets;
  }
}

}  // namespace
}  // namespace velmora
