#include "scenario/MapTable.h"

#include "base/NameMap.h"

namespace velmora {

std::vector<std::string> MapDestinations(const std::vector<std::vector<std::string>>& rows, std::string_view name) {
  std::vector<std::string> destinations;
  for (const auto& row : rows) {
    if (row.empty() || !NameEquals(row[0], name)) continue;
    for (size_t i = 2; i < row.size(); ++i) {
      if (!row[i].empty()) destinations.push_back(row[i]);
    }
    break;
  }
  return destinations;
}

}  // namespace velmora
