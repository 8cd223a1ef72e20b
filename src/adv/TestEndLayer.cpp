/*
 * Covers the screen with an opaque black fill. Once the screen is reported shown, it waits a
 * little over 499 ms and then posts a destroy-window message to the application window.
 */
#include "adv/TestEndLayer.h"

#include "base/AppContext.h"
#include "base/AppTime.h"
#include "layer/FillLayer.h"
#include "platform/ScreenSize.h"
#include "platform/Window.h"

namespace velmora {

CTestEndLayer::CTestEndLayer(CFrameLayer* parent, int id) : CScreenLayer(parent, id) {
  SetName("CTestEndLayer");
  auto* black = new CFillLayer(this, 255);
  black->SetColour(0x000000);
  black->SetRectXYWH(0, 0, kScreenWidth, kScreenHeight);
  black->SetOpacity(255);
  black->SetVisible(true);
}

int CTestEndLayer::OnCommand(int code, LayerParam, LayerParam) {
  if (code != kScreenCmdShown) return 0;
  StartPhase(kPhaseClose);
  return 1;
}

int CTestEndLayer::OnPhase(CLayerPhase& phase) {
  if (phase.id != kPhaseClose) return 0;
  // The phase stops before posting, so each showing posts the message at most once.
  if (GetTimeMs() - phase.startTime <= 499) return 0;
  StopPhase(kPhaseClose);
  if (platform::Window* window = AppContext().window) window->PostMessage(kMsgDestroyWindow);
  return 0;
}

}  // namespace velmora
