// Velmora_Title (id 0): the title menu.
//
// Children: the white fill (1), sprites 2-30 and hit areas 31-39 from the
// layout (roles in the game data: background, glow, logo parts, decorations,
// the main menu 13-17, the extras menu 18-21, highlights 22-30 of the hit
// areas 31-39). Shown, it plays "01.ogg", animates in (phases 0 and 1), then
// pulses the glow (phase 2) and takes clicks; phases 16 and 17 swap the main
// and the extras menu. The extras item is unlocked while any heroine's route
// variable is 1. Items whose screens this build does not have yet (a plain
// screen stands at their id) stay disabled.
//
// Frame thread only.
#pragma once

#include <array>

#include "layer/ScreenLayer.h"

namespace velmora {

class Velmora_Title : public CScreenLayer {
 public:
  static constexpr int kId = 0;
  static constexpr const char* kFolder = ".\\Screen.pak|Title|";
  static constexpr const char* kStartMask = ".\\Screen\\mask\\center_mask.png";
  static constexpr const char* kMusic = "01.ogg";
  static constexpr int kBroadcastTitleShown = 7;
  static constexpr int kStoryScreenId = 11;
  static constexpr int kFileScreenId = 15;
  static constexpr int kConfigScreenId = 16;
  static constexpr int kGalleryScreenId = 17;
  static constexpr int kSceneScreenId = 14;
  static constexpr int kMusicScreenId = 19;
  static constexpr int kMsgLoadMode = 0x1000;

  explicit Velmora_Title(CFrameLayer* parent, int id = kId);

  int OnCommand(int code, LayerParam a1, LayerParam a2) override;
  int OnPhase(CLayerPhase& phase) override;

  bool ExtrasUnlocked() const { return extrasUnlocked_; }

 private:
  void Reset();
  void Shown();
  void Click(int id);
  void SwitchMenus(bool toExtras);
  void OpenSubScreen(int screenId, bool fromCurrent);
  // Enables hit area `id` when `on` and its item can be used.
  void EnableHitArea(int id, bool on);
  bool ItemUsable(int hitAreaId) const;
  void SetOpacity(int id, int opacity);
  void MoveTo(int id, int x, int y);
  int BaseX(int id) const { return base_[id].x; }
  int BaseY(int id) const { return base_[id].y; }

  std::array<LayerPoint, 40> base_{};
  bool extrasUnlocked_ = false;
};

}  // namespace velmora
