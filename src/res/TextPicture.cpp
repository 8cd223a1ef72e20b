/*
 * Draws a Shift-JIS string into a 32-bit picture, one character at a time. RenderTextPicture first
 * counts the bytes of each line to size the picture. It then walks the text again, splitting out
 * one- or two-byte characters and passing each printable one to RenderCharacter. RenderCharacter
 * asks the font service for a coverage bitmap at four times the cell size and box-filters it down
 * into a white glyph whose alpha is the coverage. Each glyph is copied to its cell at (column ×
 * cell width, line × cell height).
 */
#include "res/TextPicture.h"

#include <algorithm>

#include "platform/FontService.h"
#include "platform/TextEncoding.h"
#include "res/PictureOps.h"

namespace velmora {

namespace {

// One character at four times the cell size, reduced to a quarter each way.
DibPtr RenderCharacter(std::string_view character, const TextPictureParams& p) {
  platform::CoverageBitmap coverage;
  // The em is twice the cell wide: a half-width character of a fixed-pitch
  // face advances half an em, which is one cell (times four).
  if (!platform::Fonts().RenderText(p.face, character, 8 * p.cellWidth, 4 * p.cellHeight, coverage)) return nullptr;
  // Integer division drops any coverage rows or columns past a multiple of four, so each output
  // pixel has a full 4 × 4 block behind it.
  const int w = coverage.width / 4, h = coverage.height / 4;
  DibPtr out = CreateDib(w, h, 32);
  if (!out) return nullptr;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = DibImageRow(out.get(), y);
    for (int x = 0; x < w; ++x) {
      unsigned sum = 0;
      for (int dy = 0; dy < 4; ++dy) {
        const uint8_t* src = coverage.pixels.data() + static_cast<size_t>(4 * y + dy) * coverage.width + 4 * x;
        sum += src[0] + src[1] + src[2] + src[3];
      }
      row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = 255;
      // The 16 samples sum to at most 16 × 255 = 4080, and >> 4 maps that to 255; a block half
      // covered (8 × 255 = 2040) gives alpha 127.
      row[4 * x + 3] = static_cast<uint8_t>(sum >> 4);
    }
  }
  return out;
}

}  // namespace

DibPtr RenderTextPicture(std::string_view text, const TextPictureParams& params) {
  if (text.empty() || params.cellWidth < 1 || params.cellHeight < 1) return nullptr;
  size_t longest = 0, lines = 1, current = 0;
  for (char c : text) {
    if (c == '\n') {
      ++lines;
      current = 0;
    } else {
      longest = std::max(longest, ++current);
    }
  }
  const size_t width = static_cast<size_t>(params.cellWidth) * longest;
  const size_t height = static_cast<size_t>(params.cellHeight) * lines;
  // A text made only of line breaks, such as "\n", has a longest line of 0 bytes and so a width of
  // 0, which is refused here.
  if (width < 1 || width > kMaxPictureSide || height > kMaxPictureSide) return nullptr;
  DibPtr picture = CreateDib(static_cast<int32_t>(width), static_cast<int32_t>(height), 32);
  if (!picture) return nullptr;
  int column = 0, line = 0;
  for (size_t i = 0; i < text.size();) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
      else {
        ++i;
        continue;
      }
    }
    if (text[i] == '\n') {
      ++line;
      column = 0;
      ++i;
      continue;
    }
    // A lead byte in the last position has no trail byte, so it is taken as a one-byte character.
    const size_t length = (platform::IsSjisLeadByte(c) && i + 1 < text.size()) ? 2 : 1;
    std::string_view character = text.substr(i, length);
    // Control bytes are not drawn but still take their column.
    if (c >= 0x20) {
      if (DibPtr glyph = RenderCharacter(character, params)) {
        CopyRect(picture.get(), column * params.cellWidth, line * params.cellHeight,
                 {0, 0, DibWidth(glyph.get()), DibHeight(glyph.get())}, glyph.get());
      }
    }
    column += static_cast<int>(length);
    i += length;
  }
  return picture;
}

}  // namespace velmora
