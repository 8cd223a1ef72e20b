// Pelargo_LogoScreen (id 4): the brand logo shown once at the start.
//
// White, the logo centred. Shown, it plays the system voice "maker", holds
// the logo for 2000 ms, fades it out over 2000 ms, waits 500 ms and switches
// to the title in 1000 ms; meanwhile the logo shrinks from 0.54 to 0.50 over
// 4500 ms. Every step ends at once while fast-forward is held.
//
// Frame thread only.
#pragma once

#include "layer/ScreenLayer.h"

namespace velmora {

class Pelargo_LogoScreen : public CScreenLayer {
 public:
  static constexpr int kId = 4;
  static constexpr const char* kFolder = ".\\Screen.pak|Logo|";
  static constexpr int kTitleScreenId = 0;

  explicit Pelargo_LogoScreen(CFrameLayer* parent, int id = kId);

  int OnCommand(int code, LayerParam a1, LayerParam a2) override;
  int OnPhase(CLayerPhase& phase) override;
};

}  // namespace velmora
