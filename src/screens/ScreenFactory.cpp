#include "screens/ScreenFactory.h"

#include "adv/AdvScreenManager.h"
#include "adv/InfoLayer.h"
#include "screens/MovieTextureScreenLayer.h"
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
    case kIdMovieScreen:
      return new CMovieTextureScreenLayer(parent);
    default:
      return nullptr;
  }
}

}  // namespace velmora
