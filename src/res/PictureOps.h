// Operations on pictures (packed DIBs) before they become textures: colour
// filters, scaling, rectangle copy and alpha blend, reduction to A4R4G4B4 and
// the bitmap-file writer. All but the filters and the writer work on 32-bit
// pictures (blue, green, red, alpha). Called on the thread that prepares
// textures (the frame thread) or by tools; nothing is kept between calls, so
// pictures may be prepared on several threads at once.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "res/PackedDib.h"

namespace velmora {

// --- colour filters ---------------------------------------------------------

// The filters by number: 0 "none", 1 "grayscale", 2 "red", 3 "green",
// 4 "blue", 5 "sepia", 6 "sepiablue", 7 "sepiagreen".
int ColorFilterNumber(std::string_view name);  // case ignored; -1 for no match
// Applies filter `number`: to the colour table of an 8-bit picture, to the
// pixels of a 24- or 32-bit one (16-bit pictures are left alone). Alpha never
// changes. False when `number` is no filter (0 or -1) or there is no picture.
bool ApplyColorFilter(BitmapInfoHeader* picture, int number);
// Filters one pixel (blue, green, red) with filter `number`.
void FilterPixel(int number, uint8_t& b, uint8_t& g, uint8_t& r);

// --- scaling ----------------------------------------------------------------

// A new picture scaled by the factors, in passes of 0.5..2 each; the input is
// left as it was. Null for a factor that is not a positive finite number, a
// result outside 1..kMaxPictureSide or a picture that is not 32-bit.
DibPtr ScalePicture(const BitmapInfoHeader* picture, double xFactor, double yFactor);

// --- copy and blend ---------------------------------------------------------

struct PictureRect {
  int left, top, right, bottom;  // source pixels from the top-left corner
};

// Copies the rectangle of `src` to (x, y) of `dst` (top-left origin),
// clipped to both pictures. Both must have the same bitcount (8, 16, 24 or
// 32), else nothing happens.
void CopyRect(BitmapInfoHeader* dst, int x, int y, const PictureRect& rect, const BitmapInfoHeader* src);
// Blends the rectangle of a 32-bit `src` over a 32-bit `dst`: colour =
// M(s, A) + M(d, 255 - A), alpha = D + A - M(A, D), M(x, y) = x * y / 255.
void BlendRect(BitmapInfoHeader* dst, int x, int y, const PictureRect& rect, const BitmapInfoHeader* src);
// The 256 x 256 table M(x, y) = x * y / 255 (truncated), built on first use.
const uint8_t* MultiplyTable();

// --- reduction and writing --------------------------------------------------

// A new 16-bit picture of A4R4G4B4 words (blue in the low bits) made with
// Floyd-Steinberg error diffusion on the colour channels, from a 24- or
// 32-bit picture; null for others.
DibPtr ReduceTo4444(const BitmapInfoHeader* picture);

// The picture as a Windows bitmap file: a 14-byte file header and the packed
// DIB (header, colour table, pixels).
std::vector<uint8_t> EncodeBmpFile(const BitmapInfoHeader* picture);
// Writes EncodeBmpFile to an open file; false when the write fails.
bool WriteBmpFile(const BitmapInfoHeader* picture, FILE* file);

}  // namespace velmora
