/*
 * Checks little-endian loads and stores of 16- and 32-bit values, the appending of fields of a
 * chosen byte width with PutField, and FieldReader, which reads consecutive fields from a byte
 * buffer. Each case pairs bytes in memory order with the value they must read as, so one table
 * drives both the load and the store direction. The reader test walks a buffer to its end and
 * checks that a read that does not fit fails and leaves the position where it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ByteOrder.h"

namespace velmora::platform {
namespace {

TEST(ByteOrder, LoadsAndStoresFields) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t value;
  };
  // High bits set in every byte catch a sign-extended promotion.
  const Case cases32[] = {
      {{0x01, 0x00, 0x00, 0x00}, 1},
      {{0x78, 0x56, 0x34, 0x12}, 0x12345678u},
      {{0xFF, 0xFE, 0xFD, 0xFC}, 0xFCFDFEFFu},
      {{0x00, 0x00, 0x00, 0x80}, 0x80000000u},
  };
  for (const Case& c : cases32) {
    EXPECT_EQ(LoadLe32(c.bytes.data()), c.value);
    uint8_t out[4] = {};
    StoreLe32(out, c.value);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), c.bytes);
    std::vector<uint8_t> appended{0xAA};
    // PutField appends after what the buffer already holds, so the leading 0xAA must still be
    // there, followed by the case's bytes.
    PutField(appended, c.value, 4);
    std::vector<uint8_t> expected{0xAA};
    expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(appended, expected);
  }
  // The third 32-bit case read as signed: 0xFCFDFEFF minus 2^32 gives -50462977, so the top bit
  // becomes the sign.
  EXPECT_EQ(LoadLeInt32(cases32[2].bytes.data()), -50462977);
  const Case cases16[] = {{{0x34, 0x12}, 0x1234}, {{0xFF, 0x80}, 0x80FF}, {{0x80, 0x00}, 0x0080}};
  for (const Case& c : cases16) {
    EXPECT_EQ(LoadLe16(c.bytes.data()), c.value);
    uint8_t out[2] = {};
    StoreLe16(out, static_cast<uint16_t>(c.value));
    EXPECT_EQ(std::vector<uint8_t>(out, out + 2), c.bytes);
  }
}

TEST(ByteOrder, PutFieldKeepsOnlyTheLowBytes) {
  const struct {
    size_t width;
    std::string expected;
  } cases[] = {{1, "\x44"}, {2, "\x44\x33"}, {3, std::string("\x44\x33\x22", 3)}, {4, "\x44\x33\x22\x11"}};
  // The width sets how many low-order bytes of 0x11223344 are written, lowest first: width 2 gives
  // 0x44 then 0x33, and the high bytes are dropped.
  for (const auto& c : cases) {
    std::string out;
    PutField(out, 0x11223344u, c.width);
    EXPECT_EQ(out, c.expected) << c.width;
  }
}

TEST(ByteOrder, FieldReaderNeverStepsPastTheEnd) {
  // Layout: a 32-bit length of 2, two text bytes, an int32 with every bit set (-1), then a single
  // byte 7, eleven bytes in all.
  const std::vector<uint8_t> data{0x02, 0x00, 0x00, 0x00, 'a', 'b', 0xFF, 0xFF, 0xFF, 0xFF, 0x07};
  FieldReader in(data);
  int32_t length = 0;
  std::string text;
  ASSERT_TRUE(in.Int(length));
  EXPECT_EQ(length, 2);
  ASSERT_TRUE(in.Bytes(static_cast<size_t>(length), text));
  EXPECT_EQ(text, "ab");
  int32_t ints[2];
  EXPECT_FALSE(in.Ints(ints));  // five bytes left: one int32 and a byte
  // The failed two-int read consumed nothing, so the single int and the byte are still there.
  EXPECT_EQ(in.Remaining(), 5u);
  EXPECT_TRUE(in.Ints(std::span<int32_t>(ints, 1)));
  EXPECT_EQ(ints[0], -1);
  uint32_t wide = 0;
  // Two bytes are asked for with one left, so the read fails and the position stays put.
  EXPECT_FALSE(in.Unsigned(wide, 2));
  EXPECT_EQ(in.Remaining(), 1u);
  ASSERT_TRUE(in.Unsigned(wide, 1));
  EXPECT_EQ(wide, 7u);
  // At the end, reads of every kind fail and Remaining stays at 0.
  EXPECT_FALSE(in.Int(length));
  EXPECT_FALSE(in.Bytes(1, text));
  EXPECT_EQ(in.Remaining(), 0u);
}

}  // namespace
}  // namespace velmora::platform
