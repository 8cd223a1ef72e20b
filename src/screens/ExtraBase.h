// Velmora_ExtraBase: what the three extras screens (CG gallery 17, scene
// replay 14, music room 19) share: the rows of ".\Screen.pak|Extra|layout.csv"
// they are built from, the menu panel with its six items and buttons 15-20,
// the two heading pictures, and the timed phases of opening and closing.
//
// Opening: the transition that shows a screen ends (0x10002), the screen
// starts phase 0 (the headings), then phases 1, 0x1000 and 0x1001 (items,
// panel, menu); it stays disabled until phase 1 has ended. Closing (menu
// buttons 15-17): message 16 starts phase 8, which leads to 0x2000 and
// 0x2001; at the end of 0x2001 the chosen screen is shown through a 500 ms
// transition and the screen history is cut back to the title, so that back
// from any extras screen goes to the title.
//
// Frame thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "layer/ScreenLayer.h"

namespace velmora {

class CCsvTable;
class CSpriteLayer;

inline constexpr int kIdTitleScreen = 0;
inline constexpr int kIdExtraScene = 14;
inline constexpr int kIdExtraCG = 17;
inline constexpr int kIdCGView = 18;
inline constexpr int kIdExtraMusic = 19;

// Entries for the title's extras menu: the gallery opened with a fresh start
// shows its last tab anew and plays its opening.
void MarkGalleryFreshStart();
// Marks the gallery when `id` is the gallery's, then starts a 500 ms
// transition from `from` (null: the current screen) to the extras screen
// `id`. False when that screen does not exist or the switch cannot start.
bool OpenExtraScreen(int id, CScreenLayer* from = nullptr);

class Velmora_ExtraBase : public CScreenLayer {
 public:
  static constexpr const char* kFolder = ".\\Screen.pak|Extra|";
  static constexpr const char* kLayoutPath = ".\\Screen.pak|Extra|layout.csv";

  static constexpr int kPhaseHeadings = 0;
  static constexpr int kPhaseItemsIn = 1;
  static constexpr int kPhaseClose = 8;
  static constexpr int kPhasePanelIn = 0x1000;
  static constexpr int kPhaseMenuIn = 0x1001;
  static constexpr int kPhasePanelOut = 0x2000;
  static constexpr int kPhaseMenuOut = 0x2001;
  // Starts the closing animation towards the chosen screen.
  static constexpr int kMsgClose = 16;
  // Cuts the screen history back to the title (queued to the screen shown
  // by a menu button, so it runs after the switch has recorded its entry).
  static constexpr int kMsgCutHistory = 0x7E01;

  static constexpr int kIdPanel = 1;
  static constexpr int kIdHeading = 2;
  static constexpr int kIdFirstItem = 3;     // 3-8
  static constexpr int kIdFirstItemHl = 9;   // 9-14
  static constexpr int kIdFirstButton = 15;  // 15-20
  static constexpr int kIdButtonCG = 15;
  static constexpr int kIdButtonScene = 16;
  static constexpr int kIdButtonMusic = 17;
  static constexpr int kIdButtonNone = 18;
  static constexpr int kIdButtonExit = 19;
  static constexpr int kIdButtonBack = 20;
  static constexpr int kIdFill = 9999;

  // `ownFolder` is the screen's sub-folder ("CG|", "Music|", "Scene|");
  // `heading2` the id of its second heading picture; `menuButton` the menu
  // button that leads to the screen itself.
  Velmora_ExtraBase(CFrameLayer* parent, int id, const char* ownFolder, int heading2, int menuButton);

  int OnCommand(int code, LayerParam a1, LayerParam a2) override;
  int OnMessage(int code, LayerParam a1, LayerParam a2) override;
  int OnPhase(CLayerPhase& phase) override;

  // The screen a menu button chose (-1 before any).
  int ChosenScreen() const { return chosen_; }
  // A child's layout rectangle (where the animations bring it to rest).
  LayerRect Place(int id) const;
  CSpriteLayer* Sprite(int id) const;

 protected:
  // Builds the rows first..last of the shared table; rows with a picture
  // become sprites (looked up in the own folder, then in Extra), the others
  // hit areas.
  void BuildRows(const CCsvTable& table, int first, int last);
  void SetPlace(int id, const LayerRect& rect) { places_[id] = rect; }
  // Puts a sprite at its place moved by (dx, dy), scaled around its centre.
  void Pose(int id, int dx, int dy, int opacity, float scale = 1.0f);
  // The base layers ready for the opening: all transparent at their places,
  // highlights hidden, the screen disabled.
  void ResetBaseLayers();
  // Disables the screen and starts phase 0.
  void StartOpening();

  // Screen-specific parts.
  virtual void OnPrepare() {}  // 0x10001, after the base
  virtual void OnShown() {}    // 0x10002
  virtual int OnControl(int id, int notification) { return (void)id, (void)notification, 0; }
  virtual void ItemsIn(uint32_t t) { (void)t; }
  virtual void ItemsOut(uint32_t t) { (void)t; }
  virtual int ClosingLength() const { return 750; }
  // Phase 0 of the music room scales and fades its headings otherwise.
  virtual bool MusicHeadings() const { return false; }

  const std::string ownFolder_;
  const int heading2_;
  const int menuButton_;
  int chosen_ = -1;

 private:
  void MenuClick(int id);
  void EndClosing();
  void HeadingsStep(uint32_t t);
  std::map<int, LayerRect> places_;
  bool cutHistoryOnShown_ = false;
};

// sin(u * pi / 2) for the part u (0..1) of a movement's time.
float SineEase(float u);
// The part of `length` that `t` covers, 0..1.
float Part(int64_t t, int length);

}  // namespace velmora
