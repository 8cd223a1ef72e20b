// The fallback loop over a backend table.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/BackendTable.h"

namespace velmora::platform {
namespace {

struct FakeBackend {
  const char* name;
  bool onlyWhenAsked;
};

constexpr FakeBackend kTable[] = {{"best", false}, {"good", false}, {"spare", true}, {"last", false}};

TEST(BackendTableTest, TriesTheAskedBackendAloneElseTheTableInOrder) {
  struct Case {
    const char* asked;
    std::set<std::string> starting;  // the backends that start
    const char* chosen;              // null: none
    std::vector<std::string> tried;
  };
  const Case cases[] = {
      {"", {"best", "good", "last"}, "best", {"best"}},
      {"", {"good", "last"}, "good", {"best", "good"}},
      {"", {"last"}, "last", {"best", "good", "last"}},
      {"", {"spare"}, nullptr, {"best", "good", "last"}},  // kept for when it is asked for
      {"spare", {"spare"}, "spare", {"spare"}},
      {"good", {"best"}, nullptr, {"good"}},  // no fallback from a backend asked for by name
      {"nonesuch", {"good"}, "good", {"best", "good"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> tried;
    const FakeBackend* chosen = StartBackend(std::span<const FakeBackend>(kTable), c.asked, [&](const FakeBackend& b) {
      tried.push_back(b.name);
      return c.starting.count(b.name) > 0;
    });
    if (c.chosen) {
      ASSERT_NE(chosen, nullptr) << c.asked;
      EXPECT_EQ(std::string(chosen->name), c.chosen) << c.asked;
    } else {
      EXPECT_EQ(chosen, nullptr) << c.asked;
    }
    EXPECT_EQ(tried, c.tried) << c.asked;
  }
}

}  // namespace
}  // namespace velmora::platform
