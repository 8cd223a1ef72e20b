#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "res/CsvTable.h"
#include "res/PakWriter.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

using test::TempDir;
using test::WriteFile;

// The table as rows of cells, a null cell written as "<null>".
std::vector<std::vector<std::string>> Rows(const CCsvTable& t) {
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < t.RowCount(); ++r) {
    rows.emplace_back();
    for (int c = 0; c < t.CellCount(r); ++c) {
      const char* cell = t.Cell(r, c);
      rows.back().push_back(cell ? std::string(t.CellText(r, c)) : "<null>");
    }
  }
  return rows;
}

std::vector<std::vector<std::string>> Split(const std::string& text) {
  CCsvTable t;
  CCsvTable::SetWarningOutput(nullptr);
  t.LoadText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  CCsvTable::SetWarningOutput(stdout);
  return Rows(t);
}

using R = std::vector<std::vector<std::string>>;

TEST(CsvTableTest, SplittingRules) {
  struct Case {
    std::string text;
    R expected;
  } cases[] = {
      {"a,b,\n", {{"a", "b", "<null>"}}},
      {"a,b\n", {{"a", "b"}}},
      {",,x\n", {{"<null>", "<null>", "x"}}},
      {"a\\,b,c\n", {{"a\\,b", "c"}}},                        // an escaped comma stays in the cell
      {"a\\nb\\tc\n", {{"a\nb\tc"}}},                         // \n and \t become control bytes
      {"a\\\nb,c\nd\n", {{"a\\\nb", "c"}, {"d"}}},            // an escaped line end keeps the row going
      {"x\\", {{"x\\"}}},                                     // a final backslash stays
      {"1,2\r\n3,4\r\n", {{"1", "2"}, {"3", "4"}}},           // CR LF like LF
      {"1,2\n3,4", {{"1", "2"}, {"3", "4"}}},                 // last line without a line feed
      {" \"q\" ,\t t \n", {{" \"q\" ", "\t t "}}},            // quotes and blanks are ordinary bytes
      {"a\n\n\x01\nb\n", {{"a"}, {"b"}}},                     // lines without printable bytes are no rows
      {"\x82\xA0\n", {{"\x82\xA0"}}},                         // a line of two-byte characters is a row
      {"\x95\x5C,\x95\x5Cn\n", {{"\x95\x5C", "\x95\x5Cn"}}},  // 0x5C as a second byte is no escape
      {"\x81\x7C,x\n", {{"\x81\x7C", "x"}}},
      {"\xB1\xB2,k\n", {{"\xB1\xB2", "k"}}},  // half-width katakana pair
      {"\x82,a\n", {{"\x82", "a"}}},          // broken character: the comma still splits
      {"a\x82", {{"a\x82"}}},                 // broken at the end of the text
      {"\\\x82\xA0,z\n", {{"\\\x82\xA0", "z"}}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.text), c.expected) << testing::PrintToString(c.text);
}

TEST(CsvTableTest, AccessorsNeverFail) {
  CCsvTable t;
  std::string text = "name, 12,x,-7\n";
  t.LoadText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  EXPECT_EQ(t.RowCount(), 1);
  EXPECT_EQ(t.CellInt(0, 1), 12);
  EXPECT_EQ(t.CellInt(0, 2), 0);
  EXPECT_EQ(t.CellInt(0, 3), -7);
  EXPECT_EQ(t.CellInt(0, 9), 0);
  EXPECT_EQ(t.Cell(1, 0), nullptr);
  EXPECT_EQ(t.Cell(-1, 0), nullptr);
  EXPECT_EQ(t.Cell(0, -1), nullptr);
  EXPECT_EQ(t.CellCount(5), 0);
  EXPECT_EQ(t.CellCount(-5), 0);

  CCsvTable missing("./no/such/table.csv");
  EXPECT_EQ(missing.GetKind(), CCsvTable::kNotFound);
  EXPECT_EQ(missing.RowCount(), 0);
  EXPECT_EQ(missing.Cell(0, 0), nullptr);
}

TEST(CsvTableTest, VariantSearchAndNibbleSwap) {
  TempDir dir;
  const std::string text = "id,name\r\n1,\x83\x41\\,b\r\n";
  std::string swapped;
  for (unsigned char c : text) swapped += static_cast<char>((c << 4) | (c >> 4));
  PakWriter w;
  ASSERT_TRUE(w.AddMember("Title|layout.esv", swapped));
  ASSERT_TRUE(w.AddMember("Title|both.dzi", std::string_view("dzi\n")));
  ASSERT_TRUE(w.AddMember("Title|both.cpc", std::string_view("cpc\n")));
  ASSERT_TRUE(w.AddMember("Title|plain.csv", text));
  ASSERT_TRUE(w.WriteFile(dir / "Screen.pak"));

  CCsvTable plain(dir / "Screen.pak|Title|plain.csv");
  CCsvTable esv(dir / "Screen.pak|Title|layout.csv");
  EXPECT_EQ(plain.GetKind(), CCsvTable::kPlainText);
  EXPECT_EQ(esv.GetKind(), CCsvTable::kNibbleSwapped);
  EXPECT_EQ(Rows(esv), Rows(plain));
  EXPECT_EQ(Rows(esv), (R{{"id", "name"}, {"1", "\x83\x41\\,b"}}));

  CCsvTable cpc(dir / "Screen.pak|Title|both.csv");  // .cpc comes before .dzi
  EXPECT_EQ(Rows(cpc), (R{{"cpc"}}));
  CCsvTable byOtherName(dir / "Screen.pak|Title|both.png");
  EXPECT_EQ(Rows(byOtherName), (R{{"cpc"}}));

  WriteFile(dir / "adv/table/map.csv", "m,1\n");
  EXPECT_EQ(Rows(CCsvTable(dir / "adv/table/map.csv")), (R{{"m", "1"}}));
}

}  // namespace
}  // namespace velmora
