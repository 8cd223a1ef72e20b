// The map table ".\adv\table\map.csv": each row names a map (first cell)
// and lists its destinations from the third cell on. The MAP command
// offers a map's destinations as choices.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The non-empty destination cells of the first row whose first cell equals
// `name` without regard to ASCII case; empty when no row matches.
std::vector<std::string> MapDestinations(const std::vector<std::vector<std::string>>& rows, std::string_view name);

// Loads the map table (afresh at each call) and returns MapDestinations.
std::vector<std::string> LoadMapDestinations(std::string_view name);

}  // namespace velmora
