#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "PictureTestSupport.h"
#include "res/PackedDib.h"
#include "res/PictureOps.h"

namespace velmora {
namespace {

using test::Bgra;
using test::MakeDib32;
using test::PixelAt;

Bgra Filtered(const char* name, Bgra p) {
  DibPtr dib = MakeDib32(1, 1, [&](int, int) { return p; });
  ApplyColorFilter(dib.get(), ColorFilterNumber(name));
  return PixelAt(dib.get(), 0, 0);
}

TEST(PictureOpsTest, ColourFilters) {
  struct Case {
    const char* name;
    Bgra in, out;
  } cases[] = {
      {"grayscale", {31, 20, 10, 77}, {20, 20, 20, 77}},
      {"Sepia", {0, 0, 0, 255}, {0, 0, 16, 255}},  // g and b clamped from below
      {"sepia", {255, 255, 255, 9}, {209, 253, 255, 9}},
      {"red", {1, 2, 3, 4}, {3, 0, 0, 4}},
      {"green", {1, 2, 3, 4}, {0, 2, 0, 4}},
      {"blue", {1, 2, 3, 4}, {0, 0, 2, 4}},
      {"SEPIABLUE", {100, 100, 100, 1}, {116, 104, 82, 1}},
      {"sepiagreen", {100, 100, 100, 1}, {72, 114, 78, 1}},
      {"none", {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"purple", {1, 2, 3, 4}, {1, 2, 3, 4}},
  };
  for (const auto& c : cases) EXPECT_EQ(Filtered(c.name, c.in), c.out) << c.name;

  EXPECT_EQ(ColorFilterNumber("SepiaGreen"), 7);
  EXPECT_EQ(ColorFilterNumber("purple"), -1);
  EXPECT_EQ(ColorFilterNumber(""), -1);
  DibPtr dib = MakeDib32(1, 1, [](int, int) { return Bgra{1, 2, 3, 4}; });
  EXPECT_FALSE(ApplyColorFilter(dib.get(), ColorFilterNumber("none")));
  EXPECT_FALSE(ApplyColorFilter(dib.get(), -1));
  EXPECT_FALSE(ApplyColorFilter(nullptr, ColorFilterNumber("grayscale")));

  // An 8-bit picture changes its colour table, not its indices.
  DibPtr indexed = CreateDib(1, 1, 8);
  uint8_t* table = DibColorTable(indexed.get());
  table[4] = 30, table[5] = 0, table[6] = 0, table[7] = 5;
  DibPixels(indexed.get())[0] = 1;
  EXPECT_TRUE(ApplyColorFilter(indexed.get(), ColorFilterNumber("grayscale")));
  EXPECT_EQ(DibPixels(indexed.get())[0], 1);
  EXPECT_EQ((Bgra{table[4], table[5], table[6], table[7]}), (Bgra{10, 10, 10, 5}));
  // 16-bit pictures are left alone.
  DibPtr grey = CreateDib(1, 1, 16);
  DibPixels(grey.get())[0] = 50;
  ApplyColorFilter(grey.get(), ColorFilterNumber("grayscale"));
  EXPECT_EQ(DibPixels(grey.get())[0], 50);
}

// Each preparation names its own filter: two threads filtering at once never
// get each other's.
TEST(PictureOpsTest, ColourFiltersOnTwoThreadsAtOnce) {
  auto run = [](const char* name, Bgra expected, int* wrong) {
    for (int i = 0; i < 2000; ++i) {
      if (Filtered(name, {1, 2, 3, 4}) != expected) ++*wrong;
    }
  };
  int wrongRed = 0, wrongBlue = 0;
  std::thread red(run, "red", Bgra{3, 0, 0, 4}, &wrongRed);
  std::thread blue(run, "blue", Bgra{0, 0, 2, 4}, &wrongBlue);
  red.join();
  blue.join();
  EXPECT_EQ(wrongRed, 0);
  EXPECT_EQ(wrongBlue, 0);
}

TEST(PictureOpsTest, ScalePicture) {
  // 4 x 2 halved: each output pixel is the mean of a 2 x 2 block, truncated
  // per row pair and then between the rows.
  DibPtr dib = MakeDib32(4, 2, [](int x, int y) {
    uint8_t v = static_cast<uint8_t>(x * 10 + y * 3 + (x == 1 ? 1 : 0));
    return Bgra{v, static_cast<uint8_t>(255 - v), 0, 255};
  });
  DibPtr half = ScalePicture(dib.get(), 0.5, 0.5);
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(DibWidth(half.get()), 2);
  EXPECT_EQ(DibHeight(half.get()), 1);
  // Blue: (0 + 11) / 2 = 5 and (3 + 14) / 2 = 8, then (5 + 8) / 2 = 6.
  // Green: (255 + 244) / 2 = 249 and (252 + 241) / 2 = 246, then 247.
  EXPECT_EQ(PixelAt(half.get(), 0, 0), (Bgra{6, 247, 0, 255}));
  EXPECT_EQ(PixelAt(half.get(), 1, 0), (Bgra{26, 228, 0, 255}));
  EXPECT_EQ(PixelAt(dib.get(), 1, 0)[0], 11);  // the input is untouched

  // The save thumbnail: 1024 x 576 to 125 x 69 in three halvings and a last pass.
  DibPtr screen = MakeDib32(1024, 576, [](int x, int y) {
    return Bgra{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 128, 255};
  });
  DibPtr thumb = ScalePicture(screen.get(), 125.0 / 1024, 69.0 / 576);
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(DibWidth(thumb.get()), 125);
  EXPECT_EQ(DibHeight(thumb.get()), 69);
  EXPECT_EQ(PixelAt(thumb.get(), 60, 30)[2], 128);
  // Every truncation of every pass shows in the bytes of a noisy screen.
  uint32_t seed = 1;
  DibPtr noisy = MakeDib32(1024, 576, [&](int, int) {
    seed = seed * 1664525u + 1013904223u;
    return Bgra{uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8), uint8_t(seed >> 12)};
  });
  DibPtr noisyThumb = ScalePicture(noisy.get(), 125.0 / 1024, 69.0 / 576);
  ASSERT_NE(noisyThumb, nullptr);
  uint64_t hash = 14695981039346656037ull;
  const uint8_t* bytes = DibPixels(noisyThumb.get());
  for (size_t i = 0; i < DibStride(noisyThumb.get()) * 69; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  EXPECT_EQ(hash, 9318879993974774641u);

  DibPtr same = ScalePicture(dib.get(), 1, 1);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(PixelAt(same.get(), 3, 1), PixelAt(dib.get(), 3, 1));
  DibPtr doubled = ScalePicture(dib.get(), 2, 3);
  ASSERT_NE(doubled, nullptr);
  EXPECT_EQ(DibWidth(doubled.get()), 8);
  EXPECT_EQ(DibHeight(doubled.get()), 6);
  for (double bad : {0.0, -1.0, 1.0 / 0.0, 0.0 / 0.0}) EXPECT_EQ(ScalePicture(dib.get(), bad, 1), nullptr) << bad;
  EXPECT_EQ(ScalePicture(dib.get(), 0.1, 1), nullptr);  // nothing left of 4 pixels
  EXPECT_EQ(ScalePicture(CreateDib(2, 2, 24).get(), 0.5, 0.5), nullptr);
}

TEST(PictureOpsTest, CopyAndBlend) {
  auto grid = [](int x, int y) { return Bgra{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 9, 255}; };
  DibPtr src = MakeDib32(4, 4, grid);
  DibPtr dst = MakeDib32(3, 3, [](int, int) { return Bgra{0, 0, 0, 0}; });
  // At (-1, -2): only the part inside the destination is copied.
  CopyRect(dst.get(), -1, -2, {1, 1, 4, 4}, src.get());
  EXPECT_EQ(PixelAt(dst.get(), 0, 0), grid(2, 3));
  EXPECT_EQ(PixelAt(dst.get(), 1, 0), grid(3, 3));
  EXPECT_EQ(PixelAt(dst.get(), 2, 0), (Bgra{0, 0, 0, 0}));
  EXPECT_EQ(PixelAt(dst.get(), 0, 1), (Bgra{0, 0, 0, 0}));
  // Clipped at the right and bottom edges, source rectangle limited to the source.
  CopyRect(dst.get(), 2, 2, {0, 0, 100, 100}, src.get());
  EXPECT_EQ(PixelAt(dst.get(), 2, 2), grid(0, 0));
  CopyRect(dst.get(), 5, 0, {0, 0, 4, 4}, src.get());  // nothing inside
  DibPtr other = CreateDib(3, 3, 24);
  CopyRect(other.get(), 0, 0, {0, 0, 3, 3}, src.get());  // bitcounts differ: nothing
  EXPECT_EQ(PixelAt(other.get(), 0, 0), (Bgra{0, 0, 0, 0}));

  DibPtr base = MakeDib32(3, 1, [](int, int) { return Bgra{100, 50, 200, 128}; });
  DibPtr over = MakeDib32(3, 1, [](int x, int) {
    uint8_t a = x == 0 ? 0 : (x == 1 ? 255 : 128);
    return Bgra{10, 250, 30, a};
  });
  BlendRect(base.get(), 0, 0, {0, 0, 3, 1}, over.get());
  EXPECT_EQ(PixelAt(base.get(), 0, 0), (Bgra{100, 50, 200, 128}));  // transparent: unchanged
  EXPECT_EQ(PixelAt(base.get(), 1, 0), (Bgra{10, 250, 30, 255}));   // opaque: replaced
  // M(10,128)=5 + M(100,127)=49; M(250,128)=125 + M(50,127)=24; M(30,128)=15 +
  // M(200,127)=99; alpha 128 + 128 - M(128,128)=64.
  EXPECT_EQ(PixelAt(base.get(), 2, 0), (Bgra{54, 149, 114, 192}));
  EXPECT_EQ(MultiplyTable()[255 * 256 + 255], 255);
  EXPECT_EQ(MultiplyTable()[128 * 256 + 128], 64);
}

TEST(PictureOpsTest, ReduceTo4444) {
  // A flat value of 12 dithers to levels 0, 1, 0, 1 along the row.
  DibPtr dib = MakeDib32(4, 1, [](int, int) { return Bgra{12, 12, 12, 0xA7}; });
  DibPtr words = ReduceTo4444(dib.get());
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(DibBitCount(words.get()), 16);
  auto word = [&](const BitmapInfoHeader* d, int x, int y) {
    const uint8_t* p = DibImageRow(d, y) + 2 * x;
    return p[0] | (p[1] << 8);
  };
  EXPECT_EQ(word(words.get(), 0, 0), 0xA000);
  EXPECT_EQ(word(words.get(), 1, 0), 0xA111);
  EXPECT_EQ(word(words.get(), 2, 0), 0xA000);
  EXPECT_EQ(word(words.get(), 3, 0), 0xA111);

  // Exact levels carry no error; 24-bit pictures are opaque; blue is lowest.
  DibPtr rgb = CreateDib(2, 2, 24);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      uint8_t* p = DibImageRow(rgb.get(), y) + 3 * x;
      p[0] = 0x10, p[1] = 0x20, p[2] = 0xF0;
    }
  }
  DibPtr rgbWords = ReduceTo4444(rgb.get());
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) EXPECT_EQ(word(rgbWords.get(), x, y), 0xFF21);
  }
  // Error spreads to the next stored row as well: a lone 8 below pushes its
  // neighbours over the first level.
  DibPtr column = MakeDib32(1, 2, [](int, int y) { return Bgra{static_cast<uint8_t>(y == 1 ? 8 : 13), 0, 0, 0}; });
  DibPtr columnWords = ReduceTo4444(column.get());
  EXPECT_EQ(word(columnWords.get(), 0, 1), 0x0000);  // stored first: 8 -> level 0, error 8
  EXPECT_EQ(word(columnWords.get(), 0, 0), 0x0001);  // 13 + 8 * 5 / 16 = 15.5 -> 16 -> level 1
  EXPECT_EQ(ReduceTo4444(CreateDib(1, 1, 8).get()), nullptr);
}

}  // namespace
}  // namespace velmora
