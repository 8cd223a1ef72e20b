/*
 * Turns a startup screen id into a new instance of that screen's class under the given parent, or
 * null for an id it has no class for, so the builder falls back to a plain or bounding layer. The
 * sound layer case depends on creation order: it looks up the settings layer among the parent's
 * children and copies its volumes into the new sound layer. That lookup only succeeds because the
 * startup table creates the settings layer before the sound layer. Every other case only
 * constructs the object.
 */
#include "screens/ScreenFactory.h"

#include "adv/AdvScreenManager.h"
#include "adv/EffectScreenFrameLayer.h"
#include "adv/InfoLayer.h"
#include "adv/IntervalScreenLayer.h"
#include "adv/TestEndLayer.h"
#include "adv/TestStartLayer.h"
#include "screens/CGViewScreenLayer.h"
#include "screens/CapterBandCard.h"
#include "screens/CapterOP.h"
#include "screens/ConfigScreen.h"
#include "screens/ExtraCG.h"
#include "screens/ExtraMusic.h"
#include "screens/ExtraScene.h"
#include "screens/FileScreen.h"
#include "screens/LogoScreen.h"
#include "screens/MovieTextureScreenLayer.h"
#include "screens/TitleScreen.h"
#include "sound/SoundLayer.h"

namespace velmora {

CScreenLayer* CreateStartupScreen(CFrameLayer* parent, int id) {
  switch (id) {
    case kIdAdvManager:
      return new CAdvScreen_Manager(parent);
    case kIdInfoLayer:
      return new CInfoLayer(parent);
    case kIdSoundLayer: {
      // If the parent is null, or no child with the settings id exists, or that child is not a
      // CInfoLayer, the sound layer is returned with no volumes applied.
      auto* sound = new CSoundLayer(parent);
      // The settings layer comes first: the four volumes are in place before
      // anything plays.
      if (auto* info = dynamic_cast<CInfoLayer*>(parent ? parent->FindChild(kIdInfoLayer) : nullptr))
        info->ApplyVolumes(*sound);
      return sound;
    }
    case kIdMovieScreen:
      return new CMovieTextureScreenLayer(parent);
    case kIdStartLayer:
      return new CTestStartLayer(parent);
    case kIdIntervalScreen:
      return new CIntervalScreenLayer(parent);
    case kIdTransition:
      return new CEffectScreenFrameLayer(parent);
    case kIdEndLayer:
      return new CTestEndLayer(parent);
    // These screen classes carry their id as their own kId constant; the other cases use the
    // shared id constants.
    case Pelargo_LogoScreen::kId:
      return new Pelargo_LogoScreen(parent);
    case Velmora_FileScreen::kId:
      return new Velmora_FileScreen(parent);
    case Velmora_Title::kId:
      return new Velmora_Title(parent);
    case Velmora_Capter_OP::kId:
      return new Velmora_Capter_OP(parent);
    case Velmora_Capter_1st::kId:
      return new Velmora_Capter_1st(parent);
    case Velmora_Capter_2nd::kId:
      return new Velmora_Capter_2nd(parent);
    case Velmora_ConfigScreen::kId:
      return new Velmora_ConfigScreen(parent);
    case kIdExtraCG:
      return new Velmora_ExtraCG(parent);
    case kIdCGView:
      return new Quenvik_CCGViewScreenLayer(parent);
    case kIdExtraScene:
      return new Velmora_ExtraScene(parent);
    case kIdExtraMusic:
      return new Velmora_ExtraMusic(parent);
    // Null here is not an error: BuildStartupScreens then makes a CBoundingLayer for the bounding
    // id and a plain CScreenLayer for any other id.
    default:
      return nullptr;
  }
}

}  // namespace velmora
