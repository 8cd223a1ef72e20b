// TextDescriptor: what a string layer hands to the text renderer, and what a
// text entry of the texture cache keeps to render its text again after a
// device reset: the cell size of one character and the font face.
#pragma once

#include <cstdint>

namespace velmora {

struct TextDescriptor {
  int32_t cellWidth = 10;
  int32_t cellHeight = 20;
  // Shift-JIS, NUL-terminated; the default is the fixed-pitch Gothic face.
  char face[256] = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";
};
static_assert(sizeof(TextDescriptor) == 264);

}  // namespace velmora
