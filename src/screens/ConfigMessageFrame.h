// Velmora_Config_MessageFrame (id 4097): text speed, automatic-advance speed
// and skip mode.
//
// Lines: 76 the frame picture, 77/78 highlights of 83/84, 79/80 the skip-mode
// markers, 81 the text-speed bar and 82 the automatic-advance bar (0-10,
// step 1, ScrollBar2.png), 83/84 skip mode 1 (read text only) / 0 (all).
// Text speed = 10 - the bar's position (right is faster), sent to the story
// screen as message 0x30; the automatic-advance speed is the position.
//
// Frame thread only.
#pragma once

#include "screens/BaseConfigFrame.h"

namespace velmora {

class Velmora_Config_MessageFrame : public Velmora_CBaseConfigFrame {
 public:
  static constexpr int kId = 4097;
  static constexpr int kTextSpeedBar = 81;
  static constexpr int kAutoSpeedBar = 82;

  Velmora_Config_MessageFrame(CFrameLayer* parent, const CCsvTable& table);

  void Refresh() override;
  // The text speed of a bar position, and back.
  static int TextSpeedOf(int position) { return 10 - position; }

 protected:
  int HighlightOf(int button) const override;
  void OnClick(int button) override;
  void OnBar(int bar, int position) override;
};

}  // namespace velmora
