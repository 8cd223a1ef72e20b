/*
 * Builds voice paths from a name and plays them on the voice channel, trying the first archive and
 * then the second. Two helpers look up the sound and settings layers.
 */
#include "adv/AdvVoice.h"

#include "adv/InfoLayer.h"
#include "base/AppContext.h"
#include "layer/LayerManager.h"
#include "sound/SoundLayer.h"

namespace velmora {

std::string AdvVoicePath(std::string_view name, bool second) {
  if (name.size() < 4) return {};
  std::string path = second ? ".\\ADV\\Sound2.pak|Voice|" : ".\\ADV\\Sound.pak|Voice|";
  // Example: name "xxAB01" gives ".\ADV\Sound.pak|Voice|AB|xxAB01.ogg".
  path += name.substr(2, 2);
  path += '|';
  path += name;
  path += ".ogg";
  return path;
}

bool PlayAdvVoice(std::string_view name, CSoundLayer* sound, const CInfoLayer* info, std::string* played) {
  if (!sound || name.size() < 4) return false;
  sound->SetVoiceFactor(info ? info->VoiceVolume(name.substr(2, 2)) : 0);
  // A silent effective volume returns false before any file is opened.
  if (sound->EffectiveVolume(CSoundLayer::kVoice) <= -10000) return false;
  for (bool second : {false, true}) {
    std::string path = AdvVoicePath(name, second);
    if (sound->Play(CSoundLayer::kVoice, path, false)) {
      if (played) *played = std::move(path);
      return true;
    }
  }
  return false;
}

CSoundLayer* FindAdvSoundLayer() {
  CLayerManager* manager = AppContext().layerManager;
  return manager ? dynamic_cast<CSoundLayer*>(manager->FindScreen(kIdSoundLayer)) : nullptr;
}

CInfoLayer* FindAdvInfoLayer() {
  CLayerManager* manager = AppContext().layerManager;
  return manager ? dynamic_cast<CInfoLayer*>(manager->FindScreen(kIdInfoLayer)) : nullptr;
}

}  // namespace velmora
