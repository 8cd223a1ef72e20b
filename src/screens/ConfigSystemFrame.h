// Velmora_Config_SystemFrame (id 4096): window opacity and the two-choice
// options of the system tab.
//
// Lines: 29 the frame picture, 30-41 highlights of hit areas 55-66, 42-53
// the markers of the options (the pair 42/43 belongs to 55/56, and so on),
// 54 the opacity bar (0-255, step 5; opacity = 255 - position, sent to the
// story screen as message 0x22). 55/56 full screen 0/1 (the main window
// toggles when the display differs), 57/58 voice cut 1/0, 59/60 effect skip
// 0/1, 61/62 quick-load question 1/0, 63/64 name colours 1/0 (then the root
// broadcasts 2 with the font face, so text layers re-apply their colours),
// 65/66 right-click action 1/0. Broadcast 3 (the window mode changed) stores
// the full-screen setting and moves its marker.
//
// Frame thread only.
#pragma once

#include <cstdint>

#include "scenario/ConfigSettings.h"
#include "screens/BaseConfigFrame.h"

namespace velmora {

class Velmora_Config_SystemFrame : public Velmora_CBaseConfigFrame {
 public:
  static constexpr int kId = 4096;
  static constexpr int kOpacityBar = 54;
  static constexpr int kFirstOption = 55;
  static constexpr int kLastOption = 66;

  Velmora_Config_SystemFrame(CFrameLayer* parent, const CCsvTable& table);

  int OnBroadcast(int code, LayerParam a1, LayerParam a2) override;
  void Refresh() override;

  // The setting an option pair edits, and the value of each of its sides.
  struct Option {
    int32_t ConfigSettings::*field;
    int32_t first;   // value of the pair's first hit area
    int32_t second;  // value of its second
  };
  static const Option& OptionOf(int button);

 protected:
  int HighlightOf(int button) const override;
  void OnClick(int button) override;
  void OnBar(int bar, int position) override;

 private:
  void ShowOption(int pair);
};

}  // namespace velmora
