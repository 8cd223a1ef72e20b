// Velmora_CMessageFrame: the message window of the story screen (its child
// 3): the window background behind the text and ten buttons with their
// pictures.
//
// The children come from ".\Screen.pak|MessageFrame|layout.csv" through the
// layout builder: sprite 1 is the window background (row 2 is unused);
// sprites 3-12 are the normal pictures of buttons 33-42 (id - 30), shown;
// 13-22 their disabled pictures (id - 20) and 23-32 their highlights
// (id - 10), hidden. Highlight 27 doubles as the read-skip indicator and 28
// as the auto indicator. Hit areas 33-42 report to the frame, which sends
// the button's command to its parent (the story screen).
//
// The settings layer gives the window-buttons option and the window
// opacity; without one the option is off and the opacity 128. The background is
// drawn at window opacity x frame opacity / 255, so the player's setting is
// scaled by the fades of the story screen. A missing table leaves the frame
// without pictures and buttons.
//
// Frame thread only.
#pragma once

#include "layer/ScreenLayer.h"

namespace velmora {

class CInfoLayer;

// Commands the frame's buttons send to the story screen.
inline constexpr int ADVCMD_CONFIG = 0x1001;
inline constexpr int ADVCMD_SAVE = 0x1002;
inline constexpr int ADVCMD_LOAD = 0x1003;
inline constexpr int ADVCMD_SKIP = 0x1004;
inline constexpr int ADVCMD_AUTO = 0x1005;
inline constexpr int ADVCMD_VOICE_REPLAY = 0x1006;
inline constexpr int ADVCMD_BACKLOG_UP = 0x1007;
inline constexpr int ADVCMD_HIDE_WINDOW = 0x10FF;
inline constexpr int ADVCMD_QUICK_SAVE = 0x2002;
inline constexpr int ADVCMD_QUICK_LOAD = 0x2003;

// Messages the frame understands besides 0x20 (disable) and 0x21 (enable).
inline constexpr int ADVMSG_FRAME_OPACITY = 0x22;      // a1 = window opacity
inline constexpr int ADVMSG_FRAME_VOICE = 0x24;        // a1 = 1 when the message has a voice
inline constexpr int ADVMSG_FRAME_AUTO = 0x10000001;   // a1 = auto indicator
inline constexpr int ADVMSG_FRAME_SKIP = 0x10000002;   // a1 = read-skip indicator
inline constexpr int ADVMSG_FRAME_SAVE = 0x10000003;   // a1 = save button enabled
inline constexpr int ADVMSG_FRAME_LOAD = 0x10000004;   // a1 = load button enabled
inline constexpr int ADVMSG_FRAME_QSAVE = 0x10000005;  // a1 = quick-save button enabled
inline constexpr int ADVMSG_FRAME_QLOAD = 0x10000006;  // a1 = quick-load button enabled

class Velmora_CMessageFrame : public CScreenLayer {
 public:
  static constexpr const char* kFolder = ".\\Screen.pak|MessageFrame|";
  static constexpr int kId = 3;
  static constexpr int kBackground = 1;
  static constexpr int kUnusedRow = 2;
  static constexpr int kFirstButton = 33;
  static constexpr int kLastButton = 42;
  static constexpr int kQuickSaveButton = 33;
  static constexpr int kQuickLoadButton = 34;
  static constexpr int kSaveButton = 35;
  static constexpr int kLoadButton = 36;
  static constexpr int kSkipButton = 37;
  static constexpr int kAutoButton = 38;
  static constexpr int kVoiceButton = 40;
  // Picture ids of button b.
  static constexpr int NormalPicture(int button) { return button - 30; }
  static constexpr int DisabledPicture(int button) { return button - 20; }
  static constexpr int HighlightPicture(int button) { return button - 10; }
  static constexpr int kDefaultWindowOpacity = 128;

  // `info` (may be null) gives the window-buttons option and window opacity.
  Velmora_CMessageFrame(CFrameLayer* parent, CInfoLayer* info, int id = kId);

  int OnMessage(int code, LayerParam a1, LayerParam a2) override;
  int OnCommand(int code, LayerParam a1, LayerParam a2) override;
  // The frame's opacity := min(a, 255); the background's := window opacity
  // x that / 255.
  int SetOpacity(int value) override;

  bool AutoIndicator() const { return auto_; }
  bool SkipIndicator() const { return skip_; }
  int WindowOpacity() const { return windowOpacity_; }

 private:
  bool WindowButtons() const;
  int SettingsWindowOpacity() const;
  void ShowChild(int id, bool visible);
  void EnableButton(int button, bool enabled);
  // The indicator that highlight `button` doubles as is on and shown.
  bool IndicatorKeepsHighlight(int button) const;

  CInfoLayer* info_;
  bool auto_ = false;
  bool skip_ = false;
  int windowOpacity_ = kDefaultWindowOpacity;
};

}  // namespace velmora
