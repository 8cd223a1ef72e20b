#include <gtest/gtest.h>

#include "platform/IniFile.h"
#include "platform/TextEncoding.h"
#include "support/TestSupport.h"

namespace velmora::platform {
namespace {

TEST(TextEncoding, LeadAndTrailBytes) {
  EXPECT_FALSE(IsSjisLeadByte(0x80));
  EXPECT_TRUE(IsSjisLeadByte(0x81));
  EXPECT_TRUE(IsSjisLeadByte(0x9F));
  EXPECT_FALSE(IsSjisLeadByte(0xA0));  // half-width katakana are single bytes
  EXPECT_FALSE(IsSjisLeadByte(0xDF));
  EXPECT_TRUE(IsSjisLeadByte(0xE0));
  EXPECT_TRUE(IsSjisLeadByte(0xFC));
  EXPECT_FALSE(IsSjisLeadByte(0xFD));
  EXPECT_FALSE(IsSjisTrailByte(0x3F));
  EXPECT_TRUE(IsSjisTrailByte(0x40));
  EXPECT_FALSE(IsSjisTrailByte(0x7F));
  EXPECT_TRUE(IsSjisTrailByte(0x80));
  EXPECT_TRUE(IsSjisTrailByte(0xFC));
  EXPECT_FALSE(IsSjisTrailByte(0xFD));
}

TEST(TextEncoding, ConvertsBothWays) {
  // "セーブ" and the code page 932 extensions (①, ～).
  const std::string sjis = "\x83\x5A\x81\x5B\x83\x75 \x87\x40\x81\x60";
  const std::string utf8 = "\xE3\x82\xBB\xE3\x83\xBC\xE3\x83\x96 \xE2\x91\xA0\xEF\xBD\x9E";
  EXPECT_EQ(SjisToUtf8(sjis), utf8);
  EXPECT_EQ(Utf8ToSjis(utf8).value_or("?"), sjis);
  EXPECT_EQ(SjisToUtf8("abc"), "abc");
  // A lone lead byte at the end is replaced, never read past.
  EXPECT_EQ(SjisToUtf8("a\x83"), "a\xEF\xBF\xBD");
  EXPECT_FALSE(Utf8ToSjis("\xC3\x28").has_value());          // invalid UTF-8
  EXPECT_FALSE(Utf8ToSjis("\xF0\x9F\x98\x80").has_value());  // not in code page 932
}

TEST(TextEncoding, LowerAsciiIsByteWise) {
  const struct {
    std::string in, out;
  } cases[] = {{"Screen.PAK", "screen.pak"}, {"@[`{", "@[`{"}, {"\x83\x41Z", "\x83\x61z"}, {"", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(ToLowerAscii(c.in), c.out) << c.in;
    EXPECT_TRUE(EqualsAsciiNoCase(c.in, c.out)) << c.in;
  }
}

TEST(IniFile, ProfileIntParsing) {
  struct Case {
    const char* value;
    int32_t expected;
  };
  const Case cases[] = {
      {"60", 60},        {"  42  ", 42}, {"-5", -5},    {"+7", 7},  {"0x1F", 31}, {"0X10", 16},
      {"0o17", 15},      {"0b101", 5},   {"12abc", 12}, {"abc", 0}, {"0x", 0},    {"4294967295", -1},
      {"4294967296", 0}, {"-0x10", -16}, {"1 2", 1},    {"09", 9},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseProfileInt(c.value), c.expected) << c.value;
}

TEST(IniFile, SectionsKeysAndDefaults) {
  IniFile ini;
  ini.Parse(
      "; comment\r\n"
      "top=1\r\n"
      "[DXConfig]\r\n"
      "  FPS = 30 \r\n"
      "Quoted=\"12\"\r\n"
      "Empty=\r\n"
      "fps=99\r\n"
      "[Other]\n"
      "Window=2\n"
      "[dxconfig]\n"
      "Late=5\n");
  struct Case {
    const char* section;
    const char* key;
    int32_t expected;
  };
  const Case cases[] = {
      {"DXConfig", "FPS", 30},      // trimmed; the first of two keys wins
      {"dxCONFIG", "fps", 30},      // names without regard to case
      {"DXConfig", "Quoted", 12},   // quotes removed
      {"DXConfig", "Empty", -3},    // empty value: default
      {"DXConfig", "Missing", -3},  // missing key: default
      {"Missing", "FPS", -3},       // missing section: default
      {"Other", "Window", 2},       //
      {"DXConfig", "Late", 5},      // a repeated section adds to the first
      {"", "top", -3},              // keys before any section belong to none
  };
  for (const auto& c : cases) EXPECT_EQ(ini.GetInt(c.section, c.key, -3), c.expected) << c.section << "/" << c.key;
}

TEST(IniFile, MissingFileGivesDefaults) {
  test::TempDir dir;
  EXPECT_EQ(GetPrivateProfileInt("DXConfig", "FPS", 60, dir / "DXConfig.ini"), 60);
  test::WriteFile(dir / "DXConfig.ini", "[DXConfig]\nFPS=0\n");
  EXPECT_EQ(GetPrivateProfileInt("DXConfig", "FPS", 60, dir / "DXConfig.ini"), 0);
}

}  // namespace
}  // namespace velmora::platform
