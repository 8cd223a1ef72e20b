// CAdvSelect: one choice button of the story screen's choices
// (CAdvSelectMan), id = its index in the column.
//
// Children: 0 the button picture ".\Screen.pak|Adv|btn_01.png", 1 the
// highlight ".\Screen.pak|Adv|btn_02.png" (opacity 0 until hovered), 2 the
// caption, 3 a hit area over the button. The button's size is the picture's;
// without the picture a fallback size keeps the hit area usable, so the
// choices never become unselectable.
//
// The button keeps a copy of the record it was made from, so its click
// always leads to its own target. Events of the hit area arrive as command
// 3 (a1 = the notification); the manager hands keyboard clicks over the
// same way. Hovering fades the highlight in over 200 ms while the caption's
// first colour moves from 0xAAFFAA to 0xFFAAAA; leaving fades back. A click
// sends the parent command 64 with the button's id.
//
// Frame thread only.
#pragma once

#include <cstdint>

#include "layer/FrameLayer.h"
#include "scenario/AdvMessage.h"

namespace velmora {

class CSpriteLayer;
class CStringLayer;

class CAdvSelect : public CFrameLayer {
 public:
  static constexpr const char* kButtonPicture = ".\\Screen.pak|Adv|btn_01.png";
  static constexpr const char* kHighlightPicture = ".\\Screen.pak|Adv|btn_02.png";
  static constexpr int kPicture = 0;
  static constexpr int kHighlight = 1;
  static constexpr int kCaption = 2;
  static constexpr int kHitArea = 3;
  static constexpr int kHoverPhase = 0;
  static constexpr int kLeavePhase = 1;
  static constexpr int kPhaseMs = 200;
  // The command a click sends to the parent (a1 = the button's id).
  static constexpr int kCmdClicked = 64;
  // Used when btn_01.png cannot be had.
  static constexpr int kFallbackWidth = 400;
  static constexpr int kFallbackHeight = 40;
  static constexpr uint32_t kOutlineColour = 0x4444FF;
  static constexpr uint32_t kRestColour = 0xAAFFAA;
  static constexpr uint32_t kLowerColour = 0xFFFFFF;
  static constexpr int kCaptionCellWidth = 10;
  static constexpr int kCaptionCellHeight = 20;

  // `face` (Shift-JIS, may be null or empty for the default) is the
  // caption's font face.
  CAdvSelect(CFrameLayer* parent, int id, const ChoiceRecord& record, const char* face);

  int OnCommand(int code, LayerParam a1, LayerParam a2) override;
  int OnPhase(CLayerPhase& phase) override;

  const ChoiceRecord& Record() const { return record_; }
  int ButtonWidth() const { return width_; }
  int ButtonHeight() const { return height_; }
  CSpriteLayer* Highlight() const { return highlight_; }
  CStringLayer* Caption() const { return caption_; }

  // The caption's first colour t ms into the hover and the leave phase.
  static uint32_t HoverColour(int t);
  static uint32_t LeaveColour(int t);

  // Takes the button out of the column at once: no id, hidden, disabled,
  // marked for deletion (the parent frees it at its next purge).
  void Retire();

 private:
  ChoiceRecord record_;
  int width_ = 0;
  int height_ = 0;
  CSpriteLayer* highlight_ = nullptr;
  CStringLayer* caption_ = nullptr;
};

}  // namespace velmora
