// Velmora_ConfigScreen (id 16): the configuration screen. Three tabs show
// the system, message and sound frames (tab 0), the voice page (tab 1) or
// the text-colour page (tab 2); every change is stored in the settings layer
// (990) and takes effect at once.
//
// All parts read ".\Screen.pak|Config|layout.csv". The screen's own lines:
// 1-21 sprites (5-7 the plain tabs, 8-10 the tab markers, 11-13 the tab
// highlights, 14-17 the plain and 18-21 the highlighted buttons), 22-24 the
// tabs, 25 restore the defaults (and go back to a window), 26 back to the
// title, 27 exit, 28 close. A right click anywhere closes as well.
//
// Opening: whoever opens the screen names the screen to return to
// (SetReturnScreen, or the message kMsgSetReturnScreen with the screen as
// a2, for callers below this folder) and starts the transition;
// OpenConfigScreen does both. While shown, the return screen is disabled;
// when the screen is hidden it is hidden and enabled again. Closing writes
// Config.dat at once.
//
// Frame thread only.
#pragma once

#include "layer/ScreenLayer.h"

namespace velmora {

class CInfoLayer;
class Velmora_CBaseConfigFrame;
class Velmora_Config_SoundFrame;

class Velmora_ConfigScreen : public CScreenLayer {
 public:
  static constexpr int kId = 16;
  static constexpr int kMsgSetReturnScreen = 0x1001;  // a2: the screen to return to
  static constexpr const char* kLayout = ".\\Screen.pak|Config|layout.csv";
  static constexpr const char* kCloseMask = ".\\ADV\\Mask.pak|Mask06.png";
  static constexpr int kFirstFrame = 4096;
  static constexpr int kFrameCount = 5;
  static constexpr int kTitleScreen = 0;

  explicit Velmora_ConfigScreen(CFrameLayer* parent, int id = kId);

  int OnCommand(int code, LayerParam a1, LayerParam a2) override;
  int OnMessage(int code, LayerParam a1, LayerParam a2) override;
  int OnMouse(int code, LayerParam a1, int x, int y) override;
  int OnVisibleChanged(bool visible) override;

  void SetReturnScreen(CScreenLayer* screen) { returnScreen_ = screen; }
  CScreenLayer* GetReturnScreen() const { return returnScreen_; }

  // Tab 0 (system frames), 1 (voice page) or 2 (text page); every frame
  // refreshes its controls.
  void SwitchTab(int tab);
  int GetTab() const { return tab_; }
  // Restore the defaults: settings, every control, and a window again.
  void RestoreDefaults();
  // Closes the list, writes Config.dat and switches back (500 ms, kind 1,
  // Mask06). False when no switch could start.
  bool Close();
  // Asks, then goes back to the title. False when it stays.
  bool BackToTitle();
  Velmora_CBaseConfigFrame* Frame(int id) const;

 private:
  CInfoLayer* Info() const;
  void Hover(int button, bool in);
  void RefreshFrames();

  CScreenLayer* returnScreen_ = nullptr;
  CFrameLayer* previousFocus_ = nullptr;
  int tab_ = 0;
};

// Opens the configuration screen from `from` (the title, the story-screen
// manager): it becomes the return screen, then a transition of `durationMs`
// without a mask runs; `keepFromVisible` leaves `from` visible below. False
// when there is no configuration screen or the switch cannot start.
bool OpenConfigScreen(CScreenLayer* from, int durationMs, bool keepFromVisible);

}  // namespace velmora
