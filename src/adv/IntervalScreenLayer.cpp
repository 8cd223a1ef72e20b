/*
 * Loads a saved game between two screens. RequestLoad stores the target screen id, the slot path
 * and an optional covered screen. The shown command reads the file through the one process-wide
 * reader and starts phase 0. After kWaitMs, OnPhase picks the target (or the fallback screen),
 * sends it kCmdLoaded and fades to it.
 */
#include "adv/IntervalScreenLayer.h"

#include <cstdio>

#include "adv/ScreenTransition.h"
#include "base/AppContext.h"
#include "base/AppTime.h"
#include "layer/LayerGraphics.h"
#include "layer/LayerManager.h"
#include "layer/SpriteLayer.h"

namespace velmora {

namespace {

// Function-local static, so the reader exists on first use; every instance shares the one
// installed last.
CIntervalScreenLayer::SaveFileReader& Reader() {
  static CIntervalScreenLayer::SaveFileReader reader;
  return reader;
}

}  // namespace

CIntervalScreenLayer::CIntervalScreenLayer(CFrameLayer* parent, int id) : CScreenLayer(parent, id) {
  SetName("CIntervalScreenLayer");
  auto* picture = new CSpriteLayer(this, 0);
  picture->LoadImage(kPicturePath, layergfx::IsStartingUp());
  picture->Move(0, 0);
  picture->SetOpacity(255);
  picture->SetVisible(true);
}

void CIntervalScreenLayer::SetSaveFileReader(SaveFileReader reader) { Reader() = std::move(reader); }

void CIntervalScreenLayer::RequestLoad(int targetScreenId, const char* savePath, CScreenLayer* covered) {
  targetScreenId_ = targetScreenId;
  covered_ = covered;
  // Truncates into the fixed buffer, and a null path becomes an empty string, so savePath_ always
  // holds a terminated string.
  std::snprintf(savePath_, sizeof savePath_, "%s", savePath ? savePath : "");
}

// An empty std::function tests false, so with no reader installed this reports failure without
// reading anything.
bool CIntervalScreenLayer::ReadSaveFile(const char* path) { return Reader() && Reader()(path); }

int CIntervalScreenLayer::OnCommand(int code, LayerParam, LayerParam) {
  if (code != kScreenCmdShown) return 0;
  TakeKeyFocus();
  // A refused file sends this screen back to where the load came from, with
  // what lay below it still in place.
  CScreenLayer* covered = covered_;
  // Cleared before use, so a later shown command without a new RequestLoad hides nothing.
  covered_ = nullptr;
  if (ReadSaveFile(savePath_) && covered && covered != this && covered->GetId() != targetScreenId_)
    covered->SetVisible(false);
  StartPhase(0);
  return 1;
}

int CIntervalScreenLayer::OnPhase(CLayerPhase& phase) {
  if (phase.id != 0) return 0;
  // The phase keeps running, returning 0, until kWaitMs have passed since StartPhase(0).
  if (GetTimeMs() - phase.startTime < static_cast<uint32_t>(kWaitMs)) return 0;
  StopPhase(0);
  CLayerManager* manager = AppContext().layerManager;
  if (!manager) return 0;
  // The default id of -1 (no RequestLoad) skips the lookup and goes straight to the fallback
  // screen.
  CScreenLayer* target = targetScreenId_ >= 0 ? manager->FindScreen(targetScreenId_) : nullptr;
  // A save of a screen this game does not have must not strand the player.
  if (!target || target == this) target = manager->FindScreen(kFallbackScreenId);
  if (!target) return 0;
  ScreenTransitionRequest request;
  request.from = this;
  request.to = target;
  request.durationMs = kFadeMs;
  request.kind = 0;
  // The target gets kCmdLoaded before the transition is requested, even if that request then
  // fails.
  target->SendCommand(kCmdLoaded, 0, reinterpret_cast<LayerParam>(this));
  if (StartScreenTransition(request)) {
    auto& history = manager->ScreenHistory();
    // Only a top entry that is this screen is removed, and only when the transition started.
    if (!history.empty() && history.back() == this) history.pop_back();
  }
  return 0;
}

}  // namespace velmora
