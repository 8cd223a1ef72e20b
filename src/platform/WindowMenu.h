// The menu model shared by the window backends.
//
// There are no native menus here: the window service draws the menu as a
// strip over the top of the picture. The game describes the menu once (labels
// with '&' before the mnemonic letter, command ids, separators, one level of
// submenus); choosing an item posts WM_COMMAND with its id to the window's
// message queue, as a native menu would. Labels are UTF-8 (the platform edge).
//
// The layout functions are pure so that the backends and the tests share them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora::platform {

struct MenuItem {
  std::string label;            // "&File"; empty for a separator
  uint32_t commandId = 0;       // 0 for a separator or a submenu
  std::vector<MenuItem> items;  // a submenu when not empty
  bool IsSeparator() const { return label.empty(); }
  bool IsSubmenu() const { return !items.empty(); }
};

struct Menu {
  std::vector<MenuItem> items;  // the top level, left to right
};

// The label without its '&' marks ("&&" stays one '&').
std::string MenuDisplayText(const std::string& label);
// The mnemonic letter in upper case, or 0 when the label has none.
char MenuMnemonic(const std::string& label);

struct MenuBox {
  int x = 0, y = 0, width = 0, height = 0;
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

// Measures the width in pixels of a display text.
using MenuTextMeasure = std::function<int(const std::string& text)>;

// Geometry of the strip and its open submenu in strip pixels.
struct MenuLayout {
  static constexpr int kStripHeight = 20;
  static constexpr int kItemPadding = 8;
  static constexpr int kRowHeight = 20;
  static constexpr int kSeparatorHeight = 7;

  std::vector<MenuBox> topBoxes;  // one per top-level item
  MenuBox dropBox;                // the open submenu (empty when none)
  std::vector<MenuBox> dropRows;  // one per submenu item

  static MenuLayout Compute(const Menu& menu, int openIndex, const MenuTextMeasure& measure);
  // Index of the top-level item under a point, or -1.
  int TopItemAt(int x, int y) const;
  // Index of the submenu row under a point, or -1.
  int DropRowAt(int x, int y) const;
};

}  // namespace velmora::platform
