// CAdvOutside3DLayer: the effects over a story stage (its child 3): a
// full-screen colour flash, picture and animation chips that slide, fade,
// zoom or drop in and out, and the end mark.
//
// Children: chips 0-255 (a CSpriteLayer, or a Velmora_SDFrame for an
// animation chip), the flash fill 0x1000 and the end mark 0x3000. Phases:
// n shows chip n, 256 + n hides it, 0x1000 the flash, 0x2000-0x2002 the end
// mark's fade-in, hold and fade-out. The kind and time of the latest show or
// hide are kept per chip id, whether or not the chip exists.
//
// A flash or end mark that ends sends the story screen ADVMSG_SET_RUN 1 (the
// script waits for it); one removed by a load or a reset resumes nothing.
// Chip ids outside 0-255 are ignored. Chips 0-9 are the story's: a reset
// (broadcast 7) removes them and the saved game holds the picture ones.
//
// Frame thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "layer/FrameLayer.h"

namespace velmora {

namespace platform {
class FieldSink;
}

class CAdvOutside3DLayer : public CFrameLayer {
 public:
  static constexpr int kChipCount = 256;
  static constexpr int kSavedChips = 10;
  static constexpr int kIdFlash = 0x1000;
  static constexpr int kIdEndMark = 0x3000;
  static constexpr int kPhaseHide = 256;
  static constexpr int kPhaseFlash = 0x1000;
  static constexpr int kPhaseEndFadeIn = 0x2000;
  static constexpr int kPhaseEndHold = 0x2001;
  static constexpr int kPhaseEndFadeOut = 0x2002;
  static constexpr int kCmdResume = 0x10026;
  static constexpr int kMsgChipAction = 0x4C0;
  static constexpr int kBroadcastClear = 7;
  static constexpr int kFlashTime = 100;
  static constexpr int kEndFadeTime = 2000;
  static constexpr int kEndHoldTime = 4000;
  static constexpr int kEndMarkX = 874;
  static constexpr int kEndMarkY = 456;
  static constexpr int kDefaultChipTime = 500;
  static constexpr int kFrameX = 176;
  static constexpr int kFrameY = 16;
  static constexpr const char* kChipFolder = ".\\ADV\\Picture.pak|Chip|";
  static constexpr const char* kEndMarkPath = ".\\screen.pak|fin|fin.png";

  CAdvOutside3DLayer(CFrameLayer* parent, int id);

  int OnMessage(int code, LayerParam a1, LayerParam a2) override;
  int OnCommand(int code, LayerParam a1, LayerParam a2) override;
  int OnBroadcast(int code, LayerParam a1, LayerParam a2) override;
  int OnPhase(CLayerPhase& phase) override;

  bool IsShowing() const { return showing_; }
  bool IsHiding() const { return hiding_; }
  bool IsHurry() const { return hurry_; }
  int GetKind(int id) const { return InRange(id) ? kinds_[id] : 0; }
  int GetTime(int id) const { return InRange(id) ? times_[id] : 0; }

  // The chip block of a save (little-endian): count, then per chip id,
  // path length and path; the picture chips 0-9 that have a picture, in
  // ascending order (textures resident or not). ReadChipBlock with `apply` false only checks; a damaged
  // or cut block changes nothing and returns false. Applying replaces chips
  // 0-9 with the saved ones, shown at 255; a picture that cannot be loaded
  // is skipped.
  void WriteChipBlock(std::vector<uint8_t>& out) const;
  bool ReadChipBlock(std::span<const uint8_t> data, size_t& pos, bool apply, platform::FieldSink* sink = nullptr);

  // The words of a chip message, split at spaces.
  static std::vector<std::string_view> SplitWords(const char* text);
  // A word read as a decimal number (leading digits, optional sign); 0 when
  // it does not start with one.
  static int WordNumber(std::string_view word);
  // The place of a chip picture of w x h when loaded: (0, 0) for a full
  // screen, otherwise centred and 80 pixels up.
  static void LoadPlace(int w, int h, int& x, int& y);

 private:
  static bool InRange(int id) { return id >= 0 && id < kChipCount; }
  int Flash(const char* name);
  int EndMark();
  int LoadPictureChip(const char* text);
  int LoadAnimationChip(const char* text);
  int ShowChip(const char* text);
  int HideChip(const char* text);
  int ChipAction(const char* text);
  // Destroys chip `id` at once with its show and hide.
  void DestroyChip(int id);
  // Removes the flash and the end mark without resuming the script.
  void DropFlashAndEndMark();
  void TickChip(CLayerPhase& phase, bool hide);
  void TickFlash(CLayerPhase& phase);
  void TickEndMark(CLayerPhase& phase);
  // The showing and hiding flags from the running chip phases.
  void UpdateFlags();

  std::array<int, kChipCount> kinds_{};
  std::array<int, kChipCount> times_{};
  bool showing_ = false;
  bool hiding_ = false;
  bool hurry_ = false;
};

}  // namespace velmora
