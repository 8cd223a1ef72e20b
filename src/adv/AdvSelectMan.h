// CAdvSelectMan: the story screen's choices (child 5), up to ten buttons in
// a column, shown at the click wait that follows the choice items.
//
// ADVMSG_CHOICE_BEGIN announces the number of choices, each
// ADVMSG_CHOICE_ITEM (a1 = slot 0-9, a2 = a ChoiceRecord) makes a button
// (CAdvSelect) unless its text is empty or ten exist. The column is centred
// for the announced number (at most ten) with 5 pixels between buttons. The
// next ADVMSG_WAIT_CLICK fades the buttons in over 1000 ms (at once while
// the fast-forward input is held); the manager takes clicks only at the end
// of the fade. A click sends the parent (the story screen)
// ADVMSG_CHOICE_SELECTED with the button's target label; the parent's
// message 0x20 then fades them out over 1000 ms, frees them and sends the
// parent ADVMSG_SET_RUN with 1. Announced choices that made no button are
// never shown, so the story goes on at the next click.
//
// Commands below 16 reach the button with that id as its hit area's event,
// which is how the screen's keyboard navigation presses a button.
//
// Frame thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "layer/ScreenLayer.h"
#include "scenario/AdvMessage.h"

namespace velmora {

namespace platform {
class FieldSink;
}

class CAdvSelect;

class CAdvSelectMan : public CScreenLayer {
 public:
  static constexpr int kId = 5;
  static constexpr int kMaxButtons = 10;
  static constexpr int kShowPhase = 0;
  static constexpr int kHidePhase = 1;
  static constexpr int kFadeMs = 1000;
  static constexpr int kButtonGap = 5;
  // The message that closes the choices after a selection.
  static constexpr int kMsgClose = 0x20;

  CAdvSelectMan(CFrameLayer* parent, int id);
  ~CAdvSelectMan() override;

  int OnMessage(int code, LayerParam a1, LayerParam a2) override;
  int OnCommand(int code, LayerParam a1, LayerParam a2) override;
  int OnPhase(CLayerPhase& phase) override;

  // The choices are on screen: the story screen refuses to advance and keeps
  // the interpreter paused.
  bool IsShown() const { return shown_; }
  // Offers a key press (virtual-key code) to the choices; true when taken.
  bool OfferKey(int key);
  // Frees every button and record at once.
  void Clear();
  // Takes clicks again (after the backlog), but only while the choices are
  // shown and neither fading in nor out; otherwise changes nothing.
  void EnableIfReady();

  // The choices' part of a save (little-endian). ReadBlock reads a block
  // written by WriteBlock from `data` at `pos`; with `apply` false it only
  // checks it. A block cut short or damaged changes nothing and returns
  // false; on success `pos` moves past it.
  void WriteBlock(std::vector<uint8_t>& out) const;
  bool ReadBlock(std::span<const uint8_t> data, size_t& pos, bool apply, platform::FieldSink* sink = nullptr);

  int ButtonCount() const { return count_; }
  int ExpectedCount() const { return expected_; }
  CAdvSelect* Button(int index) const;
  // The caption face (Shift-JIS) for buttons made from now on; empty for
  // the settings' face.
  void SetFontFace(const std::string& face) { face_ = face; }

 private:
  void AddButton(int slot, const ChoiceRecord& record);
  std::string CaptionFace() const;
  // A choice was made and the buttons are fading out.
  bool Hiding() const;

  int count_ = 0;
  int expected_ = 0;
  bool shown_ = false;
  std::array<CAdvSelect*, kMaxButtons> buttons_{};  // children
  std::string face_;
};

}  // namespace velmora
