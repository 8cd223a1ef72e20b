// Velmora_Config_SoundFrame (id 4098): the four channel volumes and the
// system-voice choice.
//
// Lines: 67-69 pictures, 70-73 volume bars (-9999..0, step 100,
// ScrollBar1.png) for music, sound effects, voice and system sounds; each
// change is stored and sent to the story screen as message 0x40 (a1 the
// channel: 0 music, 2 effects, 1 voice, 3 system sounds; a2 the volume).
// 74 the list (CComboLayer) of the system voice: "random", the ten cast
// voices, "none"; item i sets the choice SystemVoiceSetting(i), and a
// refresh selects the item of the current choice (item 0 for any other
// value). 75 opens or closes the list.
//
// Frame thread only.
#pragma once

#include "screens/BaseConfigFrame.h"

namespace velmora {

class CComboLayer;

class Velmora_Config_SoundFrame : public Velmora_CBaseConfigFrame {
 public:
  static constexpr int kId = 4098;
  static constexpr int kFirstBar = 70;  // 70 music, 71 effects, 72 voice, 73 system
  static constexpr int kListButton = 75;

  Velmora_Config_SoundFrame(CFrameLayer* parent, const CCsvTable& table);

  int OnCommand(int code, LayerParam a1, LayerParam a2) override;
  void Refresh() override;

  CComboLayer* List() const { return list_; }
  // Closes the list at once when it is open or opening.
  void CloseList();
  // The sound channel of a volume bar.
  static int ChannelOf(int bar);
  // The list item that shows a system-voice choice (0 for an unknown one).
  static int ItemOf(int choice);

 protected:
  void OnClick(int button) override;
  void OnBar(int bar, int position) override;

 private:
  CComboLayer* list_ = nullptr;
};

}  // namespace velmora
