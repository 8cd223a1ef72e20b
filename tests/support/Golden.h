// Golden pictures: compare a rendered picture with a reference PNG in
// tests/golden/<group>/<name>.png.
//
// - On a mismatch the actual picture and a difference picture (white where
//   a channel differs beyond the tolerance, else a dimmed copy of the
//   reference) are written to golden-out/<group>/ under the working folder
//   of the test (the build's test folder under ctest), and the result names
//   them.
// - With VELMORA_UPDATE_GOLDEN=1 in the environment the reference is
//   (re)written from the actual picture and the comparison passes; review
//   the new PNG before committing it.
// - A missing reference fails, with the actual picture written as above.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::test {

struct GoldenTolerance {
  int channel = 0;             // largest accepted difference of one channel
  double pixelFraction = 0.0;  // share of pixels allowed beyond `channel`
};

// `rgba`: width * height pixels of 4 bytes R, G, B, A, rows top to bottom.
::testing::AssertionResult MatchesGolden(const std::string& group, const std::string& name, const uint8_t* rgba,
                                         int width, int height, GoldenTolerance tolerance = {});
// The same for 0xAARRGGBB words.
::testing::AssertionResult MatchesGoldenArgb(const std::string& group, const std::string& name, const uint32_t* argb,
                                             int width, int height, GoldenTolerance tolerance = {});

// PNG helpers (8-bit RGBA).
bool WritePngRgba(const std::string& path, const uint8_t* rgba, int width, int height);
bool ReadPngRgba(const std::string& path, std::vector<uint8_t>* rgba, int* width, int* height);

}  // namespace velmora::test
