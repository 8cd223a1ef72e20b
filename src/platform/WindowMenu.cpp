/*
 * Turns '&'-marked menu labels into display text and mnemonic letters, and computes the pixel
 * boxes of the menu strip and its one open submenu, used both to draw and to hit-test.
 */
#include "platform/WindowMenu.h"

#include <algorithm>
#include <cctype>

namespace velmora::platform {

std::string MenuDisplayText(const std::string& label) {
  std::string out;
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '&') {
      // "&&" becomes one '&', and any other '&' is dropped, a trailing one included: "Save &&
      // &Quit" shows as "Save & Quit".
      if (i + 1 < label.size() && label[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += label[i];
  }
  return out;
}

char MenuMnemonic(const std::string& label) {
  for (size_t i = 0; i + 1 < label.size(); ++i) {
    if (label[i] != '&') continue;
    if (label[i + 1] == '&') {
      ++i;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(label[i + 1]);
    // A byte of 0x80 or more starts a multi-byte UTF-8 character, so such a label has no mnemonic.
    if (c < 0x80) return static_cast<char>(std::toupper(c));
    return 0;
  }
  return 0;
}

MenuLayout MenuLayout::Compute(const Menu& menu, int openIndex, const MenuTextMeasure& measure) {
  MenuLayout layout;
  int x = 0;
  for (const MenuItem& item : menu.items) {
    // Each top box is its text width plus 16, placed right after the previous one: texts of 30 and
    // 40 pixels give boxes at x 0 and 46.
    int w = measure(MenuDisplayText(item.label)) + 2 * kItemPadding;
    layout.topBoxes.push_back({x, 0, w, kStripHeight});
    x += w;
  }
  if (openIndex >= 0 && openIndex < static_cast<int>(menu.items.size()) && menu.items[openIndex].IsSubmenu()) {
    const MenuItem& open = menu.items[openIndex];
    int width = 0;
    for (const MenuItem& sub : open.items) width = std::max(width, measure(MenuDisplayText(sub.label)));
    width += 4 * kItemPadding;
    int y = 0;
    for (const MenuItem& sub : open.items) {
      int h = sub.IsSeparator() ? kSeparatorHeight : kRowHeight;
      // Rows are in strip coordinates, starting under the strip at y 20. A separator takes 7
      // pixels and every other row takes 20.
      layout.dropRows.push_back({layout.topBoxes[openIndex].x, kStripHeight + y, width, h});
      y += h;
    }
    layout.dropBox = {layout.topBoxes[openIndex].x, kStripHeight, width, y};
  }
  return layout;
}

int MenuLayout::TopItemAt(int x, int y) const {
  for (size_t i = 0; i < topBoxes.size(); ++i) {
    if (topBoxes[i].Contains(x, y)) return static_cast<int>(i);
  }
  return -1;
}

int MenuLayout::DropRowAt(int x, int y) const {
  for (size_t i = 0; i < dropRows.size(); ++i) {
    if (dropRows[i].Contains(x, y)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace velmora::platform
