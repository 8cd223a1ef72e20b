// Fonts: the installed families and text drawn into 8-bit coverage bitmaps.
//
//   [x] installed family names (fontconfig), in Shift-JIS like every name the game keeps
//   [x] face lookup by family name, case ignored; a family that is not
//       installed falls back to the fixed-pitch Japanese Gothic
//       ("IPAGothic"), then to fontconfig's monospace choice for Japanese
//   [x] a string in a face at a size, into a coverage bitmap (FreeType,
//       anti-aliased); characters missing from the face come out blank
//   [ ] bold, italic, underline, vertical text
//
// Text and family names are Shift-JIS; they are converted to Unicode here.
// Thread-safe: one lock guards the library and its cache of open faces.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

// 8-bit coverage (0 = background, 255 = fully inside a glyph), top row
// first, width bytes per row.
struct CoverageBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

class FontService {
 public:
  virtual ~FontService() = default;

  // Every installed family name that Shift-JIS can hold, sorted, no repeats.
  virtual std::vector<std::string> InstalledFamilies() = 0;

  // The family (UTF-8) that a face name resolves to, after the fallback.
  // Empty when no font at all is installed.
  virtual std::string ResolveFamily(std::string_view family) = 0;

  // Draws `text` in `family` with an em of `emWidth` x `emHeight` pixels (a
  // half-width character of a fixed-pitch face advances emWidth / 2). The
  // bitmap is as wide as the text's advance and emHeight high; the font's
  // ascent and descent are fitted into that height. False (and an empty
  // bitmap) when there is no font or the sizes are not positive.
  virtual bool RenderText(std::string_view family, std::string_view text, int emWidth, int emHeight,
                          CoverageBitmap& out) = 0;
};

// The process-wide service (fontconfig + FreeType); created on first use.
FontService& Fonts();

}  // namespace velmora::platform
