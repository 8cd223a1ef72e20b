// Text pictures: a Shift-JIS string drawn into a 32-bit picture, white with
// the glyphs' coverage in alpha, one character per cell.
//
// The picture is cell width x (bytes of the longest line) wide and cell
// height x (lines) high. Each character is drawn alone at four times the
// cell size through the platform's font service and reduced 4 x 4 (alpha =
// the sum of the 16 coverage values >> 4), then placed at its column and
// line: a two-byte character takes two columns, CR LF or LF starts a new
// line, a lone CR is skipped. Called by the texture cache (frame thread).
#pragma once

#include <string_view>

#include "res/PackedDib.h"

namespace velmora {

struct TextPictureParams {
  int cellWidth = 10;
  int cellHeight = 20;
  std::string_view face;  // Shift-JIS face name
};

// Null for an empty text, cells that are not positive, or a picture beyond
// kMaxPictureSide. A face that is not installed draws in the fallback face.
DibPtr RenderTextPicture(std::string_view text, const TextPictureParams& params);

}  // namespace velmora
