/*
 * Writes pictures in the stored forms that PictureDecoders reads. PNG output goes through libpng
 * into a growing vector, and RLLE is built by hand from a histogram-chosen escape byte. .mgf, .hse
 * and .ig2 wrap PNG or RLLE bytes made by the caller. The .ig2 wrapper reuses ScrambleIg2, so the
 * same call encodes and decodes. Every function returns an empty vector when it refuses its input.
 */
#include "res/PictureEncoders.h"

#include <png.h>

#include <array>
#include <csetjmp>

#include "platform/ByteOrder.h"
#include "res/PictureDecoders.h"

namespace velmora {

namespace {

// libpng hands over encoded bytes in pieces, and each piece is appended to the output vector given
// to png_set_write_fn.
void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// The output is in memory, so there is nothing to flush.
void PngFlush(png_structp) {}
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

struct PngEncode {
  png_structp png = nullptr;
  png_infop info = nullptr;
};

bool RunPngEncode(PngEncode& state, const BitmapInfoHeader* picture, std::vector<uint8_t>& out) {
  // A libpng error longjmps here, and the caller then discards any bytes already written.
  if (setjmp(png_jmpbuf(state.png))) return false;
  png_set_write_fn(state.png, &out, &PngWrite, &PngFlush);
  png_set_IHDR(state.png, state.info, static_cast<png_uint_32>(DibWidth(picture)),
               static_cast<png_uint_32>(DibHeight(picture)), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(state.png, state.info);
  // Set after the header so that libpng swaps the DIB's blue-green-red-alpha bytes into PNG's
  // red-green-blue-alpha order while writing.
  png_set_bgr(state.png);
  // DibImageRow(picture, 0) is the top image row, which is the first row a PNG holds.
  for (int32_t y = 0; y < DibHeight(picture); ++y) {
    png_write_row(state.png, const_cast<png_bytep>(DibImageRow(picture, y)));
  }
  png_write_end(state.png, nullptr);
  return true;
}

}  // namespace

std::vector<uint8_t> EncodePngRgba(const BitmapInfoHeader* picture32) {
  std::vector<uint8_t> out;
  if (!picture32 || DibBitCount(picture32) != 32) return out;
  PngEncode state;
  state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngError, &PngWarning);
  if (!state.png) return out;
  state.info = png_create_info_struct(state.png);
  bool ok = state.info && RunPngEncode(state, picture32, out);
  png_destroy_write_struct(&state.png, state.info ? &state.info : nullptr);
  // A failed encode may have appended part of a stream already, so it is dropped.
  if (!ok) out.clear();
  return out;
}

std::vector<uint8_t> EncodeRlle(const BitmapInfoHeader* picture) {
  std::vector<uint8_t> out;
  if (!picture || (DibBitCount(picture) != 24 && DibBitCount(picture) != 32)) return out;
  const int32_t w = DibWidth(picture), h = DibHeight(picture);
  // Width and height are 16-bit fields in the RLLE header.
  if (w > 0xFFFF || h > 0xFFFF) return out;
  const size_t bpp = static_cast<size_t>(DibBitCount(picture) / 8);
  const size_t stride = DibStride(picture);
  const uint8_t* pixels = DibPixels(picture);
  // Counts every blue, green and red byte of every pixel; alpha and row padding are not counted.
  std::array<size_t, 256> use{};
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      for (size_t ch = 0; ch < 3; ++ch)
        ++use[pixels[static_cast<size_t>(y) * stride + static_cast<size_t>(x) * bpp + ch]];
    }
  }
  uint8_t escape = 0;
  for (int v = 1; v < 256; ++v) {
    // Strict less-than keeps the lowest value among equally rare ones, and a value that never
    // occurs is the best escape, since it never needs escaping.
    if (use[static_cast<size_t>(v)] < use[escape]) escape = static_cast<uint8_t>(v);
  }
  // Room for the header up front: without it GCC 12 warns in Release of an
  // overflow that cannot happen.
  out.reserve(kRlleHeaderSize);
  out.insert(out.end(), {'R', 'L', 'L', 'E'});
  platform::PutField(out, static_cast<uint16_t>(w), 2);
  platform::PutField(out, static_cast<uint16_t>(h), 2);
  // The header always says 24 bits, even for a 32-bit source, because only three channels are
  // stored.
  platform::PutField(out, 24, 2);
  out.push_back(escape);
  // Zero-fills the unused bytes up to the 20-byte header.
  out.resize(kRlleHeaderSize, 0);
  for (size_t ch = 0; ch < 3; ++ch) {
    // The channel in stored row order, each row's pixels in turn.
    std::vector<uint8_t> values;
    values.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* row = pixels + static_cast<size_t>(y) * stride;
      for (int32_t x = 0; x < w; ++x) values.push_back(row[static_cast<size_t>(x) * bpp + ch]);
    }
    std::vector<uint8_t> codes;
    for (size_t i = 0; i < values.size();) {
      size_t run = 1;
      while (i + run < values.size() && run < 255 && values[i + run] == values[i]) ++run;
      // Runs of 4 or more become escape, value, count, which is shorter: five 5s become 3 bytes. A
      // pixel equal to the escape must always be a triple, even for a run of 1, so the decoder
      // cannot take it as an escape.
      if (run >= 4 || values[i] == escape) {
        codes.insert(codes.end(), {escape, values[i], static_cast<uint8_t>(run)});
      } else {
        codes.insert(codes.end(), values.begin() + static_cast<std::ptrdiff_t>(i),
                     values.begin() + static_cast<std::ptrdiff_t>(i + run));
      }
      i += run;
    }
    // Each channel block is its code length followed by its codes, in blue, green, red order as
    // the decoder expects.
    platform::PutField(out, static_cast<uint32_t>(codes.size()), 4);
    out.insert(out.end(), codes.begin(), codes.end());
  }
  return out;
}

std::vector<uint8_t> EncodeMgf(const std::vector<uint8_t>& png) {
  std::vector<uint8_t> out = png;
  static const uint8_t kHead[8] = {'M', 'G', 'F', 0x1A, 0, 0, 0, 0};
  // Only the first 8 bytes change, and DecodeMgf passes over them when it reads the PNG.
  for (size_t i = 0; i < 8 && i < out.size(); ++i) out[i] = kHead[i];
  return out;
}

std::vector<uint8_t> EncodeHse(const std::vector<uint8_t>& png) {
  std::vector<uint8_t> out = png;
  // Byte negation is undone by negating again, which is how DecodeHse reads it back.
  for (uint8_t& b : out) b = static_cast<uint8_t>(-b);
  return out;
}

std::vector<uint8_t> EncodeIg2(uint8_t kind, const std::vector<uint8_t>& payload, uint32_t seed,
                               std::string_view pictureName) {
  std::vector<uint8_t> out;
  platform::PutField(out, seed, 4);
  out.push_back(kind);
  out.insert(out.end(), payload.begin(), payload.end());
  // The 5-byte header of seed and kind stays unscrambled, because the decoder must read the seed
  // before it can rebuild the keystream.
  ScrambleIg2(out.data() + 5, out.size() - 5, seed, pictureName);
  return out;
}

}  // namespace velmora
