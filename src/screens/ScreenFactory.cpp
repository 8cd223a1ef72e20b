#include "screens/ScreenFactory.h"

#include "adv/AdvScreenManager.h"
#include "adv/InfoLayer.h"
#include "screens/ConfigScreen.h"
#include "sound/SoundLayer.h"

namespace velmora {

CScreenLayer* CreateStartupScreen(CFrameLayer* parent, int id) {
  switch (id) {
    case kIdAdvManager:
      return new CAdvScreen_Manager(parent);
    case kIdInfoLayer:
      return new CInfoLayer(parent);
    case kIdSoundLayer: {
      auto* sound = new CSoundLayer(parent);
      // The settings layer comes first: the four volumes are in place before
      // anything plays.
      if (auto* info = dynamic_cast<CInfoLayer*>(parent ? parent->FindChild(kIdInfoLayer) : nullptr))
        info->ApplyVolumes(*sound);
      return sound;
    }
    case Velmora_ConfigScreen::kId:
      return new Velmora_ConfigScreen(parent);
    default:
      return nullptr;
  }
}

}  // namespace velmora
