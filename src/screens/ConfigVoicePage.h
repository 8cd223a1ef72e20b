// Velmora_Config_VoicePage (id 4099): the volume of each character's voices
// with sample voices.
//
// Lines: 85-100 pictures, 101-114 highlights of the sample buttons; for
// j = 0..13 (the voice-volume codes of the game data, the last "other"):
// 115 + j the volume bar (-9999..0, step 100; ScrollBar1.png for the first
// ten, ScrollBar2.png for the last four) and 129 + j the sample button. A
// sample plays one of the character's three sample voices at random on the
// voice channel with that character's volume as the voice factor.
//
// Frame thread only.
#pragma once

#include <string>

#include "screens/BaseConfigFrame.h"

namespace velmora {

class Velmora_Config_VoicePage : public Velmora_CBaseConfigFrame {
 public:
  static constexpr int kId = 4099;
  static constexpr int kEntries = 14;
  static constexpr int kFirstBar = 115;
  static constexpr int kFirstSample = 129;
  static constexpr const char* kVoiceFolder = ".\\ADV\\Sound.pak|Voice|";

  Velmora_Config_VoicePage(CFrameLayer* parent, const CCsvTable& table);

  void Refresh() override;
  // Plays a sample of entry j; the path played, or "" when nothing plays.
  std::string PlaySample(int entry);

 protected:
  int HighlightOf(int button) const override;
  void OnClick(int button) override;
  void OnBar(int bar, int position) override;
};

}  // namespace velmora
