// velmora-tool pak, from outside.
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"

namespace velmora {
namespace {

using test::ReadFile;
using test::RunCommand;
using test::TempDir;
using test::ToolPath;
using test::WriteFile;

// The source tree mixes a nested folder, binary bytes and a name outside ASCII, so every path
// through create is exercised.
TEST(PakToolTest, CreateListCat) {
  TempDir dir;
  WriteFile(dir / "src/Title/layout.csv", "1,2,3\n");
  WriteFile(dir / "src/Title/Sub/deep.bin", std::string("\0\1\2", 3));
  WriteFile(dir / "src/b.txt", "bee");
  WriteFile(dir / "src/\xE3\x82\xA2.txt", "katakana a");  // U+30A2, stored as 0x83 0x41
  auto created = RunCommand({ToolPath(), "pak", "create", dir / "src", dir / "Data.pak"});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  // A successful create prints nothing.
  EXPECT_EQ(created.out, "");

  auto listed = RunCommand({ToolPath(), "pak", "list", dir / "Data.pak"});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  // Each listed entry is its folder path joined by '|', a tab, then its size in bytes.
  EXPECT_EQ(listed.out,
            "Title|Sub|deep.bin\t3\n"
            "Title|layout.csv\t6\n"
            "b.txt\t3\n"
            "\xE3\x82\xA2.txt\t10\n");

  // The stored name is Shift-JIS.
  EXPECT_NE(ReadFile(dir / "Data.pak").find("\x83\x41.txt"), std::string::npos);

  // Both spellings of a relative archive path; bytes come out exactly.
  auto binary = RunCommand({ToolPath(), "pak", "cat", "./Data.pak|title|SUB|deep.bin"}, dir.path());
  // The archive name and each segment are matched regardless of case ("title", "SUB", "data.pak").
  EXPECT_EQ(binary.exitCode, 0) << binary.err;
  EXPECT_EQ(binary.out, std::string("\0\1\2", 3));
  // A backslash after the dot works like a slash, and the UTF-8 name finds the entry stored in
  // Shift-JIS.
  auto japanese = RunCommand({ToolPath(), "pak", "cat", ".\\data.pak|\xE3\x82\xA2.txt"}, dir.path());
  EXPECT_EQ(japanese.exitCode, 0) << japanese.err;
  EXPECT_EQ(japanese.out, "katakana a");

  // A missing entry fails with nothing on standard output, and the error names the entry.
  auto missing = RunCommand({ToolPath(), "pak", "cat", "./Data.pak|Title|none.csv"}, dir.path());
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("none.csv"), std::string::npos);
}

TEST(PakToolTest, CreateRefusesLongNamesAndBadArguments) {
  TempDir dir;
  WriteFile(dir / "src/ok.txt", "x");
  // A 32-byte name is one over the 31-byte limit the error reports.
  WriteFile(dir / ("src/" + std::string(32, 'n')), "x");
  auto r = RunCommand({ToolPath(), "pak", "create", dir / "src", dir / "out.pak"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("31 bytes"), std::string::npos) << r.err;
  // The whole archive is refused, not just the long entry.
  EXPECT_EQ(ReadFile(dir / "out.pak"), "");  // nothing written

  EXPECT_NE(RunCommand({ToolPath(), "pak", "list", dir / "none.pak"}).exitCode, 0);
  // A bad subcommand exits with 2, apart from the other non-zero failures.
  EXPECT_EQ(RunCommand({ToolPath(), "pak", "frobnicate"}).exitCode, 2);
}

}  // namespace
}  // namespace velmora
