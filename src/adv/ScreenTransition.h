// One entry point for every screen switch that a screen asks for: the
// story screen, the run screens, the title and the menus call it instead of
// reaching into the transition layer (id 993) themselves.
//
// Frame thread only.
#pragma once

namespace velmora {

class CScreenLayer;

struct ScreenTransitionRequest {
  CScreenLayer* from = nullptr;  // null: the current screen
  CScreenLayer* to = nullptr;    // null: back to the last history entry
  int durationMs = 0;
  int kind = 0;                  // effect kind (0, 1, 3, 6)
  const char* mask = nullptr;    // game path of a grey mask picture, or null
  bool keepFromVisible = false;  // the screen left stays visible at the end
};

// Starts the switch; false (nothing changes) when there is nothing to leave
// or nothing to show, or no layer manager.
bool StartScreenTransition(const ScreenTransitionRequest& request);

// Whether a switch is under way (the transition layer runs its phase 0).
bool IsScreenTransitionRunning();

}  // namespace velmora
