#include "screens/ScreenFactory.h"

#include "adv/EffectScreenFrameLayer.h"
#include "adv/InfoLayer.h"
#include "adv/IntervalScreenLayer.h"
#include "adv/TestEndLayer.h"
#include "adv/TestStartLayer.h"
#include "sound/SoundLayer.h"

namespace velmora {

CScreenLayer* CreateStartupScreen(CFrameLayer* parent, int id) {
  switch (id) {
    case kIdInfoLayer:
      return new CInfoLayer(parent);
    case kIdSoundLayer:
      return new CSoundLayer(parent);
    case kIdStartLayer:
      return new CTestStartLayer(parent);
    case kIdIntervalScreen:
      return new CIntervalScreenLayer(parent);
    case kIdTransition:
      return new CEffectScreenFrameLayer(parent);
    case kIdEndLayer:
      return new CTestEndLayer(parent);
    default:
      return nullptr;
  }
}

}  // namespace velmora
