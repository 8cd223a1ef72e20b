// Reading one row of a layout table (layout.csv of a screen, the message
// box designs): row n counts from 1 and is the element's id; cells 3 to 6
// (counting from 1) hold x, y, width and height, cell 7 a picture name. A
// missing or empty cell reads 0 (or the empty name).
#pragma once

#include <string>

namespace velmora {

class CCsvTable;

struct LayoutCells {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::string picture;
};

LayoutCells ReadLayoutCells(const CCsvTable& table, int row);

}  // namespace velmora
