/*
 * Decodes each stored picture form from bytes in memory into a packed DIB. PNG, .mgf and .hse all
 * end in one libpng pass that writes rows straight into the DIB. RLLE and BMP are parsed by hand,
 * with every length checked against the buffer before it is read. .ig2 strips a seed-and-kind
 * header, undoes a keystream that comes from the seed and the picture's name, and hands the rest
 * to the RLLE or negated-PNG decoder. Each path returns null on any failure and releases whatever
 * it had allocated.
 */
#include "res/PictureDecoders.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "base/MersenneTwister.h"
#include "platform/ByteOrder.h"
#include "platform/TextEncoding.h"

namespace velmora {

namespace {

// --- PNG -------------------------------------------------------------------

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

void PngRead(png_structp png, png_bytep out, png_size_t length) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  // Comparing against the bytes left rather than adding to pos cannot overflow; png_error ends in
  // PngError, which longjmps back to RunPngDecode.
  if (length > src->size - src->pos) png_error(png, "read past the end of the data");
  std::memcpy(out, src->data + src->pos, length);
  src->pos += length;
}

// The error handler must not return to libpng, so it jumps back to the setjmp in RunPngDecode,
// which then reports failure.
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// Everything that must survive a longjmp lives here, outside the frame that
// calls setjmp, and holds no object with a destructor.
struct PngDecode {
  // Locals changed between setjmp and longjmp are indeterminate afterwards, so these pointers live
  // in the caller's struct, where DecodePngAt can still free them after a failed decode.
  png_structp png = nullptr;
  png_infop info = nullptr;
  BitmapInfoHeader* dib = nullptr;
  png_bytep* rows = nullptr;
};

// Returns false on any libpng error; on success state.dib holds the picture.
bool RunPngDecode(PngDecode& state, PngSource& source, int sigBytes) {
  // A nonzero return means a libpng error jumped back here; whatever state holds by then is freed
  // by DecodePngAt.
  if (setjmp(png_jmpbuf(state.png))) return false;
  png_set_read_fn(state.png, &source, &PngRead);
  // The caller has already skipped sigBytes bytes (source.pos starts there), and this tells libpng
  // not to look for them: 8 for .mgf, whose head is not a PNG signature.
  png_set_sig_bytes(state.png, sigBytes);
  // Oversized pictures are refused while the header is read, before any row memory is sized from
  // them.
  png_set_user_limits(state.png, kMaxPictureSide, kMaxPictureSide);
  png_read_info(state.png, state.info);
  // The DIB stores blue before red, so libpng is asked to swap red and blue on output.
  png_set_bgr(state.png);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(state.png, state.info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
  if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide) return false;
  // The game handles 8-bit samples only; other depths are brought to 8 bits.
  if (depth == 16) png_set_strip_16(state.png);
  if (depth < 8) {
    if (colorType == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(state.png);
    // Unpacks 1, 2 or 4-bit samples, including palette indices, to one byte each, which fits the
    // 8-bit sample layout set up below.
    png_set_packing(state.png);
  }
  // Without this, png_read_image would not merge the passes of an interlaced picture into whole
  // rows.
  png_set_interlace_handling(state.png);
  png_read_update_info(state.png, state.info);

  int bitCount;
  int colors = 0;
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
      bitCount = 8;
      colors = 256;
      break;
    case PNG_COLOR_TYPE_RGB:
      bitCount = 24;
      break;
    case PNG_COLOR_TYPE_PALETTE:
      bitCount = 8;
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      // Two bytes per pixel, grey then alpha, which is the order ConvertTo32Bit reads for 16-bit
      // pictures.
      bitCount = 16;
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      bitCount = 32;
      break;
    default:
      return false;
  }
  png_colorp palette = nullptr;
  int paletteCount = 0;
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    if (png_get_PLTE(state.png, state.info, &palette, &paletteCount) == 0 || paletteCount < 1) return false;
    if (paletteCount > 256) paletteCount = 256;
    colors = paletteCount;
  }
  // Checks that the rows libpng will write after its transforms are exactly as wide as the DIB
  // rows, so png_read_image cannot write past a row; for example, a 100-pixel RGB row must be 300
  // bytes.
  if (png_get_rowbytes(state.png, state.info) != static_cast<size_t>(width) * static_cast<size_t>(bitCount / 8)) {
    return false;
  }
  // The DIB leaves the unique_ptr at once because it is kept in state, so that it survives a
  // longjmp; DecodePngAt wraps it again or frees it.
  state.dib = CreateDib(static_cast<int32_t>(width), static_cast<int32_t>(height), bitCount, colors).release();
  if (!state.dib) return false;
  uint8_t* table = DibColorTable(state.dib);
  if (palette) {
    for (int i = 0; i < paletteCount; ++i) {
      table[4 * i + 0] = palette[i].blue;
      table[4 * i + 1] = palette[i].green;
      table[4 * i + 2] = palette[i].red;
    }
  } else if (colorType == PNG_COLOR_TYPE_GRAY) {
    // A grey ramp, so that grey pictures convert like any 8-bit picture.
    for (int i = 0; i < 256; ++i) table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = static_cast<uint8_t>(i);
  }
  state.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
  if (!state.rows) return false;
  // Image row 0 goes to the DIB's top (last stored) row.
  for (png_uint_32 y = 0; y < height; ++y) state.rows[y] = DibImageRow(state.dib, static_cast<int32_t>(y));
  png_read_image(state.png, state.rows);
  png_read_end(state.png, nullptr);
  return true;
}

// Common body of DecodePng (sigBytes 0) and DecodeMgf (sigBytes 8).
DibPtr DecodePngAt(const uint8_t* data, size_t size, int sigBytes) {
  if (!data || size < static_cast<size_t>(sigBytes)) return nullptr;
  PngDecode state;
  PngSource source{data, size, static_cast<size_t>(sigBytes)};
  state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngError, &PngWarning);
  if (!state.png) return nullptr;
  state.info = png_create_info_struct(state.png);
  bool ok = state.info && RunPngDecode(state, source, sigBytes);
  // The info struct is passed only if it was created, and both structs are destroyed on success
  // and on failure alike.
  png_destroy_read_struct(&state.png, state.info ? &state.info : nullptr, nullptr);
  std::free(state.rows);
  if (!ok) {
    std::free(state.dib);
    return nullptr;
  }
  return DibPtr(state.dib);
}

// --- RLLE ------------------------------------------------------------------

DibPtr DecodeRlleImpl(const uint8_t* data, size_t size) {
  // Reads the RLLE layout described in the header, writing one colour channel per block into a 24-
  // or 32-bit DIB.
  if (!data || size < kRlleHeaderSize) return nullptr;
  if (!platform::EqualsAsciiNoCase(std::string_view(reinterpret_cast<const char*>(data), 4), "rlle")) return nullptr;
  int width = platform::LoadLe16(data + 4);
  int height = platform::LoadLe16(data + 6);
  int bitCount = platform::LoadLe16(data + 8);
  uint8_t escape = data[10];
  // Only 24 and 32 bits are accepted; any width or height checks are left to CreateDib.
  if (bitCount != 24 && bitCount != 32) return nullptr;
  DibPtr dib = CreateDib(width, height, bitCount);
  if (!dib) return nullptr;
  const size_t bytesPerPixel = static_cast<size_t>(bitCount / 8);
  const size_t stride = DibStride(dib.get());
  const size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
  uint8_t* pixels = DibPixels(dib.get());
  size_t pos = kRlleHeaderSize;
  // Channel 0, 1 and 2 are the byte offsets of blue, green and red within a pixel, so the three
  // blocks fill the same pixels in turn and a 32-bit DIB's fourth byte is never written here.
  for (size_t channel = 0; channel < 3; ++channel) {
    if (size - pos < 4) return nullptr;
    size_t length = platform::LoadLe32(data + pos);
    pos += 4;
    // The block must lie wholly inside the data; the next block begins right after it, even if
    // this one's codes stop early.
    if (length > size - pos) return nullptr;
    const uint8_t* code = data + pos;
    const uint8_t* end = code + length;
    pos += length;
    size_t p = 0;
    // Pixels run through the stored rows in order; each row keeps its padding.
    size_t x = 0;
    uint8_t* row = pixels;
    auto put = [&](uint8_t value) {
      row[x * bytesPerPixel + channel] = value;
      if (++x == static_cast<size_t>(width)) {
        x = 0;
        row += stride;
      }
      ++p;
    };
    // Decoding stops at the end of the block or at the last pixel; extra codes are ignored and
    // pixels that get no code keep what CreateDib put there.
    while (code < end && p < pixelCount) {
      uint8_t c = *code++;
      if (c != escape) {
        put(c);
        continue;
      }
      // An escape without both its value and count bytes ends this channel.
      if (end - code < 2) break;
      uint8_t value = code[0];
      // For example, with escape 0xFF the codes 10 FF 07 03 give one pixel of 10 and then three of
      // 7; a count of 0 writes nothing.
      size_t count = code[1];
      code += 2;
      // A run that would pass the last pixel is cut there.
      if (count > pixelCount - p) count = pixelCount - p;
      for (size_t i = 0; i < count; ++i) put(value);
    }
  }
  return dib;
}

// --- BMP -------------------------------------------------------------------

DibPtr DecodeBmpImpl(const uint8_t* data, size_t size) {
  constexpr size_t kFileHeader = 14;
  // A BMP file begins with "BM" and a 14-byte file header, followed by an info header at least as
  // large as BitmapInfoHeader.
  if (!data || size < kFileHeader + sizeof(BitmapInfoHeader) || data[0] != 'B' || data[1] != 'M') return nullptr;
  uint32_t fileSize = platform::LoadLe32(data + 2);
  uint32_t pixelOffset = platform::LoadLe32(data + 10);
  // The packed DIB is the next fileSize - 14 bytes (all the rest when the
  // field is 0 or larger than the file).
  size_t end = (fileSize != 0 && fileSize >= kFileHeader && fileSize <= size) ? fileSize : size;
  const uint8_t* h = data + kFileHeader;
  size_t available = end - kFileHeader;
  if (available < sizeof(BitmapInfoHeader)) return nullptr;
  uint32_t headerSize = platform::LoadLe32(h);
  int32_t width = static_cast<int32_t>(platform::LoadLe32(h + 4));
  int32_t rawHeight = static_cast<int32_t>(platform::LoadLe32(h + 8));
  int bitCount = platform::LoadLe16(h + 14);
  uint32_t compression = platform::LoadLe32(h + 16);
  uint32_t clrUsed = platform::LoadLe32(h + 32);
  // headerSize may exceed BitmapInfoHeader (later header versions), and the colour table begins
  // after the full header; compressed bitmaps are refused.
  if (headerSize < sizeof(BitmapInfoHeader) || headerSize > available || compression != 0) return nullptr;
  // Negating INT32_MIN would overflow, so that height cannot be read as top-down.
  if (rawHeight == INT32_MIN) return nullptr;
  const bool topDown = rawHeight < 0;
  int32_t height = topDown ? -rawHeight : rawHeight;
  // An 8-bit file with clrUsed 0 gets 256 colours, a 4-bit file 16.
  if (bitCount <= 8 && clrUsed == 0) clrUsed = 1u << bitCount;
  if (clrUsed > 256 && bitCount <= 8) return nullptr;
  // Each colour table entry is 4 bytes, and all of them must fit between the header and end.
  if (clrUsed > (available - headerSize) / 4) return nullptr;
  DibPtr dib = CreateDib(width, height, bitCount, bitCount <= 8 ? static_cast<int>(clrUsed) : -1);
  if (!dib) return nullptr;
  const uint8_t* table = h + headerSize;
  // Table entries are counted even above 8 bits, where they are skipped over but not copied.
  size_t tableBytes = 4 * static_cast<size_t>(clrUsed);
  if (bitCount <= 8) std::memcpy(DibColorTable(dib.get()), table, tableBytes);
  dib->biClrImportant = dib->biClrUsed;
  // Pixels follow the colour table, unless the file header points further on.
  size_t pixelStart = kFileHeader + headerSize + tableBytes;
  // The file header's pixel offset is taken only if it points past the table and before end, so a
  // wrong offset falls back to the computed start.
  if (pixelOffset > pixelStart && pixelOffset < end) pixelStart = pixelOffset;
  size_t imageSize = dib->biSizeImage;
  if (end - pixelStart < imageSize) return nullptr;
  const uint8_t* src = data + pixelStart;
  const size_t stride = DibStride(dib.get());
  // Bottom-up files already store rows in DIB order, so one copy is enough; top-down rows are
  // placed one by one, with file row y going to image row y.
  if (!topDown) {
    std::memcpy(DibPixels(dib.get()), src, imageSize);
  } else {
    for (int32_t y = 0; y < height; ++y) std::memcpy(DibImageRow(dib.get(), y), src + y * stride, stride);
  }
  return dib;
}

}  // namespace

DibPtr DecodePng(const uint8_t* data, size_t size) { return DecodePngAt(data, size, 0); }

DibPtr DecodeMgf(const uint8_t* data, size_t size) { return DecodePngAt(data, size, 8); }

// Negation is its own inverse mod 256 (0x89 becomes 0x77 and back), so a copy is negated and read
// as a plain PNG.
DibPtr DecodeHse(const uint8_t* data, size_t size) {
  if (!data) return nullptr;
  std::vector<uint8_t> png(data, data + size);
  for (uint8_t& b : png) b = static_cast<uint8_t>(-b);
  return DecodePng(png.data(), png.size());
}

DibPtr DecodeBmp(const uint8_t* data, size_t size) { return DecodeBmpImpl(data, size); }

DibPtr DecodeRlle(const uint8_t* data, size_t size) { return DecodeRlleImpl(data, size); }

std::string Ig2KeyName(std::string_view pictureName) {
  size_t sep = pictureName.rfind('|');
  // A '|' pipe separator takes precedence, so only a path with no '|' is split at '\' or '/'.
  if (sep == std::string_view::npos) sep = pictureName.find_last_of("\\/");
  std::string_view base = sep == std::string_view::npos ? pictureName : pictureName.substr(sep + 1);
  size_t dot = base.rfind('.');
  // Only the last '.' of the base name is cut: "pics|Title.IG2" gives "title".
  if (dot != std::string_view::npos) base = base.substr(0, dot);
  return platform::ToLowerAscii(std::string(base));
}

void ScrambleIg2(uint8_t* data, size_t size, uint32_t seed, std::string_view pictureName) {
  uint64_t k = 0;
  // For example, name "ab" gives k = (97+31) + (98+31) = 257, so 257 outputs are discarded and
  // then at most 2056 bytes are XORed.
  for (unsigned char c : Ig2KeyName(pictureName)) k += c + kIg2NameAddend;
  CMersenneTwister mt(seed);
  for (uint64_t i = 0; i < k; ++i) mt.Next();
  uint64_t count = kIg2ScrambleMultiple * k;
  if (count > size) count = size;
  // Only the low byte of each generator output is used, and the same stream XORed twice restores
  // the data.
  for (uint64_t i = 0; i < count; ++i) data[i] ^= static_cast<uint8_t>(mt.Next());
}

DibPtr DecodeIg2(const uint8_t* data, size_t size, std::string_view pictureName) {
  if (!data || size < 5) return nullptr;
  uint32_t seed = platform::LoadLe32(data);
  uint8_t kind = data[4];
  // The seed is the first 4 bytes, little-endian, and the fifth byte selects the payload form; any
  // other kind gives null.
  if (kind != kIg2KindRlle && kind != kIg2KindNegatedPng) return nullptr;
  // The scramble is undone in a copy so the caller's buffer is left as it was.
  std::vector<uint8_t> bytes(data + 5, data + size);
  ScrambleIg2(bytes.data(), bytes.size(), seed, pictureName);
  return kind == kIg2KindRlle ? DecodeRlle(bytes.data(), bytes.size()) : DecodeHse(bytes.data(), bytes.size());
}

}  // namespace velmora
