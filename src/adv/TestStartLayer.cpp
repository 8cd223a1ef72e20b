/*
 * Covers the screen with a black CFillLayer child. Message 0 clears firstTickSeen_ and starts
 * phase 0. OnPhase then stops the phase and starts a screen transition of kHandOverMs to the
 * screen with id kHandOverScreenId. It clears the flag again, so a later message 0 waits anew.
 */
#include "adv/TestStartLayer.h"

#include "adv/ScreenTransition.h"
#include "base/AppContext.h"
#include "base/AppTime.h"
#include "input/Input.h"
#include "layer/FillLayer.h"
#include "layer/LayerManager.h"
#include "platform/ScreenSize.h"

namespace velmora {

CTestStartLayer::CTestStartLayer(CFrameLayer* parent, int id) : CScreenLayer(parent, id) {
  SetName("CTestStartLayer");
  auto* black = new CFillLayer(this, 0);
  black->SetColour(0x000000);
  black->SetRectXYWH(0, 0, kScreenWidth, kScreenHeight);
  black->SetOpacity(255);
  black->SetVisible(true);
}

int CTestStartLayer::OnMessage(int code, LayerParam, LayerParam) {
  if (code != 0) return 0;
  firstTickSeen_ = false;
  StartPhase(0);
  return 1;
}

int CTestStartLayer::OnPhase(CLayerPhase& phase) {
  if (phase.id != 0) return 0;
  // The first tick only counts, so the black shows at least one frame.
  if (!firstTickSeen_) {
    firstTickSeen_ = true;
    return 0;
  }
  // The tick difference is unsigned. If the phase began at 5000, it waits at 5099 and goes on at
  // 5100. Holding fast-forward skips the wait.
  if (GetTimeMs() - phase.startTime <= 99 && !IsFastForwardHeld()) return 0;
  StopPhase(0);
  CLayerManager* manager = AppContext().layerManager;
  ScreenTransitionRequest request;
  request.from = this;
  request.to = manager ? manager->FindScreen(kHandOverScreenId) : nullptr;
  request.durationMs = kHandOverMs;
  request.kind = 0;
  StartScreenTransition(request);
  firstTickSeen_ = false;
  return 0;
}

}  // namespace velmora
