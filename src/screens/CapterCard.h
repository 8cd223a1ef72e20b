// The chapter title cards the story shows between its parts: the common
// part of Velmora_Capter_OP, Velmora_Capter_1st and Velmora_Capter_2nd.
//
// A card fills the screen with its colour and builds its sprites from its
// layout. 0x10001 makes them transparent; 0x10002 starts the card's first
// phase and "18.ogg". The card's last step starts phase 100, which after
// 4000 ms fades the music out over 500 ms and switches back to the screen
// the story came from (1000 ms iris through ".\ADV\Mask.pak|Mask.png").
//
// Frame thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "layer/ScreenLayer.h"

namespace velmora {

class CSpriteLayer;

class Velmora_CapterCard : public CScreenLayer {
 public:
  static constexpr int kPhaseReturn = 100;
  static constexpr uint32_t kReturnWaitMs = 4000;
  static constexpr const char* kMusic = "18.ogg";
  static constexpr const char* kReturnMask = ".\\ADV\\Mask.pak|Mask.png";

  int OnCommand(int code, LayerParam a1, LayerParam a2) override;
  int OnPhase(CLayerPhase& phase) override;

 protected:
  // Builds the fill (child 1) and sprites 2..lastChild of `folder`; line
  // `barLine` (0: none) becomes a fill of `barColour` over its rectangle.
  Velmora_CapterCard(CFrameLayer* parent, int id, const char* name, const std::string& folder, uint32_t fill,
                     int lastChild, int musicFadeMs, int barLine = 0, uint32_t barColour = 0);

  // The card's own steps; true when the phase was one of them.
  virtual bool OnCardPhase(CLayerPhase& phase, uint32_t t, bool skip) = 0;

  CSpriteLayer* SpriteAt(int id) const;
  void Fade(int id, uint32_t t, uint32_t length);
  void MoveX(int id, int dx);
  void MoveXY(int id, int dx, int dy);
  int BaseX(int id) const { return base_[id].x; }
  int BaseY(int id) const { return base_[id].y; }

  std::string folder_;
  int lastChild_;
  int musicFadeMs_;
  std::array<LayerPoint, 16> base_{};
};

}  // namespace velmora
