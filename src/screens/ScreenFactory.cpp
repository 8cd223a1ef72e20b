#include "screens/ScreenFactory.h"

#include "sound/SoundLayer.h"

namespace velmora {

CScreenLayer* CreateStartupScreen(CFrameLayer* parent, int id) {
  switch (id) {
    case kIdSoundLayer:
      return new CSoundLayer(parent);
    default:
      return nullptr;
  }
}

}  // namespace velmora
