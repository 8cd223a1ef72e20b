// The stage's outside and effect layers on the reference device with the
// manual clock: message words, flashes, the end mark, chip loads and
// placement, every show and hide kind, the busy test and the chip block.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "adv/AdvOutside3DLayer.h"
#include "adv/AdvStageLayer.h"
#include "adv/SDFrame.h"
#include "adv/StageTestSupport.h"
#include "base/AppContext.h"
#include "layer/FillLayer.h"
#include "layer/SpriteLayer.h"
#include "platform/HeadlessWindow.h"
#include "platform/KeyCodes.h"
#include "scenario/AdvMessage.h"

namespace velmora::test {
namespace {

// Stands for the story screen: records what its stage sends up.
class Recorder : public CFrameLayer {
 public:
  using CFrameLayer::CFrameLayer;
  // Keeps only ADVMSG_SET_RUN and its first argument. The stage sends run 1 when a flash or end
  // mark finishes, and the tests check both when and how often that happens.
  int OnMessage(int code, LayerParam a1, LayerParam) override {
    if (code == ADVMSG_SET_RUN) runs.push_back(static_cast<int>(a1));
    return 0;
  }
  std::vector<int> runs;
};

// The main window for a scope, for the fast-forward input.
struct ScopedWindow {
  // Installs the headless window as the app's main window, so the layers' fast-forward check reads
  // its keys; the destructor clears the pointer before the window goes.
  ScopedWindow() { AppContext().window = &window; }
  ~ScopedWindow() { AppContext().window = nullptr; }
  // Holding Control is the fast-forward input; down = false releases it.
  void Control(bool down) {
    using Kind = platform::HeadlessInputEvent::Kind;
    window.Apply({0, down ? Kind::KeyDown : Kind::KeyUp, platform::VK_CONTROL, 0});
  }
  platform::HeadlessWindow window;
};

class OutsideTest : public StageTest {
 public:
  OutsideTest() {
    // The base fixture's stage is hidden so that only this stage draws.
    stage_->SetVisible(false);
    // A Recorder stands in for the story screen and is the stage's parent, so what the stage sends
    // up lands in runs.
    screen_ = new Recorder(scene_->Root(), 40);
    screen_->SetVisible(true);
    stage = new CAdvStageLayer(screen_, 1, "AdvStageLayer1");
    stage->SetOpacity(255);
    stage->SetVisible(true);
    out = stage->GetOutside();
  }
  // Sends a word string to the outside layer, with the first argument left at 0.
  int Chip(int code, const char* text) { return out->SendMessage(code, 0, reinterpret_cast<LayerParam>(text)); }
  int ToStage(int code, intptr_t a1, const char* text) { return Send(stage, code, a1, text); }
  // Chips are children of the outside layer with the chip id as their child id, so null means
  // there is no chip of that id.
  CFrameLayer* Child(int id) { return out->FindChild(id); }
  LayerPoint Pos(int id) {
    LayerPoint at;
    Child(id)->GetPos(at);
    return at;
  }

  Recorder* screen_ = nullptr;
  CAdvStageLayer* stage = nullptr;
  CAdvOutside3DLayer* out = nullptr;
};

TEST_F(OutsideTest, MessageWordsAndAnswers) {
  // Each row gives a message, its first argument, its word string and the expected answer. OTARGET
  // takes exactly three integers: two or four words, a non-number, or a number with trailing
  // letters all answer 0. ANIMATIONSET takes exactly two.
  const struct {
    int code;
    intptr_t a1;
    const char* text;
    int result;
  } cases[] = {
      {ADVMSG_HURRY, 1, nullptr, 1},
      {ADVMSG_HURRY, 0, nullptr, 0},
      {ADVMSG_OTARGET, 0, "1 -2 30", 1},
      {ADVMSG_OTARGET, 0, "1 2", 0},
      {ADVMSG_OTARGET, 0, "1 2 3 4", 0},
      {ADVMSG_OTARGET, 0, "1 2 x", 0},
      {ADVMSG_OTARGET, 0, "1 2 3x", 0},
      {ADVMSG_CHIPIMAGEANIMATIONSET, 0, "3 1", 1},
      {ADVMSG_CHIPIMAGEANIMATIONSET, 0, "3", 0},
      {ADVMSG_CHIPIMAGEANIMATIONSET, 0, "3 1 2", 0},
      {ADVMSG_CHIPIMAGEMOVE, 0, "3 10 10", 1},
      {ADVMSG_CHIPIMAGESHOW, 0, "", 0},
      {ADVMSG_CHIPIMAGESHOW, 0, "1 x 2 3 4", 0},
      {ADVMSG_CHIPIMAGEHIDE, 0, "1 2 3 4", 0},
      {ADVMSG_CHIPIMAGELOAD, 0, "1", 0},
      {ADVMSG_CHIPIMAGEANIMATIONLOAD, 0, "1", 0},
      {ADVMSG_TEXT, 0, "x", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "-");
    EXPECT_EQ(out->SendMessage(c.code, c.a1, reinterpret_cast<LayerParam>(c.text)), c.result) << c.code;
  }
  // None of these words creates a chip.
  EXPECT_EQ(out->GetChildCount(), 0);
  // The effect layer answers only the hurry.
  CFrameLayer* effect = stage->GetEffectLayer();
  EXPECT_STREQ(effect->GetName(), "CAdvEffectLayer");
  // The effect layer answers 1 to a hurry whatever its argument, and 0 to a flash.
  EXPECT_EQ(effect->SendMessage(ADVMSG_HURRY, 0, 0), 1);
  EXPECT_EQ(effect->SendMessage(ADVMSG_FLASH, 0, 0), 0);
  EXPECT_EQ(stage->FindChild(CAdvStageLayer::kIdOutsideLayer), out);
  EXPECT_STREQ(out->GetName(), "CAdvOutside3DLayer");
}

TEST_F(OutsideTest, ShowAndHideStoreTheirWordsWithoutAChip) {
  // Show: id, ignored, kind, time; hide: id, kind, time; defaults 0 and 500.
  const struct {
    int code;
    const char* text;
    int id, kind, time;
  } cases[] = {
      {ADVMSG_CHIPIMAGESHOW, "7", 7, 0, 500},         {ADVMSG_CHIPIMAGESHOW, "7 9 3", 7, 3, 500},
      {ADVMSG_CHIPIMAGESHOW, "7 9 3 250", 7, 3, 250}, {ADVMSG_CHIPIMAGEHIDE, "8 4", 8, 4, 500},
      {ADVMSG_CHIPIMAGEHIDE, "8 4 120", 8, 4, 120},   {ADVMSG_CHIPIMAGEHIDE, "abc 2 90", 0, 2, 90},
  };
  for (const auto& c : cases) {
    // Show and hide answer 0 without a loaded chip, yet still store their kind and time.
    EXPECT_EQ(Chip(c.code, c.text), 0) << c.text;
    EXPECT_EQ(out->GetKind(c.id), c.kind) << c.text;
    EXPECT_EQ(out->GetTime(c.id), c.time) << c.text;
  }
  // Ids outside the tables store nothing and make nothing.
  EXPECT_EQ(Chip(ADVMSG_CHIPIMAGELOAD, "300 c400"), 0);
  EXPECT_EQ(Chip(ADVMSG_CHIPIMAGELOAD, "-1 c400"), 0);
  EXPECT_EQ(Chip(ADVMSG_CHIPIMAGELOAD, "4096 c400"), 0);
  EXPECT_EQ(Chip(ADVMSG_CHIPIMAGESHOW, "300 0 1 100"), 0);
  // Nothing was made, and the stage is not busy.
  EXPECT_EQ(out->GetChildCount(), 0);
  EXPECT_FALSE(stage->IsBusy());
}

TEST_F(OutsideTest, FlashRestartsKeepingItsColourAndResumesOnceAtItsEnd) {
  // "Red" gives 0xFF0000; the fill is a child of the outside layer under kIdFlash.
  EXPECT_EQ(ToStage(ADVMSG_FLASH, 0, "Red"), 1);
  auto* fill = dynamic_cast<CFillLayer*>(Child(CAdvOutside3DLayer::kIdFlash));
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->GetColour(), 0xFF0000u);
  EXPECT_TRUE(Golden("outside_flash_red"));
  Tick(60);
  ToStage(ADVMSG_FLASH, 0, "bogus");  // restarts the 100 ms, same fill
  EXPECT_EQ(Child(CAdvOutside3DLayer::kIdFlash), fill);
  EXPECT_EQ(fill->GetColour(), 0xFF0000u);
  // The restart at 60 moves the end to 160: at 120 the fill is still there and nothing has
  // resumed.
  Tick(60);
  EXPECT_NE(Child(CAdvOutside3DLayer::kIdFlash), nullptr);
  EXPECT_TRUE(screen_->runs.empty());
  // At 160 the fill goes, and exactly one run 1 is sent despite the restart.
  Tick(40);
  EXPECT_EQ(Child(CAdvOutside3DLayer::kIdFlash), nullptr);
  EXPECT_EQ(screen_->runs, std::vector<int>{1});
  // An unknown colour flashes white.
  ToStage(ADVMSG_FLASH, 0, "mauve");
  // A fresh flash with an unknown name is white, whereas the restart above kept the colour it
  // already had.
  EXPECT_EQ(dynamic_cast<CFillLayer*>(Child(CAdvOutside3DLayer::kIdFlash))->GetColour(), 0xFFFFFFu);
  Tick(100);
  EXPECT_EQ(screen_->runs, (std::vector<int>{1, 1}));
}

TEST_F(OutsideTest, HurryOrFastForwardEndAFlash) {
  ScopedWindow window;
  for (bool hurry : {true, false}) {
    screen_->runs.clear();
    ToStage(ADVMSG_FLASH, 0, "blue");
    Tick(10);
    if (hurry) {
      ToStage(ADVMSG_HURRY, 1, nullptr);
    } else {
      window.Control(true);
    }
    // One tick after the hurry or the held Control removes the flash and resumes once.
    Tick(1);
    EXPECT_EQ(Child(CAdvOutside3DLayer::kIdFlash), nullptr) << hurry;
    EXPECT_EQ(screen_->runs, std::vector<int>{1}) << hurry;
    // The key is released and the hurry cleared so the next pass starts without either.
    window.Control(false);
    ToStage(ADVMSG_HURRY, 0, nullptr);
  }
}

TEST_F(OutsideTest, EndMarkFadesHoldsAndFadesThenResumes) {
  // The test game has no fin picture: the timing runs all the same.
  EXPECT_EQ(ToStage(ADVMSG_FIN, 0, nullptr), 1);
  auto* mark = Child(CAdvOutside3DLayer::kIdEndMark);
  ASSERT_NE(mark, nullptr);
  // The mark is placed at (874, 456) and is visible at once, fading in from 0.
  EXPECT_EQ(Pos(CAdvOutside3DLayer::kIdEndMark), (LayerPoint{874, 456}));
  EXPECT_TRUE(mark->IsVisible());
  // The fade-in runs 2000 ms, so at 1000 the opacity is 255 × 1000/2000 = 127.
  Tick(1000);
  EXPECT_EQ(mark->GetOpacity(), 127);
  // Hurry does not cut it short.
  ToStage(ADVMSG_HURRY, 1, nullptr);
  Tick(999);
  // 254 at 1999 and 255 at 2000: the hurry at 1000 changed nothing.
  EXPECT_EQ(mark->GetOpacity(), 254);
  Tick(1);
  EXPECT_EQ(mark->GetOpacity(), 255);
  // A 4000 ms hold follows; 3999 ms in, the hold phase is still there, and the next tick ends it.
  Tick(3999);
  EXPECT_NE(out->FindPhase(CAdvOutside3DLayer::kPhaseEndHold), nullptr);
  Tick(1);
  // The fade-out runs 2000 ms: after 500 the opacity is 255 - 255 × 500/2000 = 255 - 63.
  Tick(500);
  EXPECT_EQ(mark->GetOpacity(), 255 - 63);
  Tick(1499);
  EXPECT_TRUE(screen_->runs.empty());
  // At 2000 ms of fade-out the mark is removed and the stage resumes once.
  Tick(1);
  EXPECT_EQ(Child(CAdvOutside3DLayer::kIdEndMark), nullptr);
  EXPECT_EQ(screen_->runs, std::vector<int>{1});
}

TEST_F(OutsideTest, FastForwardCutsEachEndMarkStep) {
  ScopedWindow window;
  ToStage(ADVMSG_FIN, 0, nullptr);
  Tick(10);
  // 10 ms into the fade-in gives 255 × 10/2000 = 1.
  EXPECT_EQ(Child(CAdvOutside3DLayer::kIdEndMark)->GetOpacity(), 1);
  EXPECT_TRUE(screen_->runs.empty());
  window.Control(true);
  Tick(1);  // each step ends as it starts
  EXPECT_EQ(Child(CAdvOutside3DLayer::kIdEndMark), nullptr);
  EXPECT_EQ(screen_->runs, std::vector<int>{1});
}

TEST_F(OutsideTest, ResetOrLoadDropsFlashAndEndMarkWithoutResuming) {
  std::vector<uint8_t> block;
  // The block is written before any flash or mark exists, so reading it back gives a state without
  // them.
  stage->WriteBlock(block);
  for (int how = 0; how < 2; ++how) {
    ToStage(ADVMSG_FLASH, 0, "white");
    ToStage(ADVMSG_FIN, 0, nullptr);
    if (how == 0) {
      scene_->Root()->Broadcast(CAdvOutside3DLayer::kBroadcastClear, 0, 0);
    } else {
      size_t pos = 0;
      ASSERT_TRUE(stage->ReadBlock(block, pos, true));
    }
    EXPECT_EQ(Child(CAdvOutside3DLayer::kIdFlash), nullptr) << how;
    EXPECT_EQ(Child(CAdvOutside3DLayer::kIdEndMark), nullptr) << how;
    // Even after 10 s no run is sent, so a dropped flash or mark never resumes the story.
    Tick(10000);
    EXPECT_TRUE(screen_->runs.empty()) << how;
  }
}

TEST_F(OutsideTest, LoadsPlaceChipsAndALoadOfAnIdInUseOnlyDeletes) {
  const struct {
    const char* text;
    int result;
    int x, y;
  } loads[] = {{"1 c400", 1, 312, 58}, {"2 full", 1, 0, 0}, {"3 missing", 0, 0, 0}};
  for (const auto& l : loads) {
    EXPECT_EQ(Chip(ADVMSG_CHIPIMAGELOAD, l.text), l.result) << l.text;
    // The id is the first character of the words, so these rows only work with one-digit ids.
    CFrameLayer* chip = Child(l.text[0] - '0');
    ASSERT_NE(chip, nullptr) << l.text;
    // Every loaded chip starts hidden at opacity 0 and waits for a show.
    EXPECT_FALSE(chip->IsVisible());
    EXPECT_EQ(chip->GetOpacity(), 0);
    EXPECT_EQ(Pos(l.text[0] - '0'), (LayerPoint{l.x, l.y})) << l.text;
  }
  // A missing picture leaves an empty chip: showing it draws nothing.
  EXPECT_FALSE(dynamic_cast<CSpriteLayer*>(Child(3))->HasImage());
  // Either kind of load for an id in use deletes only.
  EXPECT_EQ(Chip(ADVMSG_CHIPIMAGEANIMATIONLOAD, "1 SD07"), 0);
  EXPECT_EQ(Child(1), nullptr);
  EXPECT_EQ(Chip(ADVMSG_CHIPIMAGELOAD, "2 c400"), 0);
  EXPECT_EQ(Child(2), nullptr);
  // The id is free now, so the same load creates the chip.
  EXPECT_EQ(Chip(ADVMSG_CHIPIMAGELOAD, "2 c400"), 1);
  EXPECT_EQ(Pos(2), (LayerPoint{312, 58}));
  // An animation chip: a frame playing the animation, hidden, at (176, 16).
  EXPECT_EQ(Chip(ADVMSG_CHIPIMAGEANIMATIONLOAD, "1 sd07"), 1);
  auto* frame = dynamic_cast<Velmora_SDFrame*>(Child(1));
  ASSERT_NE(frame, nullptr);
  EXPECT_NE(frame->GetAnimation(), nullptr);
  EXPECT_FALSE(frame->IsVisible());
  EXPECT_EQ(frame->GetOpacity(), 0);
  EXPECT_EQ(Pos(1), (LayerPoint{176, 16}));
}

// Every show and hide kind at e = 0, T/3 and T (T = 600) for a 400 x 300
// chip, and some at T/3 for a full-screen chip and an SD frame.
TEST_F(OutsideTest, ShowAndHideKindsOnTheClock) {
  // Which chip a row loads; the value indexes loads[].
  enum Size { kPicture, kFull, kFrame };
  // Marks rows where the chip must already be destroyed at e.
  constexpr int kGone = INT_MIN;
  // Several kinds pass their halfway point at T/3. Kind 1's show moves x from -400 to 312 and is
  // at (-400 + 312)/2 = -44 at 200; kind 2 goes 1424, 868, 312; kind 0's opacity is 127 at 200.
  const struct {
    Size size;
    bool hide;
    int kind, e, x, y, opacity;
    float magnification, rotation;
  } rows[] = {{kPicture, false, 0, 0, 312, 58, 0, 1.0000f, 0.0000f},
              {kPicture, false, 0, 200, 312, 58, 127, 1.0000f, 0.0000f},
              {kPicture, false, 0, 600, 312, 58, 255, 1.0000f, 0.0000f},
              {kPicture, false, 1, 0, -400, 288, 255, 1.0000f, 0.0000f},
              {kPicture, false, 1, 200, -44, 213, 255, 1.0000f, 0.0000f},
              {kPicture, false, 1, 600, 312, 138, 255, 1.0000f, 0.0000f},
              {kPicture, false, 2, 0, 1424, 288, 255, 1.0000f, 0.0000f},
              {kPicture, false, 2, 200, 868, 288, 255, 1.0000f, 0.0000f},
              {kPicture, false, 2, 600, 312, 288, 255, 1.0000f, 0.0000f},
              {kPicture, false, 3, 0, 312, 288, 255, 1.0000f, 0.0000f},
              {kPicture, false, 3, 200, 312, -6, 255, 1.0000f, 0.0000f},
              {kPicture, false, 3, 600, 312, -300, 255, 1.0000f, 0.0000f},
              {kPicture, false, 4, 0, 712, 138, 255, 1.0000f, 0.0000f},
              {kPicture, false, 4, 200, 512, 138, 255, 1.0000f, 0.0000f},
              {kPicture, false, 4, 600, 312, 138, 255, 1.0000f, 0.0000f},
              {kPicture, false, 5, 0, 312, 138, 0, 0.0000f, 0.0000f},
              {kPicture, false, 5, 200, 312, 138, 85, 0.5000f, 1.0000f},
              {kPicture, false, 5, 600, 312, 138, 255, 1.0000f, 2.0000f},
              {kPicture, false, 6, 0, 712, -300, 0, 1.0000f, 0.0000f},
              {kPicture, false, 6, 200, 770, -81, 85, 1.0000f, 0.0000f},
              {kPicture, false, 6, 600, 712, 138, 255, 1.0000f, 0.0000f},
              {kPicture, true, 0, 0, 312, 58, 255, 1.0000f, 0.0000f},
              {kPicture, true, 0, 200, 312, 58, 128, 1.0000f, 0.0000f},
              {kPicture, true, 0, 600, kGone, 0, 0, 0, 0},
              {kPicture, true, 1, 0, 312, 138, 255, 1.0000f, 0.0000f},
              {kPicture, true, 1, 200, 312, 507, 255, 1.0000f, 0.0000f},
              {kPicture, true, 1, 600, kGone, 0, 0, 0, 0},
              {kPicture, true, 2, 0, 312, 138, 255, 1.0000f, 0.0000f},
              {kPicture, true, 2, 200, 312, -6, 255, 1.0000f, 0.0000f},
              {kPicture, true, 2, 600, kGone, 0, 0, 0, 0},
              {kPicture, true, 3, 0, 312, 138, 255, 1.0000f, 0.0000f},
              {kPicture, true, 3, 200, 868, 138, 255, 1.0000f, 0.0000f},
              {kPicture, true, 3, 600, kGone, 0, 0, 0, 0},
              {kPicture, true, 4, 0, 312, 138, 255, 1.0000f, 0.0000f},
              {kPicture, true, 4, 200, -44, 138, 255, 1.0000f, 0.0000f},
              {kPicture, true, 4, 600, kGone, 0, 0, 0, 0},
              {kPicture, true, 5, 0, 312, 138, 255, 1.0000f, 0.0000f},
              {kPicture, true, 5, 200, 338, 38, 170, 1.0000f, 1.0000f},
              {kPicture, true, 5, 600, kGone, 0, 0, 0, 0},
              {kPicture, true, 6, 0, 712, 138, 255, 1.0000f, 0.0000f},
              {kPicture, true, 6, 200, 728, 236, 170, 1.0000f, 0.0000f},
              {kPicture, true, 6, 600, kGone, 0, 0, 0, 0},
              {kFull, false, 1, 200, -512, 144, 255, 1.0000f, 0.0000f},
              {kFull, false, 5, 200, 0, 0, 85, 0.5000f, 1.0000f},
              {kFull, false, 6, 200, 1082, -288, 85, 1.0000f, 0.0000f},
              {kFull, true, 1, 200, 0, 576, 255, 1.0000f, 0.0000f},
              {kFull, true, 5, 200, 26, -100, 170, 1.0000f, 1.0000f},
              {kFull, true, 6, 200, 1040, 154, 170, 1.0000f, 0.0000f},
              {kFrame, false, 1, 200, 256, 288, 255, 1.0000f, 0.0000f},
              {kFrame, false, 5, 200, 512, 288, 85, 0.5000f, 1.0000f},
              {kFrame, false, 6, 200, 570, 144, 85, 1.0000f, 0.0000f},
              {kFrame, true, 1, 200, 512, 432, 255, 1.0000f, 0.0000f},
              {kFrame, true, 5, 200, 538, 188, 170, 1.0000f, 1.0000f},
              {kFrame, true, 6, 200, 528, 326, 170, 1.0000f, 0.0000f}};
  const char* loads[] = {"5 c400", "5 full", "5 SD07"};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.size) + (r.hide ? " hide " : " show ") + std::to_string(r.kind) + " at " +
                 std::to_string(r.e));
    // Each row clears the chips and ticks once, so no chip, show or hide from the previous row
    // remains.
    scene_->Root()->Broadcast(CAdvOutside3DLayer::kBroadcastClear, 0, 0);
    Tick(1);
    ASSERT_EQ(Chip(r.size == kFrame ? ADVMSG_CHIPIMAGEANIMATIONLOAD : ADVMSG_CHIPIMAGELOAD, loads[r.size]), 1);
    // A show's second word is ignored, hence the "x"; both shows and hides use T = 600.
    const std::string words =
        r.hide ? "5 " + std::to_string(r.kind) + " 600" : "5 x " + std::to_string(r.kind) + " 600";
    ASSERT_EQ(Chip(r.hide ? ADVMSG_CHIPIMAGEHIDE : ADVMSG_CHIPIMAGESHOW, words.c_str()), 1);
    // The stage reports busy as soon as a show or hide starts.
    EXPECT_TRUE(stage->IsBusy());
    Tick(static_cast<uint32_t>(r.e));
    // A hide at T has removed the chip and freed the stage.
    if (r.x == kGone) {
      EXPECT_EQ(Child(5), nullptr);
      EXPECT_FALSE(stage->IsBusy());
      continue;
    }
    ASSERT_NE(Child(5), nullptr);
    EXPECT_EQ(Pos(5), (LayerPoint{r.x, r.y}));
    EXPECT_EQ(Child(5)->GetOpacity(), r.opacity);
    EXPECT_TRUE(Child(5)->IsVisible());
    // Only sprites carry magnification and rotation, so the SD frame rows skip this check.
    if (auto* sprite = dynamic_cast<CSpriteLayer*>(Child(5))) {
      EXPECT_NEAR(sprite->GetMagnificationX(), r.magnification, 1e-4);
      EXPECT_NEAR(sprite->GetRotation(), r.rotation, 1e-4);
    }
    // Busy holds until e reaches T.
    EXPECT_EQ(stage->IsBusy(), r.e < 600);
  }
}

TEST_F(OutsideTest, TimeZeroHurryAndFastForwardFinishAtOnce) {
  ScopedWindow window;
  // Ender 0 uses time 0, ender 1 sends a hurry, and ender 2 holds Control; the other enders run an
  // 800 ms show and hide.
  for (int ender = 0; ender < 3; ++ender) {
    for (int kind : {0, 1, 5, 6}) {
      SCOPED_TRACE(std::to_string(ender) + " kind " + std::to_string(kind));
      Chip(ADVMSG_CHIPIMAGELOAD, "4 c400");
      const std::string show = "4 x " + std::to_string(kind) + (ender == 0 ? " 0" : " 800");
      ASSERT_EQ(Chip(ADVMSG_CHIPIMAGESHOW, show.c_str()), 1);
      Tick(10);
      if (ender == 1) out->SendMessage(ADVMSG_HURRY, 1, 0);
      if (ender == 2) window.Control(true);
      // 10 ms is well inside 800, so only the ender can make this tick finish the show.
      Tick(1);
      EXPECT_FALSE(stage->IsBusy());
      // The hurry flag is cleared once the show ends, which is why the hide gets its own hurry
      // below.
      EXPECT_FALSE(out->IsHurry());
      // The final values of the kind.
      const LayerPoint finals[] = {{312, 58}, {312, 138}, {0, 0}, {0, 0}, {0, 0}, {312, 138}, {712, 138}};
      EXPECT_EQ(Pos(4), finals[kind]);
      EXPECT_EQ(Child(4)->GetOpacity(), 255);
      // A hide ends the same way and destroys the chip.
      const std::string hide = "4 " + std::to_string(kind) + (ender == 0 ? " 0" : " 800");
      ASSERT_EQ(Chip(ADVMSG_CHIPIMAGEHIDE, hide.c_str()), 1);
      Tick(10);
      // For ender 2, Control is still held from the show.
      if (ender == 1) out->SendMessage(ADVMSG_HURRY, 1, 0);
      Tick(1);
      EXPECT_EQ(Child(4), nullptr);
      EXPECT_FALSE(stage->IsBusy());
      window.Control(false);
    }
  }
}

TEST_F(OutsideTest, AnimationWhoseChipWentAwayEnds) {
  Chip(ADVMSG_CHIPIMAGELOAD, "6 c400");
  // A show on 6 and a hide on 7 run at once, each for 1000 ms.
  Chip(ADVMSG_CHIPIMAGESHOW, "6 x 1 1000");
  Chip(ADVMSG_CHIPIMAGELOAD, "7 c400");
  Chip(ADVMSG_CHIPIMAGEHIDE, "7 1 1000");
  Tick(100);
  EXPECT_TRUE(out->IsShowing());
  EXPECT_TRUE(out->IsHiding());
  Chip(ADVMSG_CHIPIMAGELOAD, "6 c400");  // deletes 6
  // Deleting chip 6 ends its show, but the stage stays busy with chip 7's hide.
  EXPECT_FALSE(out->IsShowing());
  EXPECT_TRUE(stage->IsBusy());
  scene_->Root()->Broadcast(CAdvOutside3DLayer::kBroadcastClear, 0, 0);
  // The clear broadcast ends the hide as well.
  EXPECT_FALSE(stage->IsBusy());
  // A new chip of that id is not moved by the old show.
  Chip(ADVMSG_CHIPIMAGELOAD, "6 c400");
  Tick(100);
  // The new chip 6 stays at its load place and hidden, 100 ms on.
  EXPECT_EQ(Pos(6), (LayerPoint{312, 58}));
  EXPECT_FALSE(Child(6)->IsVisible());
}

TEST_F(OutsideTest, SlideAndZoomGoldens) {
  Chip(ADVMSG_CHIPIMAGELOAD, "1 c400");
  Chip(ADVMSG_CHIPIMAGESHOW, "1 x 1 600");
  Tick(200);
  EXPECT_TRUE(Golden("outside_chip_kind1_third"));
  Tick(400);
  EXPECT_TRUE(Golden("outside_chip_settled"));
  // A load on an id in use only deletes, whatever word follows the id, so the next load makes a
  // fresh chip.
  Chip(ADVMSG_CHIPIMAGELOAD, "1 x");
  Chip(ADVMSG_CHIPIMAGELOAD, "1 c400");
  Chip(ADVMSG_CHIPIMAGESHOW, "1 x 5 600");
  Tick(200);
  EXPECT_TRUE(Golden("outside_chip_kind5_third"));
}

TEST_F(OutsideTest, ChipBlockHoldsShownAndUnshownPictureChipsOnly) {
  // Of these chips, only 0 (loaded, never shown) and 3 (shown at once) go into the block. Chip 12
  // lies outside 0-9, chip 5 is an animation and chip 6 has no picture.
  Chip(ADVMSG_CHIPIMAGELOAD, "0 c400");  // never shown
  Chip(ADVMSG_CHIPIMAGELOAD, "3 full");
  Chip(ADVMSG_CHIPIMAGESHOW, "3 x 0 0");
  Tick(1);
  Chip(ADVMSG_CHIPIMAGELOAD, "12 c400");
  Chip(ADVMSG_CHIPIMAGEANIMATIONLOAD, "5 SD07");
  Chip(ADVMSG_CHIPIMAGELOAD, "6 missing");
  // Saved from the save screen: the story screen is hidden, its textures gone.
  stage->Broadcast(kBroadcastHidden, 0, 0);
  ASSERT_FALSE(dynamic_cast<CSpriteLayer*>(Child(0))->IsImageLoaded());
  std::vector<uint8_t> block;
  out->WriteChipBlock(block);
  stage->Broadcast(kBroadcastShown, 0, 0);
  const std::string p0 = ".\\ADV\\Picture.pak|Chip|c400.png", p3 = ".\\ADV\\Picture.pak|Chip|full.png";
  // The layout is a count as 4 little-endian bytes, then for each chip its id and path length as 4
  // little-endian bytes each, then the path bytes with no terminator.
  std::vector<uint8_t> expected = {2, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(p0.size()), 0, 0, 0};
  expected.insert(expected.end(), p0.begin(), p0.end());
  for (uint8_t b : {3, 0, 0, 0, static_cast<int>(p3.size()), 0, 0, 0}) expected.push_back(b);
  expected.insert(expected.end(), p3.begin(), p3.end());
  EXPECT_EQ(block, expected);

  // Whole stages round-trip; the other stage gets both chips shown at 255.
  std::vector<uint8_t> saved;
  stage->WriteBlock(saved);
  auto* other = new CAdvStageLayer(screen_, 2, "AdvStageLayer2");
  CAdvOutside3DLayer* restored = other->GetOutside();
  // Chip 9 lies in the 0-9 range that the read replaces; chip 20 lies outside it and survives.
  restored->SendMessage(ADVMSG_CHIPIMAGELOAD, 0, reinterpret_cast<LayerParam>("9 c400"));
  restored->SendMessage(ADVMSG_CHIPIMAGELOAD, 0, reinterpret_cast<LayerParam>("20 c400"));
  size_t pos = 0;
  ASSERT_TRUE(other->ReadBlock(saved, pos, true));
  // The read consumes the whole saved stage block.
  EXPECT_EQ(pos, saved.size());
  EXPECT_EQ(restored->FindChild(9), nullptr);
  EXPECT_NE(restored->FindChild(20), nullptr);
  for (int id : {0, 3}) {
    CFrameLayer* chip = restored->FindChild(id);
    ASSERT_NE(chip, nullptr) << id;
    EXPECT_TRUE(chip->IsVisible());
    EXPECT_EQ(chip->GetOpacity(), 255);
  }
  LayerPoint at;
  restored->FindChild(0)->GetPos(at);
  // A restored chip stands where a fresh load would put it.
  EXPECT_EQ(at, (LayerPoint{312, 58}));
  // A reset clears 0-9 only.
  scene_->Root()->Broadcast(CAdvOutside3DLayer::kBroadcastClear, 0, 0);
  // The clear removes chips 0-9 only, so chip 12 stays.
  for (int id : {0, 3, 5, 6}) EXPECT_EQ(Child(id), nullptr) << id;
  EXPECT_NE(Child(12), nullptr);
}

TEST_F(OutsideTest, DamagedChipBlocksChangeNothing) {
  const std::string path = ".\\ADV\\Picture.pak|Chip|c400.png";
  // Appends one chip record: the id and path length as 4 little-endian bytes each, then the path
  // bytes.
  auto record = [&](std::vector<uint8_t>& b, uint32_t id, const std::string& p) {
    for (uint32_t v : {id, static_cast<uint32_t>(p.size())})
      for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    b.insert(b.end(), p.begin(), p.end());
  };
  // Builds a chip block from a count as 4 little-endian bytes followed by the records; the count
  // need not match the records.
  auto block = [&](uint32_t count, std::vector<std::pair<uint32_t, std::string>> records) {
    std::vector<uint8_t> b;
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(count >> (8 * i)));
    for (const auto& [id, p] : records) record(b, id, p);
    return b;
  };
  // A valid two-record block, cut short for one damaged case and read past the end below.
  std::vector<uint8_t> good = block(2, {{1, path}, {4, path}});
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } damaged[] = {
      {"count 11", block(11, {})},
      {"count past the end", block(3, {{1, path}, {4, path}})},
      {"id 10", block(1, {{10, path}})},
      {"ids not ascending", block(2, {{4, path}, {1, path}})},
      {"length 0", block(1, {{1, ""}})},
      {"length 261", block(1, {{1, std::string(261, 'a')}})},
      {"length past the end", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"count cut", {2, 0}},
  };
  // Any read that applied changes would remove this chip, so its survival shows nothing was
  // applied.
  Chip(ADVMSG_CHIPIMAGELOAD, "2 full");
  for (const auto& d : damaged) {
    for (bool apply : {false, true}) {
      size_t pos = 0;
      // Both the checking read and the applying read fail and leave pos where it was.
      EXPECT_FALSE(out->ReadChipBlock(d.bytes, pos, apply)) << d.what;
      EXPECT_EQ(pos, 0u) << d.what;
    }
  }
  // A start past the end fails too.
  size_t beyond = good.size() + 1;
  EXPECT_FALSE(out->ReadChipBlock(good, beyond, true));
  ASSERT_NE(Child(2), nullptr);
  // Chip 2 is still the only chip.
  EXPECT_EQ(out->GetChildCount(), 1);
  // A record whose picture is gone is skipped; the next block stays in step.
  std::vector<uint8_t> two = block(2, {{1, ".\\ADV\\Picture.pak|Chip|gone.png"}, {4, path}});
  const size_t first = two.size();
  const std::vector<uint8_t> next = block(1, {{7, path}});
  two.insert(two.end(), next.begin(), next.end());
  size_t pos = 0;
  // A check-only read succeeds and stops at the end of the first block.
  ASSERT_TRUE(out->ReadChipBlock(two, pos, false));
  EXPECT_EQ(pos, first);
  pos = 0;
  // Applying replaces the chips in 0-9: chip 2 goes, record 1 is skipped and chip 4 is created.
  ASSERT_TRUE(out->ReadChipBlock(two, pos, true));
  EXPECT_EQ(pos, first);
  EXPECT_EQ(Child(1), nullptr);
  EXPECT_EQ(Child(2), nullptr);
  EXPECT_NE(Child(4), nullptr);
  // Reading on from pos applies the next block, which replaces chip 4 with chip 7.
  ASSERT_TRUE(out->ReadChipBlock(two, pos, true));
  EXPECT_EQ(pos, two.size());
  EXPECT_NE(Child(7), nullptr);
  EXPECT_EQ(Child(4), nullptr);
}

}  // namespace
}  // namespace velmora::test
