/*
 * Checks picture decoding end to end: PNG, bitmap and run-length bytes become packed DIBs, a pipe
 * path into a pak archive picks a decoder by extension, and composite .cpc pictures paste numbered
 * parts onto a base picture. Each test builds its input in memory or in a temporary archive
 * written by PakWriter, reads it back through LoadPicture, LoadPictureAnyFormat or one decoder,
 * and compares pixels with PixelAt, which counts rows from the top. ConvertTo32Bit turns 24-, 16-
 * and 8-bit results into BGRA so that one comparison serves every form, and its flag changes what
 * the alpha byte becomes. Every broken input is expected to give a null pointer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PictureTestSupport.h"
#include "res/PackedDib.h"
#include "res/PakWriter.h"
#include "res/PictureDecoders.h"
#include "res/PictureEncoders.h"
#include "res/PictureLoader.h"
#include "res/PictureOps.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

using test::Bgra;
using test::MakeDib32;
using test::MakePng;
using test::PixelAt;
using test::TempDir;
using test::WriteFile;

// Copies the encoders' byte vectors into strings for AddMember; embedded zero bytes are kept
// because the range constructor copies every byte.
std::string Str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A 3 x 2 RGBA picture with distinct pixels (3 wide, so 24-bit rows are padded).
Bgra Sample(int x, int y) {
  // Every channel differs by position, so a flipped, shifted or mirrored row fails. Alpha is 0 in
  // column 0 and 200 + x elsewhere, so a loader that drops or forces alpha is caught. For example,
  // Sample(2, 1) is {12, 21, 32, 202}.
  return {static_cast<uint8_t>(10 + x), static_cast<uint8_t>(20 + y), static_cast<uint8_t>(30 + x * y),
          static_cast<uint8_t>(x == 0 ? 0 : 200 + x)};
}

// Checks the size before the pixels, so the loop never reads outside a picture of the wrong size;
// each mismatch is reported with its label and coordinates.
void ExpectPixels(const BitmapInfoHeader* dib, int w, int h, const std::function<Bgra(int, int)>& f,
                  const std::string& what) {
  // A failed ASSERT returns from this helper only, so the calling test goes on to its next case.
  ASSERT_NE(dib, nullptr) << what;
  ASSERT_EQ(DibWidth(dib), w) << what;
  ASSERT_EQ(DibHeight(dib), h) << what;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) EXPECT_EQ(PixelAt(dib, x, y), f(x, y)) << what << " at " << x << "," << y;
  }
}

// Each PNG colour type has its own DIB form: RGB gives 24 bits, grey with alpha gives 16 bits and
// a palette gives 8 bits with a colour table.
TEST(PictureLoaderTest, PngColourTypesBecomeTheirDibForms) {
  // Top row red, bottom row blue-ish, in RGB order as PNG stores it.
  std::string rgb = MakePng(2, 2, PNG_FORMAT_RGB, {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3});
  DibPtr dib = DecodePng(reinterpret_cast<const uint8_t*>(rgb.data()), rgb.size());
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(DibBitCount(dib.get()), 24);
  // PixelAt copies only three bytes of a 24-bit pixel, so the fourth entry stays 0.
  EXPECT_EQ(PixelAt(dib.get(), 0, 0), (Bgra{0, 0, 255, 0}));  // blue, green, red; top row first
  EXPECT_EQ(PixelAt(dib.get(), 1, 1), (Bgra{3, 2, 1, 0}));
  EXPECT_EQ(DibImageRow(dib.get(), 1), DibPixels(dib.get()));  // the bottom row is stored first
  // Converting a 24-bit picture without the flag gives an opaque alpha of 255.
  dib = ConvertTo32Bit(std::move(dib), false);
  EXPECT_EQ(PixelAt(dib.get(), 1, 1), (Bgra{3, 2, 1, 255}));

  std::string ga = MakePng(1, 1, PNG_FORMAT_GA, {90, 40});
  dib = DecodePng(reinterpret_cast<const uint8_t*>(ga.data()), ga.size());
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(DibBitCount(dib.get()), 16);
  // ConvertTo32Bit consumes its argument, so a clone lets one decoded picture be converted both
  // ways. Without the flag the stored alpha 40 survives; with the flag the alpha becomes the grey
  // value 90.
  EXPECT_EQ(PixelAt(ConvertTo32Bit(CloneDib(dib.get()), false).get(), 0, 0), (Bgra{90, 90, 90, 40}));
  EXPECT_EQ(PixelAt(ConvertTo32Bit(std::move(dib), true).get(), 0, 0), (Bgra{90, 90, 90, 90}));

  std::string grey = MakePng(2, 1, PNG_FORMAT_GRAY, {0, 200});
  // Plain grey with the flag gets an alpha equal to its level: grey 200 becomes {200, 200, 200,
  // 200}.
  dib = ConvertTo32Bit(DecodePng(reinterpret_cast<const uint8_t*>(grey.data()), grey.size()), true);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(PixelAt(dib.get(), 1, 0), (Bgra{200, 200, 200, 200}));

  // A palette picture (two colours: written with a 1-bit depth) is a mask:
  // alpha 0 without the flag, the mean of its colour bytes with it.
  std::string palette = MakePng(2, 1, PNG_FORMAT_RGB, {1, 0}, {10, 20, 31, 200, 100, 0});
  dib = DecodePng(reinterpret_cast<const uint8_t*>(palette.data()), palette.size());
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(DibBitCount(dib.get()), 8);
  EXPECT_EQ(dib->biClrUsed, 2u);
  // Pixel 0 holds index 1, the colour (200, 100, 0) in RGB order, which is stored as BGR {0, 100,
  // 200}.
  EXPECT_EQ(PixelAt(ConvertTo32Bit(CloneDib(dib.get()), false).get(), 0, 0), (Bgra{0, 100, 200, 0}));
  // Pixel 1 holds index 0, the colour (10, 20, 31); its alpha is (10 + 20 + 31) / 3 = 61 / 3,
  // truncated to 20.
  EXPECT_EQ(PixelAt(ConvertTo32Bit(std::move(dib), true).get(), 1, 0), (Bgra{31, 20, 10, 20}));
}

// One 3 x 2 picture is stored in every supported form and must read back with the same pixels.
// Folder and file names are looked up without regard to ASCII case.
TEST(PictureLoaderTest, EveryFormReadsBackTheSamePicture) {
  TempDir dir;
  DibPtr source = MakeDib32(3, 2, Sample);
  std::vector<uint8_t> png = EncodePngRgba(source.get());
  ASSERT_FALSE(png.empty());
  PakWriter w;
  ASSERT_TRUE(w.AddMember("Pic|a.png", Str(png)));
  ASSERT_TRUE(w.AddMember("Pic|b.hse", Str(EncodeHse(png))));
  ASSERT_TRUE(w.AddMember("Pic|c.mgf", Str(EncodeMgf(png))));
  // Wraps the HSE form of the PNG, so reading it back runs two decoders in a row.
  ASSERT_TRUE(w.AddMember("Pic|D.ig2", Str(EncodeIg2(kIg2KindNegatedPng, EncodeHse(png), 12345, "d.ig2"))));
  ASSERT_TRUE(w.AddMember("Pic|e.ig2", Str(EncodeIg2(kIg2KindRlle, EncodeRlle(source.get()), 99, "x\\E.png"))));
  ASSERT_TRUE(w.AddMember("Pic|f.rle", Str(EncodeRlle(source.get()))));
  ASSERT_TRUE(w.AddMember("Pic|g.bmp", Str(EncodeBmpFile(source.get()))));
  // A hand-built 24-bit copy of Sample that holds only the first three bytes of each pixel, so the
  // alpha is lost.
  DibPtr rgb = CreateDib(3, 2, 24);
  for (int y = 0; y < 2; ++y) {
    // Each row has 9 bytes of pixels. DibImageRow finds the start of each padded row, so the
    // padding bytes stay zero.
    for (int x = 0; x < 3; ++x) std::copy_n(Sample(x, y).begin(), 3, DibImageRow(rgb.get(), y) + 3 * x);
  }
  ASSERT_TRUE(w.AddMember("Pic|h.BMP", Str(EncodeBmpFile(rgb.get()))));
  // The name given to EncodeIg2 differs from the member's own name.
  ASSERT_TRUE(w.AddMember("Pic|wrongname.ig2", Str(EncodeIg2(kIg2KindNegatedPng, EncodeHse(png), 7, "other"))));
  ASSERT_TRUE(w.WriteFile(dir / "p.pak"));

  // The expected pixels for forms that carry no alpha: Sample with alpha set to 255.
  auto opaque = [](int x, int y) {
    Bgra p = Sample(x, y);
    p[3] = 255;
    return p;
  };
  // The folder is written as "pic|" while the members were stored under "Pic|".
  const std::string pak = dir / "p.pak|pic|";
  // "A.PNG" finds the member "a.png".
  for (const char* name : {"a.png", "b.hse", "c.mgf", "d.ig2", "g.bmp", "A.PNG"}) {
    ExpectPixels(ConvertTo32Bit(LoadPicture(pak + name), false).get(), 3, 2, Sample, name);
  }
  for (const char* name : {"e.ig2", "f.rle", "h.bmp"}) {  // 24-bit forms: opaque
    ExpectPixels(ConvertTo32Bit(LoadPicture(pak + name), false).get(), 3, 2, opaque, name);
  }
  EXPECT_EQ(LoadPicture(pak + "wrongname.ig2"), nullptr);  // the name keys the keystream
  // No member of that name exists.
  EXPECT_EQ(LoadPicture(pak + "a.gif"), nullptr);
  EXPECT_EQ(LoadPicture(pak + "missing.png"), nullptr);
  // With no extension LoadPicture finds nothing; LoadPictureAnyFormat below tries the candidates
  // itself.
  EXPECT_EQ(LoadPicture(pak + "a"), nullptr);
}

// The extension in the request is ignored, and members of the same base name are tried until one
// decodes.
TEST(PictureLoaderTest, AnyFormatTakesTheFirstThatDecodes) {
  TempDir dir;
  DibPtr red = MakeDib32(1, 1, [](int, int) { return Bgra{0, 0, 255, 255}; });
  DibPtr green = MakeDib32(1, 1, [](int, int) { return Bgra{0, 255, 0, 255}; });
  PakWriter w;
  ASSERT_TRUE(w.AddMember("x.png", Str(EncodePngRgba(green.get()))));
  ASSERT_TRUE(w.AddMember("x.rle", Str(EncodeRlle(red.get()))));
  ASSERT_TRUE(w.AddMember("y.ig2", std::string_view("broken")));
  ASSERT_TRUE(w.AddMember("y.bmp", Str(EncodeBmpFile(green.get()))));
  ASSERT_TRUE(w.WriteFile(dir / "a.pak"));
  // x.cpc does not exist, but x.png (green) and x.rle (red) do. The red RLE member is chosen, and
  // its fourth byte is 0 because the result is 24-bit and PixelAt copies three bytes.
  EXPECT_EQ(PixelAt(LoadPictureAnyFormat(dir / "a.pak|x.cpc").get(), 0, 0), (Bgra{0, 0, 255, 0}));
  // "broken" does not decode as y.ig2, so the next candidate, y.bmp, supplies green with its
  // alpha.
  EXPECT_EQ(PixelAt(LoadPictureAnyFormat(dir / "a.pak|y").get(), 0, 0), (Bgra{0, 255, 0, 255}));
  // No member has the base name z, so the result is null.
  EXPECT_EQ(LoadPictureAnyFormat(dir / "a.pak|z.png"), nullptr);
}

TEST(PictureLoaderTest, CompositePictures) {
  TempDir dir;
  DibPtr base = MakeDib32(4, 4, [](int, int) { return Bgra{0, 0, 0, 255}; });
  DibPtr face1 = MakeDib32(2, 2, [](int, int) { return Bgra{255, 255, 255, 255}; });
  PakWriter w;
  ASSERT_TRUE(w.AddMember("Chara|base.png", Str(EncodePngRgba(base.get()))));
  ASSERT_TRUE(w.AddMember("Chara|sub|face1.png", Str(EncodePngRgba(face1.get()))));
  // Row 1's part sits at (1, 2) with a 1 x 2 source rectangle; row 2's part is missing.
  ASSERT_TRUE(w.AddMember("Chara|girl.cpc", std::string_view("0,0,0,0,4,4,base.png\n"
                                                             "1,1,1,2,1,2,xxsub\\face1.png\n"
                                                             "2,1,0,0,2,2,xxnone.png\n")));
  ASSERT_TRUE(w.WriteFile(dir / "c.pak"));
  const std::string cpc = dir / "c.pak|Chara|girl.cpc";
  auto plain = [](int, int) { return Bgra{0, 0, 0, 255}; };
  // The part covers x 1 at y 2 and 3, a white 1 x 2 strip on the black base.
  auto withFace = [](int x, int y) { return (x == 1 && y >= 2) ? Bgra{255, 255, 255, 255} : Bgra{0, 0, 0, 255}; };
  ExpectPixels(LoadPicture(cpc + "#1").get(), 4, 4, withFace, "#1");
  // Without a number, only the base picture is drawn.
  ExpectPixels(LoadPicture(cpc).get(), 4, 4, plain, "no number");
  ExpectPixels(LoadPicture(cpc + "#0").get(), 4, 4, plain, "#0");
  // A part whose file is absent leaves the base untouched and does not fail the whole picture.
  ExpectPixels(LoadPicture(cpc + "#2").get(), 4, 4, plain, "missing part");
  // A number with no row of its own also gives just the base.
  ExpectPixels(LoadPicture(cpc + "#3").get(), 4, 4, plain, "past the rows");
  ExpectPixels(LoadPicture(dir / "c.pak|Chara|GIRL.CPC#1").get(), 4, 4, withFace, "case");
  // A .cpc member that does not exist gives null.
  EXPECT_EQ(LoadPicture(dir / "c.pak|Chara|boy.cpc#1"), nullptr);
}

// Builds an RLLE file by hand. The header holds the magic, little-endian 16-bit width and height,
// the bytes 0x18 0x00, the escape byte and nine zero bytes, which makes 20 bytes. Each block
// follows with its length as a little-endian 32-bit prefix.
std::string Rlle(int w, int h, uint8_t escape, const std::vector<std::string>& blocks, const char* magic = "RLLE") {
  std::string s = magic;
  s += static_cast<char>(w);
  s += static_cast<char>(w >> 8);
  s += static_cast<char>(h);
  s += static_cast<char>(h >> 8);
  // A string built with an explicit length keeps the embedded NUL.
  s += std::string("\x18\0", 2);
  s += static_cast<char>(escape);
  s += std::string(9, '\0');
  // The decoder reads one block per channel, in the order blue, green, red, as the cases below
  // show.
  for (const auto& b : blocks) {
    uint32_t n = static_cast<uint32_t>(b.size());
    s += std::string{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                     static_cast<char>(n >> 24)};
    s += b;
  }
  return s;
}

TEST(PictureLoaderTest, RlleCodes) {
  auto decode = [](const std::string& s) { return DecodeRlle(reinterpret_cast<const uint8_t*>(s.data()), s.size()); };
  // 3 x 1 picture; escape 0xEE. Blue: a zero-length run writes nothing, so
  // the next literal lands on pixel 0; then the escape value itself as a run
  // of 1, then a run that would pass the end (cut). Green: literals past the
  // end are ignored. Red: short (the rest stays 0).
  DibPtr dib = decode(
      Rlle(3, 1, 0xEE, {std::string("\xEE\x05\x00\x07\xEE\xEE\x01\xEE\x09\xFF", 10), "\x01\x02\x03\x04\x05", "\x08"},
           "rlle"));
  // The lower-case magic "rlle" is accepted as well.
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(PixelAt(dib.get(), 0, 0), (Bgra{0x07, 1, 8, 0}));
  EXPECT_EQ(PixelAt(dib.get(), 1, 0), (Bgra{0xEE, 2, 0, 0}));
  EXPECT_EQ(PixelAt(dib.get(), 2, 0), (Bgra{0x09, 3, 0, 0}));

  // Two rows of three 24-bit pixels: each stored row keeps its padding.
  dib = decode(Rlle(3, 2, 0xEE, {"\x01\x02\x03\x04\x05\x06", "", ""}));
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(PixelAt(dib.get(), 0, 0)[0], 4);  // stored row 1 is the top image row
  // The first three bytes fill the bottom image row, so that row's last pixel is 3.
  EXPECT_EQ(PixelAt(dib.get(), 2, 1)[0], 3);

  struct Bad {
    const char* what;
    std::string bytes;
  } bad[] = {
      {"magic", Rlle(1, 1, 0, {"a", "b", "c"}, "RLLX")},
      {"block past the end", Rlle(1, 1, 0, {"a", "b", "c"}).substr(0, 30)},
      {"missing block", Rlle(1, 1, 0, {"a", "b"})},
      {"width 0", Rlle(0, 1, 0, {"", "", ""})},
      {"absurd size", Rlle(20000, 1, 0, {"", "", ""})},
      {"header only", std::string("RLLE\1\0\1\0", 8)},
  };
  // Bad magic, a block running past the end, a missing third block, zero width, width 20000 and a
  // bare header each give null.
  for (const auto& b : bad) EXPECT_EQ(decode(b.bytes), nullptr) << b.what;
}

TEST(PictureLoaderTest, BrokenPicturesGiveNull) {
  DibPtr source = MakeDib32(3, 2, Sample);
  std::vector<uint8_t> png = EncodePngRgba(source.get());
  std::vector<uint8_t> bmp = EncodeBmpFile(source.get());
  // Half of the file, cut off in the middle of its chunks.
  std::vector<uint8_t> truncatedPng(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
  std::vector<uint8_t> corruptPng = png;
  corruptPng.at(corruptPng.size() - 20) ^= 0xFF;  // inside the image data or its checksum
  std::vector<uint8_t> hugePng = png;
  // IHDR width 0x00010000 (the chunk's checksum is then wrong as well).
  hugePng[16] = 0;
  hugePng[17] = 1;
  hugePng[18] = 0;
  hugePng[19] = 0;
  std::vector<uint8_t> notBm = bmp;
  notBm[0] = 'X';
  // Drops the file's last pixel byte.
  std::vector<uint8_t> shortBmp(bmp.begin(), bmp.end() - 1);
  std::vector<uint8_t> bigBmp = bmp;
  bigBmp[14 + 4] = 0xFF;  // width 0x....FF
  bigBmp[14 + 5] = 0xFF;
  struct Case {
    const char* what;
    // All four decoders share this signature, so one table can drive them.
    DibPtr (*decode)(const uint8_t*, size_t);
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"truncated png", DecodePng, truncatedPng},
      {"corrupt png", DecodePng, corruptPng},
      {"huge png", DecodePng, hugePng},
      {"empty png", DecodePng, {}},
      {"mgf too short", DecodeMgf, {1, 2, 3}},
      {"png as hse", DecodeHse, png},
      {"bmp magic", DecodeBmp, notBm},
      {"bmp truncated", DecodeBmp, shortBmp},
      {"bmp huge", DecodeBmp, bigBmp},
      {"bmp header only", DecodeBmp, {'B', 'M', 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.decode(c.bytes.data(), c.bytes.size()), nullptr) << c.what;
  EXPECT_EQ(DecodeIg2(reinterpret_cast<const uint8_t*>("\0\0\0\0\x02zz"), 7, "a.ig2"), nullptr);  // kind 2
}

TEST(PictureLoaderTest, BitmapFiles) {
  // 8-bit, two palette entries stored with biClrUsed 0 (meaning 256), top-down.
  std::string bmp = "BM";
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp += static_cast<char>(v >> (8 * i));
  };
  auto u16 = [&](uint16_t v) {
    bmp += static_cast<char>(v);
    bmp += static_cast<char>(v >> 8);
  };
  // The 14-byte file header, the 40-byte info header and 256 four-byte palette entries, followed
  // by two rows of 2 index bytes, each padded to 4.
  const uint32_t fileSize = 14 + 40 + 1024 + 8;
  u32(fileSize);
  u32(0);
  // The pixel data starts right after the full 256-entry table.
  u32(14 + 40 + 1024);
  u32(40);
  u32(2);
  u32(static_cast<uint32_t>(-2));  // top-down
  u16(1);
  u16(8);
  // Compression, image size, both resolutions and both colour counts are all zero.
  for (int i = 0; i < 6; ++i) u32(0);
  std::string table(1024, '\0');
  table[4] = 9;  // entry 1: blue 9
  table[6] = 7;  // red 7
  bmp += table;
  bmp += std::string("\x01\x00\0\0\x00\x01\0\0", 8);  // top row: 1 0; bottom row: 0 1
  DibPtr dib = DecodeBmp(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size());
  ASSERT_NE(dib, nullptr);
  // A count of 0 in the file comes back as 256 in both fields.
  EXPECT_EQ(dib->biClrUsed, 256u);
  EXPECT_EQ(dib->biClrImportant, 256u);
  // The height -2 is read as two rows, and the checks below show the top row (1 0) lands at y 0.
  EXPECT_EQ(DibHeight(dib.get()), 2);
  DibPtr full = ConvertTo32Bit(std::move(dib), false);
  // Index 1 gives blue 9 and red 7. A palette entry has no alpha, so without the flag the fourth
  // byte is 0.
  EXPECT_EQ(PixelAt(full.get(), 0, 0), (Bgra{9, 0, 7, 0}));
  EXPECT_EQ(PixelAt(full.get(), 1, 1), (Bgra{9, 0, 7, 0}));
  // Index 0 is the all-zero table entry.
  EXPECT_EQ(PixelAt(full.get(), 1, 0), (Bgra{0, 0, 0, 0}));

  // The writer's header, for a 24-bit picture with padded rows.
  DibPtr rgb = CreateDib(3, 2, 24);
  std::vector<uint8_t> file = EncodeBmpFile(rgb.get());
  // Each row has 3 pixels of 3 bytes, 9 bytes padded to 12, and two rows make 24 bytes; with the
  // 54 header bytes the file is 78 bytes in all.
  ASSERT_EQ(file.size(), 14u + 40u + 24u);
  EXPECT_EQ(file[2] | (file[3] << 8), 78);    // file size
  EXPECT_EQ(file[10] | (file[11] << 8), 54);  // pixel offset
}

}  // namespace
}  // namespace velmora
