/*
 * Checks how the font service turns a family name into an installed face and draws text, and how
 * RenderTextPicture lays text out in cells. Both tests skip when the Gothic family they depend on
 * is not installed. ResolveFamily is expected to give the same face for any name, including an
 * unknown or empty one. RenderTextPicture gives each byte of a line one cell and each line one row
 * of cells. The result is a 32-bit picture whose inked pixels are white, with the glyph's coverage
 * in the alpha channel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "PictureTestSupport.h"
#include "platform/FontService.h"
#include "res/TextPicture.h"

namespace velmora {
namespace {

using test::PixelAt;

// Shift-JIS "ＭＳ ゴシック", the settings' default face, and "あ".
const std::string kDefaultFace = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";
const std::string kHiraganaA = "\x82\xA0";

bool HasJapaneseGothic() {
  auto families = platform::Fonts().InstalledFamilies();
  return std::find(families.begin(), families.end(), "IPAGothic") != families.end();
}

TEST(FontServiceTest, FamiliesAndFallback) {
  if (!HasJapaneseGothic()) GTEST_SKIP() << "the Japanese Gothic face is not installed (scripts/setup installs it)";
  auto& fonts = platform::Fonts();
  const std::string gothic = fonts.ResolveFamily("IPAGothic");
  EXPECT_FALSE(gothic.empty());
  EXPECT_EQ(fonts.ResolveFamily("ipagothic"), gothic);  // case ignored
  EXPECT_EQ(fonts.ResolveFamily(kDefaultFace), gothic);
  EXPECT_EQ(fonts.ResolveFamily("No Such Family 123"), gothic);
  EXPECT_EQ(fonts.ResolveFamily(""), gothic);

  platform::CoverageBitmap bitmap;
  ASSERT_TRUE(fonts.RenderText(kDefaultFace, "A" + kHiraganaA, 80, 80, bitmap));
  // The single-byte "A" gets half of the 80-pixel cell and the two-byte character the whole cell,
  // so 40 + 80 = 120.
  EXPECT_EQ(bitmap.width, 40 + 80);  // half-width, then full-width
  EXPECT_EQ(bitmap.height, 80);
  EXPECT_EQ(bitmap.pixels.size(), 120u * 80u);
  auto inked = [&](int x0, int x1) {
    int n = 0;
    for (int y = 0; y < bitmap.height; ++y) {
      // The bitmap is row-major with one byte per pixel, so pixel (x, y) sits at y * width + x; a
      // pixel counts as inked above 128.
      for (int x = x0; x < x1; ++x) n += bitmap.pixels[static_cast<size_t>(y * bitmap.width + x)] > 128;
    }
    return n;
  };
  // The thresholds are loose: they only show that each glyph's own columns got ink.
  EXPECT_GT(inked(0, 40), 100);
  EXPECT_GT(inked(40, 120), 300);
  // A zero size leaves nothing to draw, so RenderText reports failure.
  EXPECT_FALSE(fonts.RenderText(kDefaultFace, "A", 0, 10, bitmap));
}

TEST(TextPictureTest, CellsLinesAndCoverage) {
  if (!HasJapaneseGothic()) GTEST_SKIP() << "the Japanese Gothic face is not installed (scripts/setup installs it)";
  // Line 0: "あ" (two cells) then "A"; line 1: " B" after CR LF.
  DibPtr picture = RenderTextPicture(kHiraganaA + "A\r\n B", {10, 20, kDefaultFace});
  // Cells are 10 wide per byte and 20 high per line.
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(DibBitCount(picture.get()), 32);
  // Two lines of 20 give the height.
  EXPECT_EQ(DibWidth(picture.get()), 40);  // the longest line holds 4 bytes (with its CR)
  EXPECT_EQ(DibHeight(picture.get()), 40);
  auto alphaIn = [&](int x0, int y0, int w, int h) {
    int sum = 0;
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) {
        auto p = PixelAt(picture.get(), x, y);
        if (p[3]) {
          // Colour is constant white; only alpha says where the glyph is.
          EXPECT_EQ((std::array<uint8_t, 3>{p[0], p[1], p[2]}), (std::array<uint8_t, 3>{255, 255, 255}));
        }
        sum += p[3];
      }
    }
    return sum;
  };
  // "あ" is two bytes, so it spans the first two cells, x 0 to 20.
  EXPECT_GT(alphaIn(0, 0, 20, 20), 2000);   // あ
  EXPECT_GT(alphaIn(20, 0, 10, 20), 500);   // A
  EXPECT_EQ(alphaIn(30, 0, 10, 20), 0);     // nothing after A
  EXPECT_EQ(alphaIn(0, 20, 10, 20), 0);     // the space
  EXPECT_GT(alphaIn(10, 20, 10, 20), 500);  // B
  // Empty text and a zero-width cell both yield no picture.
  EXPECT_EQ(RenderTextPicture("", {10, 20, kDefaultFace}), nullptr);
  EXPECT_EQ(RenderTextPicture("x", {0, 20, kDefaultFace}), nullptr);
  // 2000 bytes at 10 pixels each would make a picture 20000 wide, which is refused.
  EXPECT_EQ(RenderTextPicture(std::string(2000, 'x'), {10, 20, kDefaultFace}), nullptr);  // 20000 wide
}

}  // namespace
}  // namespace velmora
