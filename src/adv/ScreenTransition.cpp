#include "adv/ScreenTransition.h"

#include "base/AppContext.h"
#include "layer/LayerIds.h"
#include "layer/LayerManager.h"
#include "layer/ScreenLayer.h"
#include "layer/ScreenSwitch.h"

namespace velmora {

// Until the transition layer draws effects the switch happens at once, with
// the same protocol the effect would run.
bool StartScreenTransition(const ScreenTransitionRequest& request) {
  CLayerManager* manager = AppContext().layerManager;
  if (!manager) return false;
  return SwitchScreenNow(*manager, manager->FindScreen(kIdTransition), request.from, request.to);
}

bool IsScreenTransitionRunning() {
  CLayerManager* manager = AppContext().layerManager;
  CScreenLayer* transition = manager ? manager->FindScreen(kIdTransition) : nullptr;
  return transition && transition->FindPhase(0);
}

}  // namespace velmora
