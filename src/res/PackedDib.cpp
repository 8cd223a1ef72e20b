/*
 * Allocates and copies packed bitmap blocks whose headers pass the checks that every accessor
 * relies on.
 */
#include "res/PackedDib.h"

#include <cstring>

namespace velmora {

DibPtr CreateDib(int32_t width, int32_t height, int bitCount, int colors) {
  if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide) return nullptr;
  if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) return nullptr;
  uint32_t clrUsed = 0;
  if (bitCount <= 8) {
    // With no colour count given, an 8-bit picture gets 256 entries; a count above 256 is refused.
    clrUsed = colors < 0 ? (1u << bitCount) : static_cast<uint32_t>(colors);
    if (clrUsed > 256) return nullptr;
  }
  // Example: width 3 at 24 bits gives a stride of ((72 + 31) / 32) * 4 = 12 bytes, so height 2
  // needs 24 pixel bytes.
  size_t imageSize = static_cast<size_t>(DibStride(width, bitCount)) * static_cast<size_t>(height);
  size_t total = sizeof(BitmapInfoHeader) + 4 * static_cast<size_t>(clrUsed) + imageSize;
  auto* dib = static_cast<BitmapInfoHeader*>(std::calloc(1, total));
  if (!dib) return nullptr;
  dib->biSize = sizeof(BitmapInfoHeader);
  dib->biWidth = width;
  dib->biHeight = height;
  dib->biPlanes = 1;
  dib->biBitCount = static_cast<uint16_t>(bitCount);
  dib->biSizeImage = static_cast<uint32_t>(imageSize);
  dib->biClrUsed = clrUsed;
  return DibPtr(dib);
}

DibPtr CloneDib(const BitmapInfoHeader* dib) {
  if (!dib) return nullptr;
  // The size comes from the source's own header, so the copy is exactly its header, colour table
  // and rows.
  size_t size = DibByteSize(dib);
  auto* copy = static_cast<BitmapInfoHeader*>(std::malloc(size));
  if (!copy) return nullptr;
  std::memcpy(copy, dib, size);
  return DibPtr(copy);
}

}  // namespace velmora
