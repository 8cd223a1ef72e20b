// Velmora_Config_TextPage (id 4100): the name and text colour of each cast
// member and of the "default" entry.
//
// Lines: 143-189 and 221-223 pictures (174 + f the choice marker of entry
// f), 190 the colour picker (CColorPicker), 191-205 the 15 sample names
// (size 22; the cast's display names, then "デフォルト"), 206-220 choose
// entry f = id - 206, 224 shows that the chosen entry's flag is set, 225
// toggles it. A sample is drawn in its entry's colour: with the flag set in
// two colours (the colour over white, style 17), else flat (style 16). A
// colour from the picker is stored for the chosen entry at once.
//
// Frame thread only.
#pragma once

#include <string_view>

#include "screens/BaseConfigFrame.h"

namespace velmora {

class CColorPicker;
class CStringLayer;
struct CharacterTextColour;

class Velmora_Config_TextPage : public Velmora_CBaseConfigFrame {
 public:
  static constexpr int kId = 4100;
  static constexpr int kEntries = 15;
  static constexpr int kPicker = 190;
  static constexpr int kFirstSample = 191;
  static constexpr int kFirstChoice = 206;
  static constexpr int kFirstMarker = 174;
  static constexpr int kFlagSprite = 224;
  static constexpr int kFlagButton = 225;
  static constexpr int kSampleSize = 22;

  Velmora_Config_TextPage(CFrameLayer* parent, const CCsvTable& table);

  int OnMessage(int code, LayerParam a1, LayerParam a2) override;
  void Refresh() override;

  void Choose(int entry);
  void ToggleFlag();
  int Chosen() const { return chosen_; }
  CColorPicker* Picker() const { return picker_; }
  CStringLayer* Sample(int entry) const;
  // The colour-table code of entry f (a cast code, or "default").
  static std::string_view CodeOf(int entry);

 protected:
  void OnClick(int button) override;

 private:
  CharacterTextColour* Entry(int entry) const;
  void DrawSample(int entry);

  CColorPicker* picker_ = nullptr;
  int chosen_ = 0;
};

}  // namespace velmora
