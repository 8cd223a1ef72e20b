// The screen-switch protocol that every transition runs, and the screen
// history.
//
// Screens are switched only through the transition layer (id 993, in adv/),
// which owns the effect and runs the same protocol itself (it makes the new
// screen current when the switch starts). These steps are the protocol for a
// tree without that layer (tools, tests):
//   BeginScreenSwitch - resolves the screens (null to leave = the current
//       screen; null to show = go back to the last history entry), disables
//       both (remembering their enabled states), broadcasts 0 (a2 = the
//       transition layer) to both and sends 0x10001 to the screen to show.
//       The transition layer then captures both with RenderContent.
//   LeaveScreen - sends 0x10000 to the screen to leave; the effect plays.
//   EndScreenSwitch - restores the enabled states, hides the screen left
//       (unless told to keep it), shows the new one and sends it 0x10002,
//       makes it the current screen and, unless going back, appends the
//       previous current screen to the history.
// While history is disabled, nothing is popped or appended.
//
// Frame thread only.
#pragma once

#include "layer/FrameLayer.h"

namespace velmora {

class CLayerManager;

struct ScreenSwitch {
  CFrameLayer* transition = nullptr;  // a2 of the broadcast and the commands
  CFrameLayer* leave = nullptr;
  CFrameLayer* show = nullptr;
  bool back = false;
  bool keepLeaveVisible = false;
  bool leaveWasEnabled = false;
  bool showWasEnabled = false;
};

// False (and nothing done) when there is no screen to show (going back with
// an empty or disabled history).
bool BeginScreenSwitch(CLayerManager& manager, CFrameLayer* transition, CFrameLayer* leave, CFrameLayer* show,
                       ScreenSwitch& out);
void LeaveScreen(const ScreenSwitch& s);
void EndScreenSwitch(CLayerManager& manager, const ScreenSwitch& s);

// All three steps at once, without an effect.
bool SwitchScreenNow(CLayerManager& manager, CFrameLayer* transition, CFrameLayer* leave, CFrameLayer* show);

}  // namespace velmora
