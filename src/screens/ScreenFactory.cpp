#include "screens/ScreenFactory.h"

#include "adv/AdvScreenManager.h"
#include "adv/InfoLayer.h"
#include "screens/CGViewScreenLayer.h"
#include "screens/ExtraCG.h"
#include "screens/ExtraMusic.h"
#include "screens/ExtraScene.h"
#include "sound/SoundLayer.h"

namespace velmora {

CScreenLayer* CreateStartupScreen(CFrameLayer* parent, int id) {
  switch (id) {
    case kIdAdvManager:
      return new CAdvScreen_Manager(parent);
    case kIdInfoLayer:
      return new CInfoLayer(parent);
    case kIdSoundLayer:
      return new CSoundLayer(parent);
    case kIdExtraCG:
      return new Velmora_ExtraCG(parent);
    case kIdCGView:
      return new Quenvik_CCGViewScreenLayer(parent);
    case kIdExtraScene:
      return new Velmora_ExtraScene(parent);
    case kIdExtraMusic:
      return new Velmora_ExtraMusic(parent);
    default:
      return nullptr;
  }
}

}  // namespace velmora
