// The table splitter: any bytes as table text.
#include <cstdint>
#include <cstdio>

#include "res/CsvTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::CCsvTable::SetWarningOutput(nullptr);
  velmora::CCsvTable table;
  table.LoadText(data, size);
  unsigned long sum = 0;
  // Rows and columns run from -1 to one past the last, so Cell, CellText and CellInt also meet
  // indices outside the table.
  for (int row = -1; row <= table.RowCount(); ++row) {
    for (int column = -1; column <= table.CellCount(row); ++column) {
      const char* cell = table.Cell(row, column);
      sum += cell ? static_cast<unsigned char>(cell[0]) : 0;
      sum += table.CellText(row, column).size();
      sum += static_cast<unsigned long>(table.CellInt(row, column));
    }
  }
  // Both branches give 0; testing the sum keeps the reads in use.
  return sum == 1 ? 0 : 0;
}
