// Small picture helpers for the resource tests.
#pragma once

#include <png.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "res/PackedDib.h"

namespace velmora::test {

using Bgra = std::array<uint8_t, 4>;

// A 32-bit picture whose pixel (x, y), y from the top, is f(x, y).
inline DibPtr MakeDib32(int w, int h, const std::function<Bgra(int, int)>& f) {
  DibPtr dib = CreateDib(w, h, 32);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      Bgra p = f(x, y);
      std::copy(p.begin(), p.end(), DibImageRow(dib.get(), y) + 4 * x);
    }
  }
  return dib;
}

// {1, 2, 3, 4} stands for "no picture".
inline Bgra PixelAt(const BitmapInfoHeader* dib, int x, int y) {
  if (!dib) return {1, 2, 3, 4};
  const uint8_t* p = DibImageRow(dib, y) + static_cast<size_t>(x) * (DibBitCount(dib) / 8);
  Bgra out{};
  for (int i = 0; i < DibBitCount(dib) / 8 && i < 4; ++i) out[static_cast<size_t>(i)] = p[i];
  return out;
}

// A PNG made with libpng's simplified writer. `format` is a PNG_FORMAT_*
// value; `pixels` are rows top first in that format; `colormap` (RGB
// triples) makes a palette PNG of one-byte indices.
inline std::string MakePng(int w, int h, png_uint_32 format, const std::vector<uint8_t>& pixels,
                           const std::vector<uint8_t>& colormap = {}) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = format;
  if (!colormap.empty()) {
    image.format |= PNG_FORMAT_FLAG_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(colormap.size() / 3);
  }
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, colormap.empty() ? nullptr : colormap.data());
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0,
                                 colormap.empty() ? nullptr : colormap.data())) {
    return "";
  }
  out.resize(size);
  return out;
}

}  // namespace velmora::test
