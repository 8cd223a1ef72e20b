/*
 * Implements the three-step switch for a tree without the transition layer. The ScreenSwitch
 * record carries the resolved screens and their saved enabled states from BeginScreenSwitch to
 * EndScreenSwitch.
 */
#include "layer/ScreenSwitch.h"

#include "layer/LayerManager.h"
#include "layer/ScreenLayer.h"

namespace velmora {

bool BeginScreenSwitch(CLayerManager& manager, CFrameLayer* transition, CFrameLayer* leave, CFrameLayer* show,
                       ScreenSwitch& out) {
  // out is reset first, so on a false return show stays null and EndScreenSwitch does nothing with
  // it.
  out = ScreenSwitch{};
  out.transition = transition;
  out.leave = leave ? leave : manager.GetCurrentScreen();
  if (!show) {
    auto& history = manager.ScreenHistory();
    if (!manager.IsHistoryEnabled() || history.empty()) return false;
    show = history.back();
    // The history entry is popped before anything else happens, and back then stops
    // EndScreenSwitch from appending to the history.
    history.pop_back();
    out.back = true;
  }
  out.show = show;
  auto a2 = reinterpret_cast<LayerParam>(transition);
  if (out.leave) {
    out.leaveWasEnabled = out.leave->IsEnabled();
    out.leave->SetEnable(false);
  }
  out.showWasEnabled = show->IsEnabled();
  show->SetEnable(false);
  if (out.leave) out.leave->Broadcast(kBroadcastShown, 0, a2);
  // When leaving and showing the same screen, that screen gets the broadcast only once.
  if (show != out.leave) show->Broadcast(kBroadcastShown, 0, a2);
  show->SendCommand(kScreenCmdPrepare, 0, a2);
  return true;
}

void LeaveScreen(const ScreenSwitch& s) {
  if (s.leave) s.leave->SendCommand(kScreenCmdLeave, 0, reinterpret_cast<LayerParam>(s.transition));
}

void EndScreenSwitch(CLayerManager& manager, const ScreenSwitch& s) {
  if (!s.show) return;
  auto a2 = reinterpret_cast<LayerParam>(s.transition);
  if (s.leave) s.leave->SetEnable(s.leaveWasEnabled);
  s.show->SetEnable(s.showWasEnabled);
  if (s.leave && s.leave != s.show && !s.keepLeaveVisible) s.leave->SetVisible(false);
  s.show->SetVisible(true);
  s.show->SendCommand(kScreenCmdShown, 0, a2);
  // The screen that was current before, not necessarily s.leave, is what goes into the history.
  CFrameLayer* previous = manager.GetCurrentScreen();
  manager.SetCurrentScreen(s.show);
  if (!s.back && manager.IsHistoryEnabled() && previous) manager.ScreenHistory().push_back(previous);
}

bool SwitchScreenNow(CLayerManager& manager, CFrameLayer* transition, CFrameLayer* leave, CFrameLayer* show) {
  ScreenSwitch s;
  if (!BeginScreenSwitch(manager, transition, leave, show, s)) return false;
  LeaveScreen(s);
  EndScreenSwitch(manager, s);
  return true;
}

}  // namespace velmora
