/*
 * Converts a 1-based layout row into a LayoutCells value, reading 0-based columns 2 to 5 as the
 * rectangle and column 6 as the picture.
 */
#include "layer/LayoutCells.h"

#include "res/CsvTable.h"

namespace velmora {

LayoutCells ReadLayoutCells(const CCsvTable& table, int row) {
  LayoutCells cells;
  int r = row - 1;
  cells.x = table.CellInt(r, 2);
  cells.y = table.CellInt(r, 3);
  cells.width = table.CellInt(r, 4);
  cells.height = table.CellInt(r, 5);
  if (const char* picture = table.Cell(r, 6)) cells.picture = picture;
  return cells;
}

}  // namespace velmora
