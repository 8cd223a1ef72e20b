// velmora-tool table, from outside.
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"

namespace velmora {
namespace {

using test::RunCommand;
using test::TempDir;
using test::ToolPath;
using test::WriteFile;

TEST(TableToolTest, Dump) {
  TempDir dir;
  WriteFile(dir / "t/layout.esv", [] {
    std::string text = "a,,b\\tc\\nd\\\\e\n\"q\",x\\\r\n";
    std::string out;
    for (unsigned char c : text) out += static_cast<char>((c << 4) | (c >> 4));
    return out;
  }());
  auto r = RunCommand({ToolPath(), "table", "dump", "./t/layout.csv"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Row 1: "x\" + CR: the escaped CR stays in the cell; the LF ends the row.
  EXPECT_EQ(r.out, "a\t\\N\tb\\tc\\nd\\\\\\\\e\n\"q\"\tx\\\\\\r\n");

  WriteFile(dir / "broken.csv", "\x82,ok\n");
  auto broken = RunCommand({ToolPath(), "table", "dump", dir / "broken.csv"});
  EXPECT_EQ(broken.exitCode, 0);
  EXPECT_EQ(broken.out, "\x82\tok\n");
  EXPECT_FALSE(broken.err.empty());  // the warning goes beside the table

  auto missing = RunCommand({ToolPath(), "table", "dump", dir / "none.csv"});
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_EQ(missing.out, "");
}

}  // namespace
}  // namespace velmora
