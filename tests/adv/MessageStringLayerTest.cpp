// The message text layer: tokens, line layout with the line-start rule, tags,
// ruby and the timed reveal. Glyphs get fixed sizes instead of rendered text:
// a double-byte character or a picture is as wide as its font size, a single
// byte half as wide, every glyph as high as its font size.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adv/MessageStringLayer.h"
#include "layer/StringLayer.h"
#include "platform/Clock.h"
#include "scenario/AdvMessage.h"

namespace velmora {
namespace {

// Shift-JIS characters used below.
const std::string kA = "\x82\xA0";        // あ
const std::string kI = "\x82\xA2";        // い
const std::string kU = "\x82\xA4";        // う
const std::string kStop = "\x81\x42";     // 。
const std::string kBracket = "\x81\x76";  // 」

// Concatenates n copies of s; an n of 0 or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Records the commands that reach it.
class RecordingLayer : public CFrameLayer {
 public:
  using CFrameLayer::CFrameLayer;
  // Logs each command code and answers 0; as the fixture's root it is where ADVCMD_TEXT_SHOWN
  // lands when the message layer has no owner set.
  int OnCommand(int code, LayerParam, LayerParam) override {
    commands.push_back(code);
    return 0;
  }
  std::vector<int> commands;
};

// Stands in for real text measurement. The glyph is named after its source text and sized from the
// descriptor's cellHeight: a two-byte character or any picture is one cell-height wide and a
// single byte half that, e.g. 26 and 13 at the default size.
void FixedSizes(CStringLayer& glyph, const CMessageStringLayer::GlyphSource& source, int& width, int& height) {
  glyph.SetName(source.text.c_str());
  int size = glyph.GetDescriptor().cellHeight;
  // The picture flag is checked first because a picture's text is its path, whose length says
  // nothing about its width.
  width = (source.picture || source.text.size() == 2) ? size : size / 2;
  height = size;
}

class MessageStringLayerTest : public ::testing::Test {
 protected:
  // clock_ is declared before clockScope_, so the clock exists when the scope installs it; its
  // start of 1000 is what TickAt counts as elapsed 0.
  MessageStringLayerTest() : clockScope_(clock_) {
    // Created after every member; settings_ is declared before root_, so the settings outlive the
    // layer that root_ destroys.
    layer_ = new CMessageStringLayer(&root_, 4, &settings_);
    layer_->SetRectXYWH(157, 423, 750, 125);
    layer_->SetGlyphRealiser(FixedSizes);
  }

  // Lays `text` out as one message and returns its glyphs.
  const std::vector<CStringLayer*>& Show(const std::string& text) {
    // The glyphs are read after ADVMSG_WAIT_CLICK, which lays out the text appended so far as one
    // message.
    layer_->AppendText(text.c_str());
    layer_->SendMessage(ADVMSG_WAIT_CLICK, 0, 0);
    return layer_->Glyphs();
  }
  void TickAt(uint32_t elapsedMs) {
    // The clock is set to the fixture's start plus elapsedMs, then one pass of the phases under
    // root_ runs.
    clock_.Set(1000 + elapsedMs);
    root_.TickPhases();
  }
  static LayerRect RectOf(const CFrameLayer* layer) {
    LayerRect r;
    layer->GetRect(r);
    return r;
  }

  platform::ManualClock clock_{1000};
  platform::ScopedClock clockScope_;
  MessageTextSettings settings_;
  // The parentless root of the tree; it owns layer_ and records what the layer sends up.
  RecordingLayer root_{nullptr, 0};
  CMessageStringLayer* layer_;  // owned by root_
};

// One layout case: the text, how many glyphs it must give, and the expected name and top-left of
// one of them.
struct PlaceCase {
  const char* name;
  std::string text;
  int glyphCount;
  int glyph;  // the glyph checked
  std::string glyphText;
  int x;
  int y;
};

// The stop after 27 characters is the 28th glyph and may not start a line. With k = 1 it hangs at
// x 27 × 26 = 702 on line one. With k = 2 the walk back also pulls glyph 25 down, giving x 0, 26
// and 52. The walk still pulls down at k = 6; at k = 7 nothing moves and the stop starts the next
// line.
TEST_F(MessageStringLayerTest, PlacesGlyphsByTokensLineBreaksAndTheLineStartRule) {
  // The first line's glyphs stand at y 12. One 26-high line plus 12 more gives 50, and a 40-high
  // line gives 12 + 40 + 12 = 64, as in the second case.
  const int second = 12 + 26 + 12;  // the second line's y
  // Picture glyphs are named by this prefix plus the picture's name and ".png", which makes a
  // 26-byte path for "05.png".
  const std::string spChar = ".\\Screen.pak|SPChar|";
  // A line holds 54 bytes: 27 characters fill it although 28 × 26 = 728 would fit in 750. At size
  // 40, glyph 18 would end at 760 > 750, so it wraps. Two pictures count 2 × 26 path bytes, so
  // after あ the line is full and い wraps.
  const std::vector<PlaceCase> cases = {
      {"27 full-width characters fill a line by bytes", Repeat(kA, 28), 28, 27, kA, 0, second},
      {"the width breaks a line of large characters", "<fontsize 40>" + Repeat(kA, 19) + "</fontsize>", 19, 18, kA, 0,
       12 + 40 + 12},
      {"a line feed starts a line", kA + "\n" + kI, 2, 1, kI, 0, second},
      {"several line feeds start one line", kA + "\n\n\r\n" + kI, 2, 1, kI, 0, second},
      {"k = 0: an ordinary character starts the line", Repeat(kA, 27) + kI, 28, 27, kI, 0, second},
      {"k = 1: a full stop hangs at the previous line's end", Repeat(kA, 27) + kStop, 28, 27, kStop, 27 * 26, 12},
      {"after a hanging stop the next line starts at its left", Repeat(kA, 27) + kStop + kI, 29, 28, kI, 0, second},
      {"k = 2: bracket and stop pull the character before down", Repeat(kA, 26) + kBracket + kStop, 28, 25, kA, 0,
       second},
      {"k = 2: the pulled-down stop stands right of the bracket", Repeat(kA, 26) + kBracket + kStop, 28, 27, kStop, 52,
       second},
      {"after a pull-down the pen stands right of the moved glyphs", Repeat(kA, 26) + kBracket + kStop + kI, 29, 28, kI,
       78, second},
      {"k = 6 still pulls down", Repeat(kA, 22) + Repeat(kBracket, 5) + kStop, 28, 21, kA, 0, second},
      {"k = 7 stays where it falls", Repeat(kA, 21) + Repeat(kBracket, 6) + kStop, 28, 20, kA, 20 * 26, 12},
      {"k = 7: the stop starts the line", Repeat(kA, 21) + Repeat(kBracket, 6) + kStop, 28, 27, kStop, 0, second},
      {"a walk that reaches the page's first glyph changes nothing", Repeat(kBracket, 27) + kStop, 28, 27, kStop, 0,
       second},
      {"a numbered picture", kA + "\\5", 2, 1, spChar + "05.png", 26, 12},
      {"a picture counts its path's bytes on the line", "\\5\\5" + kA + kI, 4, 3, kI, 0, second},
      {"a named picture", "[heart]" + kA, 2, 0, spChar + "heart.png", 0, 12},
      {"an escaped byte", "\\<" + kA, 2, 0, "<", 0, 12},
      {"a half-width character is half as wide", "a" + kA, 2, 1, kA, 13, 12},
      {"an unknown tag gives no glyph", "<blink>" + kA, 1, 0, kA, 0, 12},
      {"an unclosed tag swallows the rest", kA + "<fontsize 40" + kI, 1, 0, kA, 0, 12},
      {"an unclosed bracket swallows the rest", kA + "[heart" + kI, 1, 0, kA, 0, 12},
      {"a line feed abandons a bracket", "[he\n" + kI, 1, 0, kI, 0, second},
      {"a quoted word keeps its bytes from ending the tag", "<x \"a>b\">" + kA, 1, 0, kA, 0, 12},
  };
  // Each case clears the page first, so glyph indices, ids and the pen all start fresh.
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    layer_->SendMessage(ADVMSG_CLEAR_TEXT, 0, 0);
    const auto& glyphs = Show(c.text);
    ASSERT_EQ(static_cast<int>(glyphs.size()), c.glyphCount);
    EXPECT_STREQ(glyphs[c.glyph]->GetName(), c.glyphText.c_str());
    // Positions are relative to the message layer: x 0 is the rect's left at 157, not the
    // screen's.
    LayerRect r = RectOf(glyphs[c.glyph]);
    EXPECT_EQ(r.left, c.x);
    EXPECT_EQ(r.top, c.y);
  }
}

// One style case: the glyph checked, its expected font size and its two colours.
struct StyleCase {
  const char* name;
  std::string text;
  int glyph;
  int size;
  uint32_t upper;
  uint32_t lower;
};

TEST_F(MessageStringLayerTest, SizeAndColourStacksFallBackToTheDefaults) {
  // These are the defaults that every popped or rejected colour falls back to.
  layer_->SetColours(0x112233, 0x445566);
  // Each colour word is parsed on its own, so a bad second value leaves colour 2 at its default
  // while the first still applies.
  const std::vector<StyleCase> cases = {
      {"defaults", kA, 0, 26, 0x112233, 0x445566},
      {"pushed size", "<FontSize 40>" + kA, 0, 40, 0x112233, 0x445566},
      {"popped size", "<fontsize 40>" + kA + "</fontsize>" + kI, 1, 26, 0x112233, 0x445566},
      {"nested sizes pop one at a time", "<fontsize 40><fontsize 30>" + kA + "</fontsize>" + kI, 1, 40, 0x112233,
       0x445566},
      {"size below 1 is ignored", "<fontsize 0>" + kA, 0, 26, 0x112233, 0x445566},
      {"pop on an empty stack does nothing", "</fontsize></fontcolor>" + kA, 0, 26, 0x112233, 0x445566},
      {"pushed colours", "<fontcolor #ff0000 #00ff7f>" + kA, 0, 26, 0xFF0000, 0x00FF7F},
      {"popped colours", "<fontcolor #ff0000 #00ff7f>" + kA + "</fontcolor>" + kI, 1, 26, 0x112233, 0x445566},
      {"a bad value keeps its default", "<fontcolor #ff0000 red>" + kA, 0, 26, 0xFF0000, 0x445566},
      {"a missing first value keeps colour 1", "<fontcolor x #0000ff>" + kA, 0, 26, 0x112233, 0x0000FF},
  };
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(c.name);
    layer_->SendMessage(ADVMSG_CLEAR_TEXT, 0, 0);
    const auto& glyphs = Show(c.text);
    // Guards the index before glyphs[c.glyph] is read.
    ASSERT_GT(static_cast<int>(glyphs.size()), c.glyph);
    EXPECT_EQ(glyphs[c.glyph]->GetDescriptor().cellHeight, c.size);
    // In every case cellWidth is half of cellHeight, whatever size was pushed.
    EXPECT_EQ(glyphs[c.glyph]->GetDescriptor().cellWidth, c.size / 2);
    // Only the low 24 bits are compared, so whatever the top byte of the stored colour holds does
    // not matter.
    EXPECT_EQ(glyphs[c.glyph]->GetUpperColour() & 0xFFFFFF, c.upper);
    EXPECT_EQ(glyphs[c.glyph]->GetLowerColour() & 0xFFFFFF, c.lower);
    // Close what a case left open.
    layer_->AppendText("</fontsize></fontsize></fontcolor>");
    layer_->SendMessage(ADVMSG_WAIT_CLICK, 0, 0);
  }
}

TEST_F(MessageStringLayerTest, GlyphsIgnoreFontBroadcastsDrawShadowedTwoColourAndAreClipped) {
  const auto& glyphs = Show(kA);
  ASSERT_EQ(glyphs.size(), 1u);
  EXPECT_EQ(glyphs[0]->GetStyle(), 0x11);
  // Glyphs are visible from creation but start at opacity 0 until the reveal fades them in.
  EXPECT_TRUE(glyphs[0]->IsVisible());
  EXPECT_EQ(glyphs[0]->GetOpacity(), 0);
  EXPECT_EQ(glyphs[0]->GetId(), 0);
  // The message layer cuts its children to its own rect.
  EXPECT_NE(layer_->GetFlags() & kLayerClip, 0u);
  EXPECT_STREQ(layer_->GetName(), "CMessageStringLayer");
  // A font broadcast to the glyph alone leaves its face: it has the 0x1000 option.
  std::string before = glyphs[0]->GetDescriptor().face;
  // The broadcast goes to the glyph itself, so only the glyph's own option can have kept its face.
  glyphs[0]->Broadcast(kBroadcastFontFace, 0, reinterpret_cast<LayerParam>("Other"));
  EXPECT_EQ(before, glyphs[0]->GetDescriptor().face);
}

// One ruby case, with the expected x, y and id of each glyph in creation order.
struct RubyCase {
  const char* name;
  std::string text;
  // Expected x of every glyph in creation order (ruby first), and y.
  std::vector<int> xs;
  std::vector<int> ys;
  std::vector<int> ids;
};

// Three ruby glyphs span 39 over a 26-wide base, so the base moves to 39/2 - 13 = 6. Six span 78
// over two bases, which go to k·78/3 - 13 = 13 and 39. For five, spanning 65, the bases stay at 0
// and 26. A single 13-wide ruby over a 78-wide base goes to 39 - 6 = 33.
TEST_F(MessageStringLayerTest, RubySpreadsTheWiderOverTheNarrower) {
  // Ruby glyphs are 13 wide and high, base glyphs 26.
  const std::vector<RubyCase> cases = {
      {"one base glyph centres under wider ruby",
       "<rb \"" + Repeat(kA, 3) + "\">" + kI + "</rb>" + kU,
       {0, 13, 26, 39 / 2 - 13, 39},
       {-1, -1, -1, 12, 12},
       {0x1000, 0x1001, 0x1002, 0, 1}},
      {"base glyphs spread under much wider ruby",
       "<rb \"" + Repeat(kA, 6) + "\">" + kI + kU + "</rb>",
       {0, 13, 26, 39, 52, 65, 78 / 3 - 13, 2 * 78 / 3 - 13},
       {-1, -1, -1, -1, -1, -1, 12, 12},
       {0x1000, 0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0, 1}},
      {"ruby not wide enough to spread the base leaves it",
       "<rb \"" + Repeat(kA, 5) + "\">" + kI + kU + "</rb>",
       {0, 13, 26, 39, 52, 0, 26},
       {-1, -1, -1, -1, -1, 12, 12},
       {0x1000, 0x1001, 0x1002, 0x1003, 0x1004, 0, 1}},
      {"narrower ruby spreads over the base",
       "<rb \"" + kA + "\">" + Repeat(kI, 3) + "</rb>",
       {78 / 2 - 13 / 2, 0, 26, 52},
       {-1, 12, 12, 12},
       {0x1000, 0, 1, 2}},
      {"ruby over an empty base moves nothing",
       "<rb \"" + Repeat(kA, 2) + "\"></rb>" + kI,
       {0, 13, 0},
       {-1, -1, 12},
       {0x1000, 0x1001, 0}},
      {"ruby numbers run on",
       "<rb \"" + kA + "\">" + kI + "</rb><rb \"" + kA + "\">" + kI + "</rb>",
       {26 / 2 - 13 / 2, 0, 26 + 26 / 2 - 13 / 2, 26},
       {-1, 12, -1, 12},
       {0x1000, 0, 0x1001, 1}},
  };
  for (const RubyCase& c : cases) {
    SCOPED_TRACE(c.name);
    layer_->SendMessage(ADVMSG_CLEAR_TEXT, 0, 0);
    const auto& glyphs = Show(c.text);
    // Ruby glyphs are part of Glyphs() and are created before their base, so the count covers
    // both.
    ASSERT_EQ(glyphs.size(), c.xs.size());
    for (size_t i = 0; i < glyphs.size(); ++i) {
      SCOPED_TRACE(i);
      LayerRect r = RectOf(glyphs[i]);
      EXPECT_EQ(r.left, c.xs[i]);
      EXPECT_EQ(r.top, c.ys[i]);
      // Ruby glyphs take ids from 0x1000 up, running on across ruby tags within a page, while base
      // glyphs keep the ordinary ids from 0.
      EXPECT_EQ(glyphs[i]->GetId(), c.ids[i]);
    }
  }
}

// One reveal case: text speed, glyph count, ms elapsed after layout, each glyph's expected
// opacity, and whether ADVCMD_TEXT_SHOWN reached root_.
struct RevealCase {
  const char* name;
  int speed;
  int glyphs;
  uint32_t elapsed;
  std::vector<int> opacities;
  bool shown;
};

TEST_F(MessageStringLayerTest, RevealFadesGlyphsInOneAfterAnother) {
  const std::vector<RevealCase> cases = {
      {"speed 5 after 120 ms", 5, 5, 120, {170, 127, 85, 42, 0}, false},
      {"speed 5 just before the end", 5, 2, 209, {255, 253}, false},
      {"speed 5 at the end", 5, 2, 240, {255, 255}, true},
      {"speed 1 after 7 ms", 1, 4, 7, {178, 51, 0, 0}, false},
      {"speed 10 after 1 s", 10, 3, 1000, {127, 114, 102}, false},
      {"speed 10 at the end", 10, 3, 2300, {255, 255, 255}, true},
  };
  for (const RevealCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder and clock are reset so each case's elapsed time counts from the same base the
    // reveal starts at.
    root_.commands.clear();
    clock_.Set(1000);
    layer_->SendMessage(ADVMSG_CLEAR_TEXT, 0, 0);
    // Set before Show so the new page's reveal uses this speed.
    layer_->SendMessage(ADVMSG_TEXT_SPEED, c.speed, 0);
    const auto& glyphs = Show(Repeat(kA, c.glyphs));
    TickAt(c.elapsed);
    ASSERT_EQ(glyphs.size(), c.opacities.size());
    for (size_t j = 0; j < glyphs.size(); ++j) EXPECT_EQ(glyphs[j]->GetOpacity(), c.opacities[j]) << j;
    EXPECT_EQ(root_.commands, c.shown ? std::vector<int>{ADVCMD_TEXT_SHOWN} : std::vector<int>{});
  }
}

TEST_F(MessageStringLayerTest, SpeedZeroShowsAtOnceAndTellsTheOwner) {
  RecordingLayer owner(nullptr, 9);
  // With an owner set, the shown command goes to it instead of the parent root_.
  layer_->SetOwner(&owner);
  layer_->SendMessage(ADVMSG_TEXT_SPEED, 0, 0);
  const auto& glyphs = Show(kA + kI);
  EXPECT_EQ(owner.commands, std::vector<int>{ADVCMD_TEXT_SHOWN});
  EXPECT_TRUE(root_.commands.empty());
  for (CStringLayer* g : glyphs) EXPECT_EQ(g->GetOpacity(), 255);
  // After an instant show, no reveal phase is left running.
  EXPECT_EQ(layer_->FindPhase(CMessageStringLayer::kRevealPhase), nullptr);
}

TEST_F(MessageStringLayerTest, HurryFinishesTheRevealInTheNextTick) {
  const auto& glyphs = Show(kA + kI + kU);
  // At 10 ms the default reveal of three glyphs has not finished.
  TickAt(10);
  EXPECT_TRUE(root_.commands.empty());
  layer_->SendMessage(ADVMSG_HURRY, 1, 0);
  // The tick after the hurry brings every glyph to 255, sends the shown command once and clears
  // the hurry flag.
  TickAt(20);
  for (CStringLayer* g : glyphs) EXPECT_EQ(g->GetOpacity(), 255);
  EXPECT_EQ(root_.commands, std::vector<int>{ADVCMD_TEXT_SHOWN});
  EXPECT_FALSE(layer_->IsHurrying());
  TickAt(30);
  EXPECT_EQ(root_.commands.size(), 1u);  // the phase has stopped
}

TEST_F(MessageStringLayerTest, ShowImmediatelyCreatesOpaqueGlyphs) {
  layer_->SetShowImmediately(true);
  const auto& glyphs = Show(kA + kI);
  // With show-immediately on, glyphs are created opaque, and a later tick does not restart their
  // fade.
  for (CStringLayer* g : glyphs) EXPECT_EQ(g->GetOpacity(), 255);
  // The reveal does not fade them in again.
  TickAt(10);
  for (CStringLayer* g : glyphs) EXPECT_EQ(g->GetOpacity(), 255);
}

TEST_F(MessageStringLayerTest, SeveralClickWaitsAddToOnePage) {
  Show(kA + kI);
  // 400 ms is past the default reveal for two glyphs.
  TickAt(400);
  ASSERT_EQ(root_.commands.size(), 1u);
  // The continuation's glyph 2 starts 2 intervals after the phase restarts.
  clock_.Set(2000);
  // The text is added to the same page: glyph 2 continues the line at x 52 after two 26-wide
  // glyphs, and glyph 3 follows the line feed at y 50.
  const auto& glyphs = Show(kU + "\n" + kA);
  ASSERT_EQ(glyphs.size(), 4u);
  EXPECT_EQ(RectOf(glyphs[2]).left, 52);
  EXPECT_EQ(RectOf(glyphs[2]).top, 12);
  EXPECT_EQ(RectOf(glyphs[3]).top, 50);
  // The default reveal fits I = 30 and D = 180. Glyph 2 starts at 2060, so at 2150 it has 255 ×
  // 90/180 = 127. Glyph 3 starts at 2090 and has 255 × 60/180 = 85. Glyph 0, shown earlier, stays
  // at 255.
  clock_.Set(2000 + 60 + 90);
  root_.TickPhases();
  EXPECT_EQ(glyphs[0]->GetOpacity(), 255);
  EXPECT_EQ(glyphs[2]->GetOpacity(), 127);
  EXPECT_EQ(glyphs[3]->GetOpacity(), 85);
}

TEST_F(MessageStringLayerTest, ClearStartsANewPageAndMarksTheOldGlyphs) {
  // Copied, since the vector Glyphs() returns is emptied by the clear.
  std::vector<CStringLayer*> old = Show(kA + "\n" + kI);
  layer_->SendMessage(ADVMSG_CLEAR_TEXT, 0, 0);
  EXPECT_STREQ(layer_->GetText(), "");
  EXPECT_TRUE(layer_->Glyphs().empty());
  // Old glyphs are marked rather than deleted at once, which is why the copied pointers can still
  // be checked.
  for (CStringLayer* g : old) EXPECT_TRUE(g->IsMarkedForDeletion());
  const auto& glyphs = Show(kU);
  ASSERT_EQ(glyphs.size(), 1u);
  // The new page restarts the pen at (0, 12) and the ids at 0.
  EXPECT_EQ(RectOf(glyphs[0]).top, 12);
  EXPECT_EQ(RectOf(glyphs[0]).left, 0);
  EXPECT_EQ(glyphs[0]->GetId(), 0);
}

TEST_F(MessageStringLayerTest, AppendingStopsAt1023Bytes) {
  layer_->AppendText(std::string(1000, 'a').c_str());
  // The first append leaves room for 23 more bytes; the rest of the 100 is dropped.
  layer_->AppendText(std::string(100, 'b').c_str());
  std::string text = layer_->GetText();
  EXPECT_EQ(text.size(), 1023u);
  EXPECT_EQ(text.substr(995), std::string(5, 'a') + std::string(23, 'b'));
  // Once the text is full, further appends change nothing.
  layer_->AppendText("c");
  EXPECT_EQ(std::string(layer_->GetText()).size(), 1023u);
}

TEST_F(MessageStringLayerTest, FontBroadcastLaysTheTextOutAgainAndShowsItAtOnce) {
  const std::vector<CStringLayer*> old = Show(kA + kI);
  // The owner (here the settings) holds the new face before the layer hears of it.
  settings_.face = "NewFace";
  // The broadcast reaches the layer through root_. The layer lays its stored text out again with
  // new glyphs, and the old glyphs are marked for deletion.
  root_.Broadcast(kBroadcastFontFace, 0, reinterpret_cast<LayerParam>("NewFace"));
  for (CStringLayer* g : old) EXPECT_TRUE(g->IsMarkedForDeletion());
  const auto& glyphs = layer_->Glyphs();
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_STREQ(glyphs[0]->GetDescriptor().face, "NewFace");
  EXPECT_EQ(RectOf(glyphs[1]).left, 26);
  EXPECT_STREQ(layer_->GetText(), (kA + kI).c_str());
  // The relaid glyphs reach 255 on the first tick, 1 ms in, instead of following the reveal
  // timing, and the shown command is sent.
  TickAt(1);
  for (CStringLayer* g : glyphs) EXPECT_EQ(g->GetOpacity(), 255);
  EXPECT_EQ(root_.commands, std::vector<int>{ADVCMD_TEXT_SHOWN});
}

TEST_F(MessageStringLayerTest, TheOwnersFaceWinsOverTheSettings) {
  settings_.face = "SettingsFace";
  char ownerFace[32] = "OwnerFace";
  RecordingLayer owner(nullptr, 9);
  EXPECT_STREQ(Show(kA)[0]->GetDescriptor().face, "SettingsFace");
  // Once a face is given with the owner, a new page takes it over settings_.face.
  layer_->SetOwner(&owner, ownerFace);
  layer_->SendMessage(ADVMSG_CLEAR_TEXT, 0, 0);
  EXPECT_STREQ(Show(kA)[0]->GetDescriptor().face, "OwnerFace");
}

TEST_F(MessageStringLayerTest, LayingOutAgainStartsFromThePagesOwnSizes) {
  // A size pushed from outside stays under every page; a tag the page left
  // open is not pushed twice when the page is laid out again.
  layer_->PushFontSize(22);
  Show(kA + "<fontsize 40>" + kI);
  // A null face argument still makes the page be laid out again.
  root_.Broadcast(kBroadcastFontFace, 0, 0);
  const auto& glyphs = layer_->Glyphs();
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_EQ(glyphs[0]->GetDescriptor().cellHeight, 22);
  // Had the relayout pushed the open 40 a second time, the stack would hold 22, 40, 40.
  EXPECT_EQ(glyphs[1]->GetDescriptor().cellHeight, 40);
  layer_->SendMessage(ADVMSG_CLEAR_TEXT, 0, 0);
  // One pop after the clear falls back to the external 22, which shows the page's 40 was on the
  // stack once.
  layer_->AppendText("</fontsize>");
  EXPECT_EQ(Show(kU)[0]->GetDescriptor().cellHeight, 22);
}

}  // namespace
}  // namespace velmora
