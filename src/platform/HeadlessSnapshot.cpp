/*
 * Turns a top-to-bottom buffer of 0xAARRGGBB pixels into an 8-bit RGB PNG held in memory, then
 * hands the whole encoded file to WriteFileAtomic in one call. libpng writes into a vector through
 * a write callback with a no-op flush, so no file exists while encoding runs. Alpha is dropped.
 */
#include "platform/HeadlessSnapshot.h"

#include <png.h>

#include <vector>

#include "platform/Files.h"

namespace velmora::platform {

namespace {

void WriteToVector(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

void FlushNothing(png_structp) {}

}  // namespace

bool WriteSnapshotPng(const std::string& path, int width, int height, const uint32_t* argb) {
  if (width <= 0 || height <= 0 || !argb) return false;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by longjmp back here; both structs are then destroyed and nothing is
  // written.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &bytes, WriteToVector, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint32_t* src = argb + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      // For example, 0x80FF4020 gives the bytes FF, 40, 20.
      row[x * 3 + 0] = static_cast<uint8_t>(src[x] >> 16);
      row[x * 3 + 1] = static_cast<uint8_t>(src[x] >> 8);
      row[x * 3 + 2] = static_cast<uint8_t>(src[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return WriteFileAtomic(path, bytes.data(), bytes.size());
}

}  // namespace velmora::platform
