// The in-memory picture: a packed device-independent bitmap in one malloc
// block. A 40-byte header, biClrUsed colour-table entries (blue, green, red,
// reserved), then the pixel rows, bottom-up (the last image row first), each
// padded to a multiple of 4 bytes. Pixel bytes are blue, green, red (then
// alpha for 32 bits); a 16-bit picture holds grey and alpha; an 8-bit one
// holds colour-table indices.
//
// Every picture made here has a checked header: 1..16384 pixels on a side,
// a bitcount of 8, 16, 24 or 32, and a block that holds what the header
// says. Pictures are made and worked on by one thread at a time (the frame
// thread, or a tool); DibPtr frees the block with free().
#pragma once

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace velmora {

static_assert(std::endian::native == std::endian::little, "the picture formats are little-endian");

struct BitmapInfoHeader {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

struct DibFree {
  void operator()(BitmapInfoHeader* p) const { std::free(p); }
};
using DibPtr = std::unique_ptr<BitmapInfoHeader, DibFree>;

// The largest side a picture may have.
constexpr int kMaxPictureSide = 16384;

// Bytes per row for a width and bitcount.
constexpr uint32_t DibStride(int32_t width, int bitCount) {
  return ((static_cast<uint32_t>(width) * static_cast<uint32_t>(bitCount) + 31) / 32) * 4;
}

// A zeroed picture; biClrUsed is 2^bitCount up to 8 bits unless `colors`
// (at most 256) says otherwise, and 0 above. Null for a size outside
// 1..kMaxPictureSide, another bitcount, or no memory.
DibPtr CreateDib(int32_t width, int32_t height, int bitCount, int colors = -1);
// A copy of the whole block.
DibPtr CloneDib(const BitmapInfoHeader* dib);

inline int32_t DibWidth(const BitmapInfoHeader* dib) { return dib->biWidth; }
inline int32_t DibHeight(const BitmapInfoHeader* dib) { return dib->biHeight; }
inline int DibBitCount(const BitmapInfoHeader* dib) { return dib->biBitCount; }
inline uint32_t DibStride(const BitmapInfoHeader* dib) { return DibStride(dib->biWidth, dib->biBitCount); }
inline uint8_t* DibColorTable(BitmapInfoHeader* dib) { return reinterpret_cast<uint8_t*>(dib) + dib->biSize; }
inline const uint8_t* DibColorTable(const BitmapInfoHeader* dib) {
  return reinterpret_cast<const uint8_t*>(dib) + dib->biSize;
}
inline uint8_t* DibPixels(BitmapInfoHeader* dib) { return DibColorTable(dib) + 4 * dib->biClrUsed; }
inline const uint8_t* DibPixels(const BitmapInfoHeader* dib) { return DibColorTable(dib) + 4 * dib->biClrUsed; }
// Image row y counted from the top (stored row height - 1 - y).
inline uint8_t* DibImageRow(BitmapInfoHeader* dib, int32_t y) {
  return DibPixels(dib) + static_cast<size_t>(dib->biHeight - 1 - y) * DibStride(dib);
}
inline const uint8_t* DibImageRow(const BitmapInfoHeader* dib, int32_t y) {
  return DibPixels(dib) + static_cast<size_t>(dib->biHeight - 1 - y) * DibStride(dib);
}
// Size of the whole block.
inline size_t DibByteSize(const BitmapInfoHeader* dib) {
  return dib->biSize + 4 * static_cast<size_t>(dib->biClrUsed) +
         static_cast<size_t>(DibStride(dib)) * static_cast<size_t>(dib->biHeight);
}

}  // namespace velmora
