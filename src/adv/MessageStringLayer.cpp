/*
 * Lays out and reveals a message as one child string layer per character. AppendText adds raw
 * Shift-JIS bytes with inline markup. ADVMSG_WAIT_CLICK runs LayOut over the bytes not yet laid
 * out, which turns escapes, bracketed picture names and fontsize, fontcolor and rb tags into
 * glyphs or stack changes, wrapping lines and keeping listed characters off line starts. The
 * glyphs then fade in one after another in the reveal phase, and the owner (or parent) gets
 * ADVCMD_TEXT_SHOWN once all are shown. A font-face broadcast rebuilds the page with the stacks it
 * started with.
 */
#include "adv/MessageStringLayer.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/AppTime.h"
#include "layer/StringLayer.h"
#include "scenario/AdvMessage.h"

namespace velmora {

namespace {

struct TextSpeed {
  int interval;
  int fade;
};
// Indexed 0-10 by text speed: ms between glyph starts and ms each glyph fades over, e.g. 5 starts
// a glyph every 30 ms, each fading in over 180 ms.
constexpr TextSpeed kTextSpeeds[] = {{0, 0},    {5, 10},   {10, 20},   {15, 50},   {20, 100},  {30, 180},
                                     {40, 250}, {50, 500}, {70, 1000}, {85, 1500}, {100, 2000}};

// The characters that may not start a line, as Shift-JIS pairs.
constexpr char kNoLineStart[] =
    "\x81\x40\x82\xC1\x83\x62\x82\xE1\x82\xE3\x82\xE5\x83\x83\x83\x85\x83\x87\x81\x6A\x81\x76\x81\x6E\x81\x7A\x81"
    "\x70\x81\x62\x81\x48\x81\x49\x81\x84\x81\x7B\x81\x7C\x81\x5D\x81\x5B\x81\x60\x81\x41\x81\x42\x81\x45\x81\x63"
    "\x81\x8F";

// Shift-JIS lead and trail byte ranges; a pair of them is placed as one character.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool IsTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }
// Bytes of unquoted tag words; only ASCII is tested, so isalnum gets no byte over 0x7F.
bool IsWordByte(unsigned char c) { return c < 0x80 && (std::isalnum(c) || c == '_' || c == '#'); }

// Picture glyphs and names that are not exactly two bytes never match; the others are compared
// with each pair of the table.
bool MayNotStartLine(const CStringLayer& glyph) {
  const char* name = glyph.GetName();
  if (glyph.IsPictureMode() || !name || std::strlen(name) != 2) return false;
  for (size_t i = 0; i + 1 < sizeof kNoLineStart; i += 2) {
    if (name[0] == kNoLineStart[i] && name[1] == kNoLineStart[i + 1]) return true;
  }
  return false;
}

void RealiseGlyph(CStringLayer& glyph, const CMessageStringLayer::GlyphSource& source, int& width, int& height) {
  if (source.picture) {
    // The path is ".\\Screen.pak|SPChar|<name>.png"; the string layer builds it
    // again from the bare name.
    const std::string prefix = ".\\Screen.pak|SPChar|";
    // Strips the prefix and the 4-byte ".png", so "...|SPChar|07.png" becomes "07".
    std::string name = source.text.substr(prefix.size(), source.text.size() - prefix.size() - 4);
    glyph.SetSpecialCharByName(name.c_str());
  } else {
    glyph.SetText(source.text.c_str());
  }
  width = glyph.GetTextWidth();
  height = glyph.GetTextHeight();
}

LayerRect RectOf(const CFrameLayer& layer) {
  LayerRect r;
  layer.GetRect(r);
  return r;
}

}  // namespace

CMessageStringLayer::CMessageStringLayer(CFrameLayer* parent, int id, const MessageTextSettings* settings)
    : CFrameLayer(parent, id), settings_(settings), realiser_(RealiseGlyph) {
  SetName("CMessageStringLayer");
  AddFlags(kLayerClip);
  // Without settings the speed index is 5.
  SetTextSpeed(settings_ ? settings_->textSpeed : 5);
  ResetLayout();
}

CMessageStringLayer::~CMessageStringLayer() = default;

void CMessageStringLayer::SetTextSpeed(int index) {
  index = std::clamp(index, 0, 10);
  glyphInterval_ = kTextSpeeds[index].interval;
  fadeTime_ = kTextSpeeds[index].fade;
}

void CMessageStringLayer::AppendText(const char* data) {
  if (!data) return;
  size_t length = std::strlen(text_);
  // Text beyond kTextCapacity - 1 bytes in total is dropped, keeping text_ terminated.
  size_t room = kTextCapacity - 1 - length;
  size_t add = std::min(std::strlen(data), room);
  std::memcpy(text_ + length, data, add);
  text_[length + add] = '\0';
}

int CMessageStringLayer::CurrentFontSize() const {
  if (!sizeStack_.empty()) return sizeStack_.back();
  // The innermost fontsize tag wins, then the settings, then 26.
  return settings_ ? settings_->fontSize : 26;
}

void CMessageStringLayer::CurrentColours(int& c1, int& c2) const {
  if (colourStack_.empty()) {
    c1 = colour1_;
    c2 = colour2_;
  } else {
    c1 = colourStack_.back().first;
    c2 = colourStack_.back().second;
  }
}

// Glyphs are marked for deletion rather than deleted here, and ids restart from 0; text_ and the
// tag stacks are kept.
void CMessageStringLayer::ResetLayout() {
  revealStart_ = 0;
  layoutPosition_ = 0;
  lineBytes_ = 0;
  penX_ = 0;
  penY_ = 0;
  for (CStringLayer* glyph : glyphs_) glyph->MarkForDeletion();
  glyphs_.clear();
  nextGlyphId_ = 0;
  nextRubyId_ = 0;
  inRuby_ = false;
  rubyGlyphs_.clear();
}

int CMessageStringLayer::OnMessage(int code, LayerParam a1, LayerParam) {
  switch (code) {
    case ADVMSG_TEXT_SPEED:
      SetTextSpeed(static_cast<int>(a1));
      break;
    case ADVMSG_WAIT_CLICK:
      // Lays out only the bytes added since the last layout. A fade time of 0 marks all glyphs
      // revealed and reports at once; otherwise the reveal phase does it over time.
      LayOut();
      if (fadeTime_ < 1) {
        hurry_ = false;
        revealStart_ = static_cast<int>(glyphs_.size());
        TellShown();
      } else {
        StartPhase(kRevealPhase);
      }
      break;
    case ADVMSG_CLEAR_TEXT:
      StopPhase(kRevealPhase);
      ResetLayout();
      text_[0] = '\0';
      break;
    case ADVMSG_HURRY:
      hurry_ = a1 != 0;
      break;
    default:
      break;
  }
  return 0;
}

int CMessageStringLayer::OnBroadcast(int code, LayerParam, LayerParam) {
  if (code != kBroadcastFontFace) return 0;
  StopPhase(kRevealPhase);
  ResetLayout();
  sizeStack_ = pageSizeStack_;
  colourStack_ = pageColourStack_;
  // The whole text is laid out by the ADVMSG_WAIT_CLICK below, from the start.
  hurry_ = true;
  SendMessage(ADVMSG_WAIT_CLICK, 0, 0);
  return 0;
}

void CMessageStringLayer::TellShown() {
  // The report goes to the owner set by SetOwner when there is one, otherwise to the parent.
  SendLayerCommand(owner_ ? owner_ : parent_, ADVCMD_TEXT_SHOWN, 0, reinterpret_cast<LayerParam>(this));
}

int CMessageStringLayer::OnPhase(CLayerPhase& phase) {
  if (phase.id != kRevealPhase) return 0;
  Reveal(GetTimeMs() - phase.startTime);
  return 0;
}

void CMessageStringLayer::Reveal(uint32_t elapsed) {
  const int n = static_cast<int>(glyphs_.size());
  // Glyph j starts at j x interval and is opaque fade ms later. With 10 glyphs, interval 30 and
  // fade 180, end is 480; at 90 ms glyph 0 has opacity 127, glyph 1 85, glyph 2 42, glyph 3 0, and
  // the loop stops at glyph 4 (start 120).
  const int64_t end = fadeTime_ + static_cast<int64_t>(n) * glyphInterval_;
  int64_t g = elapsed;
  bool finished = false;
  // Reaching the end or a hurry request stops the phase and draws every glyph at its final
  // opacity.
  if (g >= end || hurry_) {
    StopPhase(kRevealPhase);
    hurry_ = false;
    g = end;
    finished = true;
  }
  for (int j = revealStart_; j < n; ++j) {
    int64_t start = static_cast<int64_t>(j) * glyphInterval_;
    if (g < start) break;
    int64_t shown = std::min<int64_t>(g - start, fadeTime_);
    int opacity = fadeTime_ > 0 ? static_cast<int>(shown * 255 / fadeTime_) : 255;
    // Glyphs created opaque (show immediately) stay so.
    glyphs_[j]->SetOpacity(std::max(opacity, glyphs_[j]->GetOpacity()));
  }
  if (finished) {
    // Glyphs already revealed are skipped on later ticks and calls.
    revealStart_ = n;
    TellShown();
  }
}

CStringLayer* CMessageStringLayer::CreateGlyph(int id, const GlyphSource& source, int size, int& width, int& height) {
  auto* glyph = new CStringLayer(this, id);
  glyph->SetAlignment(kStringKeepFace);
  // The owner's face wins over the settings' face; with neither set the string layer's own face is
  // kept.
  const char* face = ownerFace_ ? ownerFace_ : settings_ ? settings_->face.c_str() : nullptr;
  if (face && *face) glyph->SetFace(face);
  glyph->SetCellSize(size / 2, size);
  int c1 = 0;
  int c2 = 0;
  CurrentColours(c1, c2);
  glyph->SetUpperColour(0xFF000000u | static_cast<uint32_t>(c1));
  glyph->SetLowerColour(0xFF000000u | static_cast<uint32_t>(c2));
  glyph->SetStyle(kStringShadow | kStringTwoColourFill);
  glyph->SetVisible(true);
  // New glyphs start transparent unless the layer shows immediately or has no fade time.
  glyph->SetOpacity(showImmediately_ || fadeTime_ == 0 ? 255 : 0);
  width = 0;
  height = 0;
  realiser_(*glyph, source, width, height);
  glyph->SetRectXYWH(0, 0, width, height);
  // Ruby glyphs go into glyphs_ too, so they reveal with the text and are deleted by ResetLayout.
  glyphs_.push_back(glyph);
  return glyph;
}

void CMessageStringLayer::NewLine() {
  penX_ = 0;
  // The next line starts below the tallest glyph of this one plus kLineGap.
  penY_ += lineHeight_ + kLineGap;
  lineHeight_ = CurrentFontSize();
  lineBytes_ = 0;
}

void CMessageStringLayer::PlaceCharacter(const GlyphSource& source) {
  int width = 0;
  int height = 0;
  // The glyph is created before the wrap test, so its real width decides whether it overflows.
  CStringLayer* glyph = CreateGlyph(nextGlyphId_++, source, CurrentFontSize(), width, height);
  lineHeight_ = std::max(lineHeight_, height);
  if (penX_ + width > GetWidth() || lineBytes_ >= kMaxLineBytes) NewLine();

  // Runs whenever the line holds nothing yet, except on the first line (penY_ == kLineGap). k
  // counts the trailing glyphs, the new one included, that may not start a line.
  if (lineBytes_ == 0 && penY_ != kLineGap) {
    // Walk back over the characters that may not start a line.
    int newest = static_cast<int>(glyphs_.size()) - 1;
    int i = newest;
    while (i > 0 && MayNotStartLine(*glyphs_[i])) --i;
    int k = newest - i;
    // A single such glyph hangs at the right end of the previous line, and the pen does not move.
    if (i > 0 && k == 1) {
      LayerRect r = RectOf(*glyphs_[i]);
      glyph->Move(r.right, r.top);
      return;
    }
    // Two to six are pulled onto the new line together with the glyph before them, one count per
    // moved glyph; longer runs are placed normally.
    if (i > 0 && k >= 2 && k <= 6) {
      int x = 0;
      for (int j = i; j <= newest; ++j) {
        glyphs_[j]->Move(x, penY_);
        x += RectOf(*glyphs_[j]).right - RectOf(*glyphs_[j]).left;
      }
      lineBytes_ += newest - i + 1;
      // The pen stands right of the moved glyphs, so the next one does not
      // cover them.
      penX_ = x;
      return;
    }
  }
  glyph->Move(penX_, penY_);
  penX_ += width;
  lineBytes_ += static_cast<int>(source.text.size());
}

void CMessageStringLayer::ApplyTag(const std::vector<std::string>& words) {
  if (words.empty()) return;
  // A leading "/" word closes the named tag.
  bool closing = words[0] == "/";
  if (closing && words.size() < 2) return;
  const std::string& name = closing ? words[1] : words[0];
  if (strcasecmp(name.c_str(), "fontsize") == 0) {
    if (closing) {
      if (!sizeStack_.empty()) sizeStack_.pop_back();
    } else if (words.size() >= 2) {
      int size = std::atoi(words[1].c_str());
      // Sizes below 1 are ignored, so a closing tag then pops an earlier size.
      if (size >= 1) sizeStack_.push_back(size);
    }
  } else if (strcasecmp(name.c_str(), "fontcolor") == 0) {
    if (closing) {
      if (!colourStack_.empty()) colourStack_.pop_back();
      return;
    }
    // Each colour missing from the words or not "#rrggbb" falls back to the base colours, e.g.
    // fontcolor "#FF8000" gives 0xFF8000 over colour2_.
    int colours[2] = {colour1_, colour2_};
    for (int c = 0; c < 2; ++c) {
      unsigned r = 0;
      unsigned g = 0;
      unsigned b = 0;
      if (words.size() > static_cast<size_t>(c + 1) &&
          std::sscanf(words[c + 1].c_str(), "#%02x%02x%02x", &r, &g, &b) == 3) {
        colours[c] = static_cast<int>((r << 16) | (g << 8) | b);
      }
    }
    colourStack_.emplace_back(colours[0], colours[1]);
  } else if (strcasecmp(name.c_str(), "rb") == 0) {
    if (closing) {
      EndRuby();
      return;
    }
    // The ruby text is placed at half the font size above the line, starting at the pen; base
    // glyphs are those placed until the closing rb.
    inRuby_ = true;
    rubyX_ = penX_;
    rubyLineY_ = penY_;
    rubyGlyphs_.clear();
    const std::string ruby = words.size() >= 2 ? words[1] : std::string();
    int size = CurrentFontSize() / 2;
    int x = rubyX_;
    for (size_t p = 0; p < ruby.size();) {
      size_t len = (p + 1 < ruby.size() && IsLeadByte(ruby[p]) && IsTrailByte(ruby[p + 1])) ? 2 : 1;
      int width = 0;
      int height = 0;
      // nextRubyId_ advances by each group's size in EndRuby, so successive groups take distinct
      // ids from kRubyIdBase.
      CStringLayer* glyph = CreateGlyph(kRubyIdBase + nextRubyId_ + static_cast<int>(rubyGlyphs_.size()),
                                        {ruby.substr(p, len), false}, size, width, height);
      glyph->Move(x, rubyLineY_ - height);
      x += width;
      rubyGlyphs_.push_back(glyph);
      p += len;
    }
    rubyBaseStart_ = glyphs_.size();
  }
}

void CMessageStringLayer::EndRuby() {
  if (!inRuby_) return;
  inRuby_ = false;
  auto widthOf = [](const CFrameLayer* l) { return l->GetWidth(); };
  const int n = static_cast<int>(rubyGlyphs_.size());
  std::vector<CStringLayer*> base(
      glyphs_.begin() + static_cast<std::ptrdiff_t>(std::min(rubyBaseStart_, glyphs_.size())), glyphs_.end());
  const int m = static_cast<int>(base.size());
  int r = 0;
  for (CStringLayer* g : rubyGlyphs_) r += widthOf(g);
  int b = 0;
  for (CStringLayer* g : base) b += widthOf(g);
  // An empty base has nothing to spread (and no width to divide).
  if (r >= b && m >= 1) {
    if (m == 1 || r / (m + 1) >= b / m) {
      for (int k = 0; k < m; ++k) base[k]->Move(rubyX_ + (k + 1) * r / (m + 1) - widthOf(base[k]) / 2, rubyLineY_);
      penX_ = rubyX_ + r;
    }
  } else if (r < b && n >= 1) {
    for (int k = 0; k < n; ++k) {
      CStringLayer* g = rubyGlyphs_[k];
      g->Move(rubyX_ + (k + 1) * b / (n + 1) - widthOf(g) / 2, rubyLineY_ - g->GetHeight());
    }
  }
  nextRubyId_ += n;
  rubyGlyphs_.clear();
}

void CMessageStringLayer::LayOut() {
  const auto* s = reinterpret_cast<const unsigned char*>(text_);
  const int length = static_cast<int>(std::strlen(text_));
  int p = layoutPosition_;
  // A fresh layout starts the pen at (0, kLineGap) and saves the stacks that a font-face rebuild
  // restores.
  if (p == 0) {
    penX_ = 0;
    penY_ = kLineGap;
    lineBytes_ = 0;
    lineHeight_ = CurrentFontSize();
    pageSizeStack_ = sizeStack_;
    pageColourStack_ = colourStack_;
  }
  while (p < length) {
    unsigned char c = s[p];
    if (c == '\\' && p + 1 < length) {
      // "\5" and "\05" both name picture "05.png"; a backslash before any other byte places that
      // byte as text.
      if (std::isdigit(s[p + 1])) {
        int q = p + 1;
        int number = 0;
        while (q < length && std::isdigit(s[q])) number = number * 10 + (s[q++] - '0');
        char path[64];
        std::snprintf(path, sizeof path, ".\\Screen.pak|SPChar|%02d.png", number);
        PlaceCharacter({path, true});
        p = q;
      } else {
        PlaceCharacter({std::string(1, static_cast<char>(s[p + 1])), false});
        p += 2;
      }
    } else if (c == '[') {
      int q = p + 1;
      while (q < length && s[q] != ']' && s[q] != '\n') ++q;
      // "[name]" places picture "<name>.png"; a bracket not closed on its line is skipped up to
      // the line feed.
      if (q < length && s[q] == ']') {
        std::string name(text_ + p + 1, text_ + q);
        PlaceCharacter({".\\Screen.pak|SPChar|" + name + ".png", true});
        p = q + 1;
      } else {
        p = q;  // abandoned: the line feed (if any) is read next
      }
    } else if (c == '<') {
      // Tag words are quoted strings, "/" or runs of word bytes; other bytes separate them, and a
      // tag with no closing ">" is dropped along with the rest of the text.
      std::vector<std::string> words;
      int q = p + 1;
      while (q < length && s[q] != '>') {
        if (s[q] == '"') {
          int e = q + 1;
          while (e < length && s[e] != '"') ++e;
          words.emplace_back(text_ + q + 1, text_ + std::min(e, length));
          q = e + 1;
        } else if (s[q] == '/') {
          words.emplace_back("/");
          ++q;
        } else if (IsWordByte(s[q])) {
          int e = q;
          while (e < length && IsWordByte(s[e])) ++e;
          words.emplace_back(text_ + q, text_ + e);
          q = e;
        } else {
          ++q;
        }
      }
      if (q < length) ApplyTag(words);
      p = std::min(q + 1, length);
    } else if (c == '\n') {
      NewLine();
      ++p;
      while (p < length && (s[p] == '\n' || s[p] == '\r')) ++p;
    } else if (IsLeadByte(c) && p + 1 < length && IsTrailByte(s[p + 1])) {
      PlaceCharacter({std::string(text_ + p, 2), false});
      p += 2;
    } else {
      PlaceCharacter({std::string(1, static_cast<char>(c)), false});
      ++p;
    }
  }
  layoutPosition_ = p;
}

}  // namespace velmora
