// CMessageStringLayer: the text of the current message inside the message
// window, one CStringLayer child per character.
//
// The story screen appends the message's raw text (Shift-JIS with markup)
// with AppendText and sends ADVMSG_WAIT_CLICK when the message is complete:
// the text appended since the last layout is then laid out into glyph
// children (line breaks at the layer's width or at 54 bytes, the line-start
// rule, <fontsize>, <fontcolor>, <rb "ruby">, picture characters \NN and
// [name]) and revealed glyph by glyph at the text speed. When the whole
// message is visible the layer sends the command ADVCMD_TEXT_SHOWN (a2 =
// this layer) to its owner, or to its parent when it has no owner.
//
// Messages: ADVMSG_TEXT_SPEED (a1 = speed index 0-10), ADVMSG_WAIT_CLICK,
// ADVMSG_CLEAR_TEXT, ADVMSG_HURRY (a1 != 0 finishes the reveal in the next
// tick). Broadcast 2 (a2 = the new font face) lays the whole text out again
// and shows it at once in the face that the owner (or the settings) holds by
// then: the owner, an ancestor, takes the new face first.
//
// Frame thread only (or the window thread while the frame thread is paused),
// like every layer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "layer/FrameLayer.h"

namespace velmora {

class CStringLayer;

inline constexpr int ADVMSG_TEXT_SPEED = 0x30;
inline constexpr int ADVCMD_TEXT_SHOWN = 0x80;

// What the message text takes from the player's settings.
struct MessageTextSettings {
  int fontSize = 26;
  std::string face;   // Shift-JIS; empty keeps the string layer's default face
  int textSpeed = 5;  // index 0-10
};

class CMessageStringLayer : public CFrameLayer {
 public:
  static constexpr int kTextCapacity = 1024;  // with the terminator
  static constexpr int kMaxLineBytes = 54;
  static constexpr int kLineGap = 12;
  static constexpr int kRubyIdBase = 0x1000;
  static constexpr int kRevealPhase = 0;

  // One character to show: its bytes, or a picture path when `picture`.
  struct GlyphSource {
    std::string text;
    bool picture = false;
  };
  // Gives a fresh glyph its text or picture and returns its measured size.
  // The default renders the glyph (CStringLayer::SetText or the picture) and
  // reads its text size; tests give fixed sizes without a graphics device.
  using GlyphRealiser = std::function<void(CStringLayer& glyph, const GlyphSource& source, int& width, int& height)>;

  // `settings` may be null (defaults above); it is read at creation and at
  // every layout and must outlive the layer.
  CMessageStringLayer(CFrameLayer* parent, int id, const MessageTextSettings* settings);
  ~CMessageStringLayer() override;

  int OnMessage(int code, LayerParam a1, LayerParam a2) override;
  int OnBroadcast(int code, LayerParam a1, LayerParam a2) override;
  int OnPhase(CLayerPhase& phase) override;

  // Appends raw text; what would make the text longer than 1023 bytes is dropped.
  void AppendText(const char* data);
  const char* GetText() const { return text_; }

  // The owner receives ADVCMD_TEXT_SHOWN. `ownerFace` (may be null) is the
  // owner's font face, read at every glyph's creation; it must outlive the
  // layer. Without an owner face the settings' face is used.
  void SetOwner(CFrameLayer* owner, const char* ownerFace = nullptr) {
    owner_ = owner;
    ownerFace_ = ownerFace;
  }
  // Pushes a font size as <fontsize> does, for a user that wants a size of
  // its own under every message (the backlog's entries).
  void PushFontSize(int size) {
    if (size >= 1) sizeStack_.push_back(size);
  }
  // The colours used while no <fontcolor> is open (0xRRGGBB).
  void SetColours(int colour1, int colour2) {
    colour1_ = colour1;
    colour2_ = colour2;
  }
  void SetShowImmediately(bool on) { showImmediately_ = on; }
  // Forgets the sizes and colours that tags left open (and pushed sizes), as
  // a fresh layer would: for a user that lays out unrelated messages one
  // after another in the same layer (the backlog's slots).
  void ResetTagStacks() {
    sizeStack_.clear();
    colourStack_.clear();
    pageSizeStack_.clear();
    pageColourStack_.clear();
  }
  void SetTextSpeed(int index);
  void SetGlyphRealiser(GlyphRealiser realiser) { realiser_ = std::move(realiser); }

  int GetFadeTime() const { return fadeTime_; }
  int GetGlyphInterval() const { return glyphInterval_; }
  bool IsHurrying() const { return hurry_; }
  // The glyphs of the current page in creation order (ruby glyphs included).
  const std::vector<CStringLayer*>& Glyphs() const { return glyphs_; }

 private:
  int CurrentFontSize() const;
  void CurrentColours(int& c1, int& c2) const;
  void ResetLayout();
  void LayOut();
  CStringLayer* CreateGlyph(int id, const GlyphSource& source, int size, int& width, int& height);
  void PlaceCharacter(const GlyphSource& source);
  void NewLine();
  void ApplyTag(const std::vector<std::string>& words);
  void EndRuby();
  void TellShown();
  void Reveal(uint32_t elapsed);

  char text_[kTextCapacity] = {};
  bool hurry_ = false;
  bool showImmediately_ = false;
  std::vector<int> sizeStack_;
  std::vector<std::pair<int, int>> colourStack_;
  // The stacks as the current page's layout found them, for laying it out again.
  std::vector<int> pageSizeStack_;
  std::vector<std::pair<int, int>> pageColourStack_;
  int colour1_ = 0xFFFFFF;
  int colour2_ = 0xFFFFFF;
  int revealStart_ = 0;
  int layoutPosition_ = 0;
  int lineBytes_ = 0;
  int penX_ = 0;
  int penY_ = 0;
  int lineHeight_ = 0;
  int fadeTime_ = 0;
  int glyphInterval_ = 0;
  CFrameLayer* owner_ = nullptr;
  const MessageTextSettings* settings_;
  const char* ownerFace_ = nullptr;
  GlyphRealiser realiser_;
  std::vector<CStringLayer*> glyphs_;  // children of this layer, current page
  int nextGlyphId_ = 0;
  int nextRubyId_ = 0;
  // The ruby being laid out: its glyphs and the first base glyph.
  bool inRuby_ = false;
  int rubyX_ = 0;
  int rubyLineY_ = 0;
  std::vector<CStringLayer*> rubyGlyphs_;
  size_t rubyBaseStart_ = 0;
};

}  // namespace velmora
