/*
 * Implements the picture operations on packed DIBs as pixel loops over DibImageRow or DibPixels
 * and the pictures' strides. A filter name maps to its index in kFilterNames, and each filter
 * number runs through one switch in FilterOne, which FilterPixels instantiates once per number.
 * ScalePicture splits a factor into passes of 0.5..2 done by ScalePass, which uses HalvePixels for
 * exact halvings. CopyRect and BlendRect share ClipRect, and BlendRect multiplies through the
 * table that MultiplyTable builds once. That table is the only state kept between calls;
 * ReduceTo4444 and the bitmap writer build new outputs from their inputs.
 */
#include "res/PictureOps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/ByteOrder.h"
#include "platform/TextEncoding.h"

namespace velmora {

namespace {

// A name's position is its filter number, so the order must match the cases of FilterOne and the
// kFilters table in ApplyColorFilter.
constexpr std::string_view kFilterNames[] = {"none", "grayscale", "red",       "green",
                                             "blue", "sepia",     "sepiablue", "sepiagreen"};
// The blue-difference and red-difference offsets that the tone filters combine with a pixel's
// luma.
struct Chroma {
  int cb, cr;
};
// Chroma of the tone filters 5, 6, 7.
constexpr Chroma kToneChroma[] = {{-25, 12}, {10, -12}, {-15, -15}};

// Saturates to 0..255: 270 gives 255 and -4 gives 0.
uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Clips a copy or blend; false when nothing is left. On success `rect` is
// the source area and (x, y) its destination.
bool ClipRect(const BitmapInfoHeader* dst, int& x, int& y, PictureRect& rect, const BitmapInfoHeader* src) {
  // The rectangle is first cut to the source. A negative destination offset then moves the source
  // corner, so the part hanging off the left or top is dropped, and the size is cut to what fits
  // at (x, y). Example: a 100 x 50 source, rect (0, 0, 100, 50), x = -10, y = 5 and a 64 x 40
  // destination give rect (10, 0, 74, 35) at (0, 5).
  rect.left = std::max(rect.left, 0);
  rect.top = std::max(rect.top, 0);
  rect.right = std::min(rect.right, DibWidth(src));
  rect.bottom = std::min(rect.bottom, DibHeight(src));
  if (x < 0) {
    rect.left -= x;
    x = 0;
  }
  if (y < 0) {
    rect.top -= y;
    y = 0;
  }
  rect.right = std::min(rect.right, rect.left + (DibWidth(dst) - x));
  rect.bottom = std::min(rect.bottom, rect.top + (DibHeight(dst) - y));
  return rect.right > rect.left && rect.bottom > rect.top;
}

// One scaling pass with factors of at most 2 each.
// An exact halving of an even-sized picture: both taps of every pixel weigh
// 128, so the pass reduces to halved sums, truncated as the general pass
// truncates them (each row pair, then the two rows). Save thumbnails are
// three of these before their last pass.
void HalvePixels(const BitmapInfoHeader* src, BitmapInfoHeader* out) {
  const size_t srcStride = DibStride(src), outStride = DibStride(out);
  const size_t bytes = static_cast<size_t>(DibWidth(out)) * 4;
  const uint8_t* srcPixels = DibPixels(src);
  uint8_t* outPixels = DibPixels(out);
  for (int32_t y = 0; y < DibHeight(out); ++y) {
    // Output row y reads source rows 2y and 2y + 1; the even height keeps row 2y + 1 inside the
    // picture.
    const uint8_t* row0 = srcPixels + static_cast<size_t>(y) * 2 * srcStride;
    const uint8_t* row1 = row0 + srcStride;
    uint8_t* o = outPixels + static_cast<size_t>(y) * outStride;
    for (size_t i = 0; i < bytes; ++i) {
      // Output byte i is channel i & 3 of pixel i / 4, taken from source pixel 2 * (i / 4) and the
      // pixel after it. For example, i = 5 reads bytes 9 and 13 (green of pixels 2 and 3) in both
      // rows.
      const size_t a = (i & ~size_t{3}) * 2 + (i & 3);
      const unsigned s0 = (row0[a] + row0[a + 4]) >> 1, s1 = (row1[a] + row1[a + 4]) >> 1;
      o[i] = static_cast<uint8_t>((s0 + s1) >> 1);
    }
  }
}

DibPtr ScalePass(const BitmapInfoHeader* src, double fx, double fy) {
  // The factors truncated to 1/256 steps; they set only the sampling offset and select the halving
  // path, never the size.
  const int64_t FX = static_cast<int64_t>(fx * 256);
  const int64_t FY = static_cast<int64_t>(fy * 256);
  const int64_t w = DibWidth(src), h = DibHeight(src);
  // The new size comes from the exact factor: (size * F) >> 8 with F cut to
  // 1/256 would make the 69 rows of a save thumbnail 68.
  const int64_t nw = static_cast<int64_t>(static_cast<double>(w) * fx + 1e-6);
  const int64_t nh = static_cast<int64_t>(static_cast<double>(h) * fy + 1e-6);
  // A size outside 1..kMaxPictureSide fails the pass, and ScalePicture then returns null.
  if (nw < 1 || nh < 1 || nw > kMaxPictureSide || nh > kMaxPictureSide) return nullptr;
  DibPtr out = CreateDib(static_cast<int32_t>(nw), static_cast<int32_t>(nh), 32);
  if (!out) return nullptr;
  // Only an exact 0.5 in both directions on even sizes takes HalvePixels; an odd side goes through
  // the taps below.
  if (FX == 128 && FY == 128 && w % 2 == 0 && h % 2 == 0) {
    HalvePixels(src, out.get());
    return out;
  }
  // Sample positions in 1/256 pixel: the first source column or row and the
  // weight of the next one. Positions past the last column or row (factors
  // of 1 or more) repeat the last one.
  struct Tap {
    int64_t first, second;
    uint32_t w0, w1;
  };
  auto taps = [](int64_t size, int64_t newSize, int64_t factor) {
    std::vector<Tap> t(static_cast<size_t>(newSize));
    for (int64_t i = 0; i < newSize; ++i) {
      // The output index mapped to a source position in 1/256 pixel, shifted by 256 - factor. When
      // halving (factor 128), s = 512i + 128, so output 0 weighs columns 0 and 1 by 128 each and
      // output 1 weighs columns 2 and 3. When doubling (factor 512), the shift is -256, so the
      // first outputs clip to column 0.
      int64_t s = (i * 256 * size) / newSize + (256 - factor);
      if (s < 0) s = 0;
      Tap& tap = t[static_cast<size_t>(i)];
      tap.first = std::min<int64_t>(s >> 8, size - 1);
      // At the last column both taps name the same column, so reads stay inside the row.
      tap.second = std::min<int64_t>((s >> 8) + 1, size - 1);
      tap.w1 = static_cast<uint32_t>(s & 255);
      tap.w0 = 256 - tap.w1;
    }
    return t;
  };
  const std::vector<Tap> columns = taps(w, nw, FX);
  const std::vector<Tap> rows = taps(h, nh, FY);
  const uint8_t* srcPixels = DibPixels(src);
  const size_t srcStride = DibStride(src);
  uint8_t* outPixels = DibPixels(out.get());
  const size_t outStride = DibStride(out.get());
  for (int64_t y = 0; y < nh; ++y) {
    const Tap& ry = rows[static_cast<size_t>(y)];
    const uint8_t* row0 = srcPixels + static_cast<size_t>(ry.first) * srcStride;
    const uint8_t* row1 = srcPixels + static_cast<size_t>(ry.second) * srcStride;
    uint8_t* o = outPixels + static_cast<size_t>(y) * outStride;
    for (int64_t x = 0; x < nw; ++x) {
      const Tap& cx = columns[static_cast<size_t>(x)];
      const size_t a = static_cast<size_t>(cx.first) * 4, b = static_cast<size_t>(cx.second) * 4;
      for (size_t ch = 0; ch < 4; ++ch) {
        // Each of the two rows is blended across columns first, each sum shifted down by 8. The
        // two results are then combined with the row weights; since w0 + w1 = 256, v stays within
        // 0..255.
        uint32_t s0 = (row0[a + ch] * cx.w0 + row0[b + ch] * cx.w1) >> 8;
        uint32_t s1 = (row1[a + ch] * cx.w0 + row1[b + ch] * cx.w1) >> 8;
        uint32_t v = (s0 * ry.w0 + s1 * ry.w1) >> 8;
        o[static_cast<size_t>(x) * 4 + ch] = static_cast<uint8_t>(v > 255 ? 255 : v);
      }
    }
  }
  return out;
}

}  // namespace

// A linear search with ASCII case ignored, so "NONE" gives 0 and an unknown name gives -1.
int ColorFilterNumber(std::string_view name) {
  for (size_t i = 0; i < std::size(kFilterNames); ++i) {
    if (platform::EqualsAsciiNoCase(name, kFilterNames[i])) return static_cast<int>(i);
  }
  return -1;
}

namespace {

[[gnu::always_inline]] inline void FilterOne(int number, uint8_t& b, uint8_t& g, uint8_t& r) {
  switch (number) {
    case 1:
      // A truncated average: (10, 20, 31) becomes 20 in all three channels.
      b = g = r = static_cast<uint8_t>((b + g + r) / 3);
      break;
    case 2:
      b = r;
      g = r = 0;
      break;
    case 3:
      b = r = 0;
      break;
    case 4:
      r = g;
      b = g = 0;
      break;
    case 5:
    case 6:
    case 7: {
      // Numbers 5..7 select entries 0..2.
      const Chroma c = kToneChroma[number - 5];
      // Luma uses BT.601 weights scaled to 255, which sum to 254, so white gives 254. The chroma
      // offsets are then turned back into colours with the usual YCbCr coefficients scaled by 255,
      // and the results are clamped. Sepia on white: y = 254, red 270 clamps to 255, green 253,
      // blue 209.
      const int y = (76 * r + 149 * g + 29 * b) / 255;
      const int nr = (255 * y + 357 * c.cr + 0 * c.cb) / 255;
      const int ng = (255 * y - 182 * c.cr - 87 * c.cb) / 255;
      const int nb = (255 * y + 0 * c.cr + 451 * c.cb) / 255;
      r = Clamp255(nr);
      g = Clamp255(ng);
      b = Clamp255(nb);
      break;
    }
    // Number 0 and numbers past 7 leave the pixel unchanged.
    default:
      break;
  }
}

// The pixels of a 24- or 32-bit picture through filter kNumber: with the
// number known here, each filter's loop is straight code.
template <int kNumber>
void FilterPixels(BitmapInfoHeader* picture, size_t bpp) {
  const int32_t w = DibWidth(picture);
  for (int32_t y = 0; y < DibHeight(picture); ++y) {
    uint8_t* p = DibImageRow(picture, y);
    // Only bytes 0..2 go to the filter, so the alpha byte of a 32-bit pixel is never touched.
    for (int32_t x = 0; x < w; ++x, p += bpp) FilterOne(kNumber, p[0], p[1], p[2]);
  }
}

}  // namespace

// The same switch as the picture filters, exposed for single pixels.
void FilterPixel(int number, uint8_t& b, uint8_t& g, uint8_t& r) { FilterOne(number, b, g, r); }

bool ApplyColorFilter(BitmapInfoHeader* picture, int number) {
  // Only positive numbers filter: -1 from ColorFilterNumber and 0 ("none") return false before the
  // picture is touched.
  if (!picture || number <= 0) return false;
  const int bits = DibBitCount(picture);
  if (bits == 8) {
    uint8_t* t = DibColorTable(picture);
    // Only the biClrUsed 4-byte table entries (blue, green, red, reserved) change and the indices
    // stay, so all pixels sharing an index get the same filtered colour.
    for (uint32_t i = 0; i < picture->biClrUsed; ++i) FilterOne(number, t[4 * i], t[4 * i + 1], t[4 * i + 2]);
    return true;
  }
  if (bits == 24 || bits == 32) {
    // Index 0 is never called because number > 0 here; bits / 8 is the pixel step, 3 or 4.
    static constexpr void (*kFilters[])(BitmapInfoHeader*, size_t) = {
        nullptr,          &FilterPixels<1>, &FilterPixels<2>, &FilterPixels<3>,
        &FilterPixels<4>, &FilterPixels<5>, &FilterPixels<6>, &FilterPixels<7>};
    // Numbers past the last filter change nothing.
    if (number < static_cast<int>(std::size(kFilters))) kFilters[number](picture, static_cast<size_t>(bits / 8));
  }
  // True also for 16-bit pictures and numbers past 7, although nothing changed.
  return true;
}

DibPtr ScalePicture(const BitmapInfoHeader* picture, double xFactor, double yFactor) {
  if (!picture || DibBitCount(picture) != 32) return nullptr;
  // The form !(x > 0) also rejects NaN.
  if (!(xFactor > 0) || !(yFactor > 0) || !std::isfinite(xFactor) || !std::isfinite(yFactor)) return nullptr;
  DibPtr current;
  double remainX = xFactor, remainY = yFactor;
  // Each pass scales by at most 2 and at least 0.5; what is left over is
  // exactly 1 once it falls inside that range, so the loop ends.
  for (int pass = 0; pass < 64 && !(remainX == 1.0 && remainY == 1.0); ++pass) {
    const double ax = std::clamp(remainX, 0.5, 2.0), ay = std::clamp(remainY, 0.5, 2.0);
    // Each pass reads the previous pass's output, which is freed when current is replaced; the
    // caller's picture is only read.
    DibPtr next = ScalePass(current ? current.get() : picture, ax, ay);
    if (!next) return nullptr;
    current = std::move(next);
    remainX /= ax;
    remainY /= ay;
  }
  // With both factors exactly 1 no pass runs and a copy is returned, so the caller always gets a
  // new picture.
  return current ? std::move(current) : CloneDib(picture);
}

const uint8_t* MultiplyTable() {
  // A function-local static is initialised once, even with concurrent first calls. It is indexed
  // by x * 256 + y, e.g. M(128, 128) = 16384 / 255 = 64.
  static const std::array<uint8_t, 65536> table = [] {
    std::array<uint8_t, 65536> t{};
    for (int x = 0; x < 256; ++x) {
      for (int y = 0; y < 256; ++y) t[static_cast<size_t>(x * 256 + y)] = static_cast<uint8_t>(x * y / 255);
    }
    return t;
  }();
  return table.data();
}

void CopyRect(BitmapInfoHeader* dst, int x, int y, const PictureRect& rect, const BitmapInfoHeader* src) {
  // Different bitcounts do nothing; 8-bit pictures copy indices without looking at either colour
  // table.
  if (!dst || !src || DibBitCount(dst) != DibBitCount(src)) return;
  PictureRect r = rect;
  if (!ClipRect(dst, x, y, r, src)) return;
  const size_t bpp = static_cast<size_t>(DibBitCount(src) / 8);
  const size_t bytes = static_cast<size_t>(r.right - r.left) * bpp;
  for (int i = 0; i < r.bottom - r.top; ++i) {
    std::memcpy(DibImageRow(dst, y + i) + static_cast<size_t>(x) * bpp,
                DibImageRow(src, r.top + i) + static_cast<size_t>(r.left) * bpp, bytes);
  }
}

void BlendRect(BitmapInfoHeader* dst, int x, int y, const PictureRect& rect, const BitmapInfoHeader* src) {
  if (!dst || !src || DibBitCount(dst) != 32 || DibBitCount(src) != 32) return;
  PictureRect r = rect;
  if (!ClipRect(dst, x, y, r, src)) return;
  const uint8_t* m = MultiplyTable();
  const int width = r.right - r.left;
  for (int i = 0; i < r.bottom - r.top; ++i) {
    uint8_t* d = DibImageRow(dst, y + i) + static_cast<size_t>(x) * 4;
    const uint8_t* s = DibImageRow(src, r.top + i) + static_cast<size_t>(r.left) * 4;
    for (int k = 0; k < width; ++k, d += 4, s += 4) {
      // Source alpha weighs the source colour and its complement weighs the destination; the two
      // truncated products sum to at most 255, so the byte does not wrap.
      const unsigned a = s[3], inv = 255 - a;
      d[0] = static_cast<uint8_t>(m[s[0] * 256 + a] + m[d[0] * 256 + inv]);
      d[1] = static_cast<uint8_t>(m[s[1] * 256 + a] + m[d[1] * 256 + inv]);
      d[2] = static_cast<uint8_t>(m[s[2] * 256 + a] + m[d[2] * 256 + inv]);
      // D = 128 and A = 128 give 128 + 128 - 64 = 192; A = 255 gives 255, and A = 0 leaves D.
      d[3] = static_cast<uint8_t>(d[3] + a - m[a * 256 + d[3]]);
    }
  }
}

DibPtr ReduceTo4444(const BitmapInfoHeader* picture) {
  if (!picture || (DibBitCount(picture) != 24 && DibBitCount(picture) != 32)) return nullptr;
  const int32_t w = DibWidth(picture), h = DibHeight(picture);
  DibPtr out = CreateDib(w, h, 16);
  if (!out) return nullptr;
  const bool hasAlpha = DibBitCount(picture) == 32;
  const size_t bpp = hasAlpha ? 4 : 3;
  const size_t srcStride = DibStride(picture), outStride = DibStride(out.get());
  const uint8_t* srcPixels = DibPixels(picture);
  uint8_t* outPixels = DibPixels(out.get());
  // Colour values as floats for two rows: cur is the row being quantised with its error already
  // added, next is the row below that collects diffused error.
  std::vector<float> cur(static_cast<size_t>(w) * 3), next(static_cast<size_t>(w) * 3);
  auto load = [&](std::vector<float>& buf, int32_t row) {
    const uint8_t* p = srcPixels + static_cast<size_t>(row) * srcStride;
    for (int32_t x = 0; x < w; ++x) {
      for (size_t ch = 0; ch < 3; ++ch) buf[static_cast<size_t>(x) * 3 + ch] = p[static_cast<size_t>(x) * bpp + ch];
    }
  };
  // The sum is capped at 255 but not at 0; a negative value rounds and clamps to level 0.
  auto addError = [](float& target, float amount) { target = std::min(target + amount, 255.0f); };
  load(cur, 0);
  for (int32_t row = 0; row < h; ++row) {
    const bool hasNext = row + 1 < h;
    // next is reloaded from the source before this row's pixels diffuse into it. Each row
    // therefore starts from its own values plus only the error from the row above.
    if (hasNext) load(next, row + 1);
    const uint8_t* src = srcPixels + static_cast<size_t>(row) * srcStride;
    uint8_t* o = outPixels + static_cast<size_t>(row) * outStride;
    for (int32_t x = 0; x < w; ++x) {
      unsigned level[3];
      for (size_t ch = 0; ch < 3; ++ch) {
        const size_t i = static_cast<size_t>(x) * 3 + ch;
        const float value = cur[i];
        const float rounded = std::clamp(std::round(value), 0.0f, 255.0f);
        // The level is the top nibble of the rounded value, and the error is measured against
        // level * 16. Example: 200 gives level 12 and error 8, passing 3.5 to the right, 1.5
        // below-left, 2.5 below and 0.5 below-right.
        level[ch] = static_cast<unsigned>(rounded) >> 4;
        const float error = value - static_cast<float>(level[ch] * 16);
        if (x + 1 < w) addError(cur[i + 3], error * 7 / 16);
        if (hasNext) {
          if (x > 0) addError(next[i - 3], error * 3 / 16);
          addError(next[i], error * 5 / 16);
          if (x + 1 < w) addError(next[i + 3], error * 1 / 16);
        }
      }
      // Alpha is not dithered: it keeps its top nibble, and 24-bit input gets 15.
      const unsigned alpha = hasAlpha ? (src[static_cast<size_t>(x) * 4 + 3] >> 4) : 15;
      // level[0] comes from byte 0 (blue) and level[2] from byte 2 (red); the word is stored low
      // byte first.
      const uint16_t word = static_cast<uint16_t>((alpha << 12) | (level[2] << 8) | (level[1] << 4) | level[0]);
      o[static_cast<size_t>(x) * 2] = static_cast<uint8_t>(word);
      o[static_cast<size_t>(x) * 2 + 1] = static_cast<uint8_t>(word >> 8);
    }
    // The row below becomes current; the old row's buffer is overwritten by the next load.
    std::swap(cur, next);
  }
  return out;
}

std::vector<uint8_t> EncodeBmpFile(const BitmapInfoHeader* picture) {
  std::vector<uint8_t> out;
  if (!picture) return out;
  // The sizes count padded rows, so pictures whose rows are padded are
  // written whole.
  const size_t dibSize = DibByteSize(picture);
  // The offset of the pixels: 14 file-header bytes, the info header and 4 bytes for each
  // colour-table entry.
  const uint32_t headerBytes = 14 + picture->biSize + 4 * picture->biClrUsed;
  const uint32_t fileSize = static_cast<uint32_t>(14 + dibSize);
  out.reserve(14 + dibSize);
  auto put32 = [&](uint32_t v) { platform::PutField(out, v, 4); };
  out.push_back('B');
  out.push_back('M');
  put32(fileSize);
  put32(0);  // both reserved words
  put32(headerBytes);
  const uint8_t* block = reinterpret_cast<const uint8_t*>(picture);
  // The block is copied from the header's address for dibSize bytes, so header, colour table and
  // pixels must be contiguous, as in a packed DIB.
  out.insert(out.end(), block, block + dibSize);
  return out;
}

bool WriteBmpFile(const BitmapInfoHeader* picture, FILE* file) {
  if (!picture || !file) return false;
  std::vector<uint8_t> bytes = EncodeBmpFile(picture);
  // A short write gives false.
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}  // namespace velmora
