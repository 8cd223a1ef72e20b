/*
 * Writes and reads 8-bit RGBA PNG files through libpng and checks rendered pictures against
 * reference PNGs. MatchesGoldenArgb reorders 0xAARRGGBB words into RGBA bytes and hands them to
 * MatchesGolden. That function either rewrites the reference from the picture or reads the
 * reference, checks the sizes and counts the pixels whose largest channel difference is beyond the
 * tolerance. When too many pixels differ, it writes the actual picture and a difference picture
 * next to the working folder and names both in the failure.
 */
#include "support/Golden.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "support/TestSupport.h"

namespace velmora::test {

// Missing parent folders are created and errors there are ignored, so an uncreatable folder shows
// up as a failed fopen and a false result.
bool WritePngRgba(const std::string& path, const uint8_t* rgba, int width, int height) {
  std::filesystem::path p(path);
  std::error_code ec;
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  volatile bool ok = false;  // kept across libpng's longjmp on an error
  // libpng reports an error by a longjmp back to this setjmp with a nonzero value; that skips the
  // writing and falls through to the cleanup with ok still false.
  if (png && info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
      // Each row is width * 4 bytes. The const_cast is needed because png_write_row takes a
      // non-const pointer.
      png_write_row(png, const_cast<png_bytep>(rgba + static_cast<size_t>(y) * width * 4));
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  // Runs after both a successful write and a libpng error.
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return ok;
}

// Uses libpng's simplified API, which converts whatever the file holds (gray, palette, 16-bit) to
// 8-bit RGBA, so any such reference compares byte for byte.
bool ReadPngRgba(const std::string& path, std::vector<uint8_t>* rgba, int* width, int* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  // PNG_IMAGE_SIZE depends on the format set on the line above, so that order matters; a 64x48
  // picture gives 12288 bytes.
  rgba->assign(PNG_IMAGE_SIZE(image), 0);
  // A row stride of 0 asks for tightly packed rows.
  if (!png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  return true;
}

::testing::AssertionResult MatchesGolden(const std::string& group, const std::string& name, const uint8_t* rgba,
                                         int width, int height, GoldenTolerance tolerance) {
  // For example, group "scenes" and name "blend" give TestsDir()/golden/scenes/blend.png.
  const std::string reference = TestsDir() + "/golden/" + group + "/" + name + ".png";
  const char* update = std::getenv("VELMORA_UPDATE_GOLDEN");
  // Only the exact value "1" switches to rewriting; any other value compares as usual.
  if (update && std::string(update) == "1") {
    if (!WritePngRgba(reference, rgba, width, height)) {
      return ::testing::AssertionFailure() << "cannot write the reference " << reference;
    }
    return ::testing::AssertionSuccess();
  }
  // The output folder is relative to the process's current folder, not to the source tree.
  const std::string outDir = (std::filesystem::current_path() / "golden-out" / group).string();
  const std::string actualPath = outDir + "/" + name + ".actual.png";
  const std::string diffPath = outDir + "/" + name + ".diff.png";

  std::vector<uint8_t> expected;
  int ew = 0, eh = 0;
  if (!ReadPngRgba(reference, &expected, &ew, &eh)) {
    WritePngRgba(actualPath, rgba, width, height);
    return ::testing::AssertionFailure() << "no reference picture " << group << "/" << name
                                         << ".png; the actual picture is in " << actualPath
                                         << " (run with VELMORA_UPDATE_GOLDEN=1 to make it the reference)";
  }
  if (ew != width || eh != height) {
    WritePngRgba(actualPath, rgba, width, height);
    return ::testing::AssertionFailure() << group << "/" << name << ": size " << width << "x" << height
                                         << " differs from the reference's " << ew << "x" << eh << "; actual in "
                                         << actualPath;
  }
  size_t bad = 0, count = static_cast<size_t>(width) * height;
  int worst = 0, firstX = -1, firstY = -1;
  std::vector<uint8_t> diff(count * 4);
  for (size_t i = 0; i < count; ++i) {
    int d = 0;
    // d is the largest of the four channel differences, alpha included: actual (12,20,25,255)
    // against expected (10,20,30,255) gives d = 5.
    for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(int(rgba[i * 4 + c]) - int(expected[i * 4 + c])));
    worst = std::max(worst, d);
    bool over = d > tolerance.channel;
    // Records the first pixel beyond the tolerance in row order; i = 130 with width 64 gives (2,
    // 2).
    if (over && firstX < 0) firstX = static_cast<int>(i % width), firstY = static_cast<int>(i / width);
    bad += over;
    // The difference picture is opaque, with pure white where a pixel is beyond the tolerance and
    // the reference's colour at a quarter of its brightness elsewhere.
    for (int c = 0; c < 3; ++c) diff[i * 4 + c] = over ? 255 : static_cast<uint8_t>(expected[i * 4 + c] / 4);
    diff[i * 4 + 3] = 255;
  }
  // The allowance is truncated: a fraction of 0.001 over 3072 pixels allows 3. The default
  // tolerance allows no differing pixel at all.
  if (bad <= static_cast<size_t>(tolerance.pixelFraction * static_cast<double>(count))) {
    return ::testing::AssertionSuccess();
  }
  // Write failures here are ignored, so the failure message still comes out.
  WritePngRgba(actualPath, rgba, width, height);
  WritePngRgba(diffPath, diff.data(), width, height);
  std::ostringstream msg;
  msg << group << "/" << name << ": " << bad << " of " << count << " pixels differ by more than " << tolerance.channel
      << " (largest difference " << worst << ", first at " << firstX << "," << firstY << "); actual in " << actualPath
      << ", difference in " << diffPath;
  return ::testing::AssertionFailure() << msg.str();
}

::testing::AssertionResult MatchesGoldenArgb(const std::string& group, const std::string& name, const uint32_t* argb,
                                             int width, int height, GoldenTolerance tolerance) {
  // Example: 0xFF804020 becomes the bytes 80 40 20 FF.
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    uint32_t c = argb[i];
    rgba[i * 4] = static_cast<uint8_t>(c >> 16);
    rgba[i * 4 + 1] = static_cast<uint8_t>(c >> 8);
    rgba[i * 4 + 2] = static_cast<uint8_t>(c);
    rgba[i * 4 + 3] = static_cast<uint8_t>(c >> 24);
  }
  return MatchesGolden(group, name, rgba.data(), width, height, tolerance);
}

}  // namespace velmora::test
