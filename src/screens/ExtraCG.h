// Velmora_ExtraCG: the CG gallery (id 17). Six tabs (the four heroines'
// codes, "ot", "sd") over the rows of ".\Screen.pak|Extra|CG|cglist.csv";
// each tab shows at most 20 entries. An entry is unlocked when any of its
// pictures is in the main context's CG set; it shows the thumbnail named
// after its first picture. An entry of tabs 0-4 opens the viewer (id 18)
// with its unlocked pictures; an entry of the "sd" tab shows its chips over
// the gallery itself.
//
// Frame thread only.
#pragma once

#include <string>
#include <vector>

#include "res/CsvTable.h"
#include "screens/ExtraBase.h"

namespace velmora {

class Velmora_ExtraCG : public Velmora_ExtraBase {
 public:
  static constexpr const char* kListPath = ".\\Screen.pak|Extra|CG|cglist.csv";
  static constexpr const char* kThumbFormat = ".\\Screen.pak|Extra|CG|thumbs|%s.png";
  static constexpr const char* kEventFolder = ".\\ADV\\Picture.pak|Event|";
  static constexpr const char* kChipFormat = ".\\ADV\\Picture.pak|Chip|%s.png";
  static constexpr int kTabs = 6;
  static constexpr int kPlaces = 20;
  static constexpr int kIdHeading2 = 21;
  static constexpr int kIdFirstFrame = 22;
  static constexpr int kIdFirstEntryHl = 42;
  static constexpr int kIdFirstTab = 62;
  static constexpr int kIdFirstTabHl = 68;
  static constexpr int kIdFirstTabMark = 74;
  static constexpr int kIdFirstTabButton = 80;
  static constexpr int kIdFirstEntryButton = 86;
  static constexpr int kIdFirstThumb = 512;
  static constexpr int kIdChipFill = 1000;
  static constexpr int kIdChipButton = 1001;
  static constexpr int kIdFirstChip = 1009;  // + the name's cell
  static constexpr int kPhaseChipIn = 512;
  static constexpr int kPhaseChipNext = 513;
  static constexpr int kPhaseChipOut = 514;
  static constexpr int kViewerMsgAdd = 1;

  explicit Velmora_ExtraCG(CFrameLayer* parent, int id = kIdExtraCG);

  // The next showing plays the opening and shows the last tab anew.
  void MarkFreshStart() { freshStart_ = true; }
  bool IsFreshStart() const { return freshStart_; }
  void ShowTab(int tab);
  int CurrentTab() const { return tab_; }
  // Opens the entry at place k of the current tab.
  void OpenEntry(int place);
  bool IsChipViewOpen() const { return chipOpen_; }
  // The cell of the chip shown (-1 with the chip view closed).
  int ChipCell() const { return chipOpen_ ? chipCell_ : -1; }
  // The list row at place k (-1 for an empty place).
  int EntryRow(int place) const;

  int OnPhase(CLayerPhase& phase) override;

 protected:
  void OnPrepare() override;
  void OnShown() override;
  int OnControl(int id, int notification) override;
  void ItemsIn(uint32_t t) override;
  void ItemsOut(uint32_t t) override;

 private:
  // The picture names of a row (cells 1.. up to the first empty one).
  std::vector<std::string> Names(int row) const;
  bool Unlocked(const std::string& name) const;
  void ResetForOpening();
  void OpenChips(int row);
  void NextChip();
  void CloseChips();
  void PoseChips(float fill, float chip);

  CCsvTable list_;
  std::vector<int> rows_;  // list rows at the places of the tab shown
  int tab_ = 0;
  bool freshStart_ = true;
  bool chipOpen_ = false;
  int chipCell_ = -1;
};

}  // namespace velmora
