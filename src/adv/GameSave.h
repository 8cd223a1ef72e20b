// Writing and reading a whole game to and from a save slot file, as the
// story screen's quick save and quick load ask for it.
//
// The save and load screen owns the slot format and fills these in; until
// it does, both report failure and change nothing, so no caller ever tells
// the player a save succeeded when none was written.
//
// Frame thread only.
#pragma once

#include <string>

namespace velmora {

// The quick-save slot under the save root.
std::string QuickSavePath();

// Writes the game into the slot file at `path` (a path on this system).
bool SaveGameToSlot(const std::string& path);
// Reads the game back from the slot file at `path`.
bool LoadGameFromSlot(const std::string& path);

}  // namespace velmora
