#include "adv/ScreenTransition.h"

#include "adv/EffectScreenFrameLayer.h"
#include "base/AppContext.h"
#include "layer/LayerIds.h"
#include "layer/LayerManager.h"
#include "layer/ScreenLayer.h"
#include "layer/ScreenSwitch.h"

namespace velmora {

namespace {

CEffectScreenFrameLayer* TransitionLayer(CLayerManager& manager) {
  return dynamic_cast<CEffectScreenFrameLayer*>(manager.FindScreen(kIdTransition));
}

}  // namespace

bool StartScreenTransition(const ScreenTransitionRequest& request) {
  CLayerManager* manager = AppContext().layerManager;
  if (!manager) return false;
  CEffectScreenFrameLayer* layer = TransitionLayer(*manager);
  // A tree without the transition layer (tools, some tests) switches at once
  // with the same protocol.
  if (!layer) return SwitchScreenNow(*manager, manager->FindScreen(kIdTransition), request.from, request.to);
  layer->SetEffectKind(request.kind);
  layer->SetMaskPath(request.mask);
  layer->SetFromScreen(request.from);
  layer->SetToScreen(request.to);
  layer->SetDuration(request.durationMs);
  layer->SetKeepFromVisible(request.keepFromVisible);
  return layer->StartTransition();
}

bool IsScreenTransitionRunning() {
  CLayerManager* manager = AppContext().layerManager;
  CScreenLayer* transition = manager ? manager->FindScreen(kIdTransition) : nullptr;
  // A stopped phase record stays until the next purge.
  CLayerPhase* phase = transition ? transition->FindPhase(0) : nullptr;
  return phase && !phase->stopped;
}

}  // namespace velmora
