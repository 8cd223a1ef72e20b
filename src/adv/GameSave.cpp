#include "adv/GameSave.h"

#include "base/AppContext.h"
#include "platform/Log.h"

namespace velmora {

std::string QuickSavePath() { return GetSaveRoot() + "Save/Save999.sav"; }

// The slot writer comes with the save and load screen.
bool SaveGameToSlot(const std::string&) {
  platform::LogWarning("save: slot files cannot be written yet");
  return false;
}

bool LoadGameFromSlot(const std::string&) {
  platform::LogWarning("load: slot files cannot be read yet");
  return false;
}

}  // namespace velmora
