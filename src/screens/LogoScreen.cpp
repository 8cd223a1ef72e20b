/*
 * Runs the logo screen as four timed phases. Phases 0 (hold), 1 (fade out) and 2 (pause) run one
 * after another, each stopping itself and starting the next, and phase 2 ends in the switch to the
 * title. Phase 3 shrinks the logo in parallel from the moment the screen is shown. Holding
 * fast-forward finishes whichever phase is running on its next tick.
 */
#include "screens/LogoScreen.h"

#include "adv/InfoLayer.h"
#include "base/AppContext.h"
#include "input/Input.h"
#include "layer/LayerManager.h"
#include "layer/SpriteLayer.h"
#include "platform/ScreenSize.h"
#include "screens/ScreenMotion.h"

namespace velmora {

using namespace screenmotion;

namespace {
constexpr float kStartScale = 0.54f;
constexpr uint32_t kHoldMs = 2000;
constexpr uint32_t kFadeMs = 2000;
constexpr uint32_t kPauseMs = 500;
constexpr uint32_t kShrinkMs = 4500;
constexpr int kSwitchMs = 1000;
}  // namespace

Pelargo_LogoScreen::Pelargo_LogoScreen(CFrameLayer* parent, int id) : CScreenLayer(parent, id) {
  SetName("Pelargo_LogoScreen");
  // A white fill covers the screen, and the logo sprite (id 2) is centred on its own rect.
  AddFill(this, 1, 0xFFFFFF, {0, 0, kScreenWidth, kScreenHeight});
  AddSprites(this, kFolder, 2, 2);
  if (CSpriteLayer* logo = Sprite(this, 2)) {
    LayerRect r;
    logo->GetRect(r);
    logo->Move((kScreenWidth - r.Width()) / 2, (kScreenHeight - r.Height()) / 2);
  }
}

int Pelargo_LogoScreen::OnCommand(int code, LayerParam, LayerParam) {
  CSpriteLayer* logo = Sprite(this, 2);
  if (code == kScreenCmdPrepare) {
    if (logo) {
      // Scale and opacity are reset here so that a later showing starts exactly like the first.
      logo->SetMagnification(kStartScale, kStartScale);
      logo->SetOpacity(255);
    }
    return 1;
  }
  if (code == kScreenCmdShown) {
    if (CLayerManager* manager = AppContext().layerManager) manager->SetHistoryEnabled(true);
    if (auto* info = dynamic_cast<CInfoLayer*>(FindScreen(kIdInfoLayer))) info->PlaySystemVoice("maker");
    StartPhase(0);
    StartPhase(3);
    return 1;
  }
  return 0;
}

int Pelargo_LogoScreen::OnPhase(CLayerPhase& phase) {
  const uint32_t t = PhaseTime(phase);
  const bool skip = IsFastForwardHeld();
  CSpriteLayer* logo = Sprite(this, 2);
  switch (phase.id) {
    case 0:
      if (t >= kHoldMs || skip) {
        StopPhase(0);
        StartPhase(1);
      }
      return 0;
    case 1: {
      const bool done = t >= kFadeMs || skip;
      const uint32_t e = done ? kFadeMs : t;
      // Integer opacity; for example, t = 500 gives 500 * 255 / 2000 = 63, so opacity is 192.
      if (logo) logo->SetOpacity(static_cast<int>(255 - e * 255 / kFadeMs));
      if (done) {
        StopPhase(1);
        StartPhase(2);
      }
      return 0;
    }
    case 2:
      if (t >= kPauseMs || skip) {
        StopPhase(2);
        Switch(this, FindScreen(kTitleScreenId), kSwitchMs, 0, nullptr);
      }
      return 0;
    case 3: {
      const bool done = t >= kShrinkMs || skip;
      const uint32_t e = done ? kShrinkMs : t;
      // For example, t = 2250 gives 0.54 - 0.02 = 0.52. Its 4500 ms equals hold + fade + pause, so
      // the shrink ends as the switch starts.
      const float scale = kStartScale - 0.04f * static_cast<float>(e) / kShrinkMs;
      if (logo) logo->SetMagnification(scale, scale);
      if (done) StopPhase(3);
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace velmora
