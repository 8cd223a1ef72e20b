#include "screens/ScreenFactory.h"

#include "adv/EffectScreenFrameLayer.h"
#include "adv/InfoLayer.h"
#include "sound/SoundLayer.h"

namespace velmora {

CScreenLayer* CreateStartupScreen(CFrameLayer* parent, int id) {
  switch (id) {
    case kIdInfoLayer:
      return new CInfoLayer(parent);
    case kIdSoundLayer:
      return new CSoundLayer(parent);
    case kIdTransition:
      return new CEffectScreenFrameLayer(parent);
    default:
      return nullptr;
  }
}

}  // namespace velmora
