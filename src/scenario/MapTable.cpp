/*
 * Finds a map's destinations in the map CSV. LoadMapDestinations copies the table into rows of
 * strings, and MapDestinations scans those rows for the named map.
 */
#include "scenario/MapTable.h"

#include "base/NameMap.h"
#include "res/CsvTable.h"

namespace velmora {

std::vector<std::string> MapDestinations(const std::vector<std::vector<std::string>>& rows, std::string_view name) {
  std::vector<std::string> destinations;
  for (const auto& row : rows) {
    if (row.empty() || !NameEquals(row[0], name)) continue;
    for (size_t i = 2; i < row.size(); ++i) {
      if (!row[i].empty()) destinations.push_back(row[i]);
    }
    // Only the first matching row is used, even if it yields no destinations.
    break;
  }
  return destinations;
}

std::vector<std::string> LoadMapDestinations(std::string_view name) {
  CCsvTable table(".\\adv\\table\\map.csv");
  std::vector<std::vector<std::string>> rows(static_cast<size_t>(table.RowCount()));
  for (int r = 0; r < table.RowCount(); ++r) {
    for (int c = 0; c < table.CellCount(r); ++c) rows[size_t(r)].emplace_back(table.CellText(r, c));
  }
  return MapDestinations(rows, name);
}

}  // namespace velmora
