// velmora-tool pic, from outside.
#include <gtest/gtest.h>

#include <string>

#include "../res/PictureTestSupport.h"
#include "res/PictureDecoders.h"
#include "res/PictureEncoders.h"
#include "res/PictureLoader.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

using test::Bgra;
using test::MakeDib32;
using test::PixelAt;
using test::ReadFile;
using test::RunCommand;
using test::TempDir;
using test::ToolPath;
using test::WriteFile;

// The PNG a decode wrote, as a 32-bit picture.
DibPtr ReadPng(const std::string& path) {
  std::string bytes = ReadFile(path);
  // DecodePng's result goes straight to ConvertTo32Bit, so both tests compare pixels in the same
  // 32-bit form.
  return ConvertTo32Bit(DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), false);
}

Bgra Sample(int x, int y) {
  // Each channel comes from the position, for example (4, 2) gives {160, 120, 90, 255}. Column 1
  // has alpha 128, so any form that drops alpha shows up there.
  return {static_cast<uint8_t>(40 * x), static_cast<uint8_t>(60 * y), 90, static_cast<uint8_t>(x == 1 ? 128 : 255)};
}

// Each form is written by the tool and read back through LoadPicture, and all 15 pixels must come
// back exactly.
TEST(PicToolTest, EncodeEveryFormAndDecodeItBack) {
  TempDir dir;
  DibPtr source = MakeDib32(5, 3, Sample);
  std::vector<uint8_t> png = EncodePngRgba(source.get());
  WriteFile(dir / "in.png", std::string(png.begin(), png.end()));
  for (const char* form : {"png", "hse", "mgf", "ig2", "bmp", "rle"}) {
    // The extension of the output file picks the format, for example Pic_hse.hse.
    std::string out = dir / (std::string("Pic_") + form + "." + form);
    auto enc = RunCommand({ToolPath(), "pic", "encode", dir / "in.png", out});
    ASSERT_EQ(enc.exitCode, 0) << form << enc.err;
    // Only .rle says something: that it keeps no alpha.
    EXPECT_EQ(enc.err.find("alpha") != std::string::npos, std::string(form) == "rle") << form << enc.err;
    // Read back through the game's loader; the tool's decode is checked below.
    DibPtr back = ConvertTo32Bit(LoadPicture(out), false);
    ASSERT_NE(back, nullptr) << form;
    const bool keepsAlpha = std::string(form) != "rle";
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x) {
        Bgra want = Sample(x, y);
        // For .rle the expected alpha is forced to 255, so column 1 must come back opaque.
        if (!keepsAlpha) want[3] = 255;
        EXPECT_EQ(PixelAt(back.get(), x, y), want) << form << " " << x << "," << y;
      }
    }
  }
  // An extension the tool does not know is a usage error, exit 2.
  EXPECT_EQ(RunCommand({ToolPath(), "pic", "encode", dir / "in.png", dir / "x.gif"}).exitCode, 2);
}

TEST(PicToolTest, DecodeOptions) {
  TempDir dir;
  // The red channel steps by 60 across the four columns, so both grey levels in the expected pixel
  // come from a known red value.
  DibPtr source = MakeDib32(4, 2, [](int x, int) { return Bgra{30, 60, static_cast<uint8_t>(x * 60), 255}; });
  std::vector<uint8_t> png = EncodePngRgba(source.get());
  WriteFile(dir / "p.png", std::string(png.begin(), png.end()));

  // --half halves the 4 x 2 source to 2 x 1.
  auto r = RunCommand({ToolPath(), "pic", "decode", "./p.png", "o.png", "--mask", "--filter", "GrayScale", "--half"},
                      dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // A successful decode prints nothing on standard output.
  EXPECT_EQ(r.out, "");
  DibPtr out = ReadPng(dir / "o.png");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(DibWidth(out.get()), 2);
  EXPECT_EQ(DibHeight(out.get()), 1);
  // 32-bit sources keep their alpha under --mask; grey of (30, 60, 0) and
  // (30, 60, 60) is 30 and 50, halved to 40.
  EXPECT_EQ(PixelAt(out.get(), 0, 0), (Bgra{40, 40, 40, 255}));

  // When the input is missing the command fails, prints an error and leaves no output file.
  auto missing = RunCommand({ToolPath(), "pic", "decode", dir / "none.png", dir / "n.png"});
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_FALSE(missing.err.empty());
  EXPECT_EQ(ReadFile(dir / "n.png"), "");
  // An unknown filter name is a usage error, exit 2.
  EXPECT_EQ(RunCommand({ToolPath(), "pic", "decode", dir / "p.png", dir / "n.png", "--filter", "mauve"}).exitCode, 2);
}

TEST(PicToolTest, SizeOfEachPictureAsTheGamePreparesIt) {
  TempDir dir;
  DibPtr wide = MakeDib32(5, 3, [](int, int) { return Bgra{1, 2, 3, 255}; });
  std::vector<uint8_t> png = EncodePngRgba(wide.get());
  WriteFile(dir / "src/a/wide.png", std::string(png.begin(), png.end()));
  WriteFile(dir / "src/b.png", std::string(png.begin(), png.end()));
  // The tool's own pak command builds the archive that size reads from.
  ASSERT_EQ(RunCommand({ToolPath(), "pak", "create", dir / "src", dir / "P.pak"}).exitCode, 0);

  // Names inside an archive are found without regard to case, as the game finds them.
  auto r = RunCommand({ToolPath(), "pic", "size", "--mask", "./P.pak|A|WIDE.png", "./P.pak|b.png"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Each line is the width, the height and the path exactly as given, separated by tabs.
  EXPECT_EQ(r.out, "5\t3\t./P.pak|A|WIDE.png\n5\t3\t./P.pak|b.png\n");
  // The first picture that is missing stops the list.
  auto missing =
      RunCommand({ToolPath(), "pic", "size", "./P.pak|b.png", "./P.pak|none.png", "./P.pak|b.png"}, dir.path());
  // Exit 1 means the third name is never reached, even though that picture exists.
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.out, "5\t3\t./P.pak|b.png\n");
  EXPECT_NE(missing.err.find("none.png"), std::string::npos);
  // With no pictures given, size is a usage error.
  EXPECT_EQ(RunCommand({ToolPath(), "pic", "size"}).exitCode, 2);
}

TEST(PicToolTest, Text) {
  TempDir dir;
  // "あ" and "B" over two lines, in cells of 12 x 24.
  auto r = RunCommand({ToolPath(), "pic", "text", "\xE3\x81\x82\\nB", dir / "t.png", "--cell", "12x24"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  DibPtr out = ReadPng(dir / "t.png");
  ASSERT_NE(out, nullptr);
  // "あ" is two cells of 12, and two lines of 24 give 48.
  EXPECT_EQ(DibWidth(out.get()), 24);
  EXPECT_EQ(DibHeight(out.get()), 48);
  // Empty text renders no picture, so the command fails with 1.
  EXPECT_EQ(RunCommand({ToolPath(), "pic", "text", "", dir / "e.png"}).exitCode, 1);
}

}  // namespace
}  // namespace velmora
