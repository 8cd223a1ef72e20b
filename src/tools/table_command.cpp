// velmora-tool table: prints a table as the game loads it.
#include <cstdio>
#include <string>

#include "platform/TextEncoding.h"
#include "res/CsvTable.h"
#include "scenario/ScenarioTrace.h"
#include "tools/ToolCommand.h"

namespace velmora::tools {

// An empty cell is printed as "\N" so that it stays distinct from any escaped text. The function
// sits outside the unnamed namespace so that the save command's sink can call it too.
void PrintCell(std::string_view cell, std::string& out) {
  if (cell.empty()) {
    out += "\\N";
    return;
  }
  out += EscapeTraceText(std::string(cell));
}

namespace {

constexpr const char* kUsage = "dump RESOURCEPATH";

int TableDump(const std::string& arg) {
  std::string path = arg;
  if (auto sjis = platform::Utf8ToSjis(arg)) path = *sjis;
  // Standard output carries the table; warnings go beside it.
  CCsvTable::SetWarningOutput(stderr);
  CCsvTable table(path);
  // Only kNotFound is an error; a table of any other kind is printed.
  if (table.GetKind() == CCsvTable::kNotFound) return ToolError(1, "table dump: no such table: " + arg);
  std::string out;
  for (int row = 0; row < table.RowCount(); ++row) {
    // Rows may hold different numbers of cells; each output line has exactly that row's cells,
    // separated by tabs.
    for (int column = 0; column < table.CellCount(row); ++column) {
      if (column) out += '\t';
      PrintCell(table.CellText(row, column), out);
    }
    out += '\n';
  }
  if (!out.empty() && std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) {
    return ToolError(1, "table dump: write failed");
  }
  // The flush is checked too, so output held in the buffer that fails to write still gives status
  // 1.
  return std::fflush(stdout) == 0 ? 0 : ToolError(1, "table dump: write failed");
}

int RunTable(int argc, char** argv) {
  std::string verb = argc > 1 ? argv[1] : "";
  if (verb == "dump" && argc == 3) return TableDump(argv[2]);
  return ToolError(2, std::string("usage: velmora-tool table ") + kUsage);
}

ToolRegistration registration{"table", kUsage, "print a table (.csv/.esv/.cpc/.dzi) as the game reads it", &RunTable};

}  // namespace

}  // namespace velmora::tools
