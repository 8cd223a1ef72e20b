// CCsvTable: rows of text cells from a table file (screen layouts, name
// plates, loop points, the CG list, composite pictures...).
//
// Callers name the file with ".csv"; the loader tries the stored variants
// ".csv", ".esv" (every byte's two 4-bit halves swapped), ".cpc" and ".dzi"
// in that order and reads the first that opens. Text is Shift-JIS and is
// split without quoting: ',' ends a cell, a line feed (or CR LF) ends a row,
// "\n" and "\t" become a line feed and a tab, a backslash before any other
// byte keeps both bytes (so "\," keeps a comma inside a cell), and the second
// byte of a two-byte character is never taken for a separator. A line counts
// as a row when it holds a printable ASCII byte, a space or a two-byte
// character; other lines (empty ones, control bytes only) are skipped.
//
// A cell is null when empty. Every accessor is safe for any row and column.
// Loaded whole by the constructor on the calling thread (usually the frame
// thread) and then only read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

class CCsvTable {
 public:
  enum Kind { kNotFound = -1, kPlainText = 0, kNibbleSwapped = 1 };

  CCsvTable() = default;
  // Finds and reads the table; a missing file gives an empty table.
  explicit CCsvTable(std::string_view path) { Load(path); }

  bool Load(std::string_view path);
  // Splits table text held in memory (kind becomes kPlainText).
  void LoadText(const uint8_t* data, size_t size);

  int GetKind() const { return kind_; }
  int RowCount() const { return static_cast<int>(rows_.size()); }
  int CellCount(int row) const;
  // The cell's text (NUL-terminated), or null when the row or column is out
  // of range or the cell is empty.
  const char* Cell(int row, int column) const;
  // The same, as bytes (a cell may hold NUL bytes); empty for a null cell.
  std::string_view CellText(int row, int column) const;
  // atoi of the cell; 0 when the cell is missing or empty.
  int CellInt(int row, int column) const;

  // Where the warning about a broken two-byte character goes: standard
  // output by default (as UTF-8); null silences it.
  static void SetWarningOutput(FILE* out);

 private:
  std::vector<std::vector<std::string>> rows_;
  int kind_ = kNotFound;
};

}  // namespace velmora
