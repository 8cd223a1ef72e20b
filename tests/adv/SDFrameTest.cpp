// The SD frame and its fifteen animations over the test layout (row n at
// (SdRowX(n), SdRowY(n)), area (8, 8, 80 x 48)) on the manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "adv/AdvOutside3DLayer.h"
#include "adv/SDBase.h"
#include "adv/SDFrame.h"
#include "adv/StageTestSupport.h"
#include "base/AppContext.h"
#include "base/AppSystem.h"
#include "layer/LayerTestSupport.h"
#include "layer/SpriteLayer.h"
#include "scenario/AdvMessage.h"

namespace velmora::test {
namespace {

// "ＳＤアニメーションの命令に指定".
const std::string kUnknownAnimation =
    "\x82\x72\x82\x63\x83\x41\x83\x6a\x83\x81\x81\x5b\x83\x56\x83\x87\x83\x93\x82\xcc\x96\xbd\x97\xdf\x82\xc9\x8e"
    "\x77\x92\xe8";

// Tests of the SD frame and its fifteen named animations, run on a hidden stage with a manual
// clock. The fixture builds one Velmora_SDFrame under the scene root; tests start an animation by
// name, send action numbers to it as kMsgAction messages, tick time and then read the visibility,
// opacity, position, source rect or magnification of its sprites. Sprite, Shown and Pos look
// children up in whichever animation is current, so after each StartAnimation the same ids refer
// to the new animation's sprites. Base gives the resting place every sprite is expected to return
// to: its layout row position moved 6 pixels left and up.
class SDFrameTest : public StageTest {
 public:
  SDFrameTest() {
    stage_->SetVisible(false);
    frame = new Velmora_SDFrame(scene_->Root(), 60);
  }
  // The action number travels as the first message parameter; numbers an animation does not list
  // are ignored, as the last test checks.
  void Action(int number) { frame->SendMessage(Velmora_SDBase::kMsgAction, number, 0); }
  // Only the current animation is searched; Shown and Pos use the result directly, so they need an
  // id that belongs to it.
  CFrameLayer* Sprite(int id) { return frame->GetAnimation()->FindChild(id); }
  bool Shown(int id) { return Sprite(id)->IsVisible(); }
  LayerPoint Pos(int id) {
    LayerPoint at;
    Sprite(id)->GetPos(at);
    return at;
  }
  // Base(n) is (SdRowX(n) - 6, SdRowY(n) - 6), the same value the animation's own Base(n) must
  // return.
  static LayerPoint Base(int id) { return {SdRowX(id) - 6, SdRowY(id) - 6}; }

  Velmora_SDFrame* frame = nullptr;
};

// Names are matched without regard to case ("sd05", "Sd03"), and each start replaces the previous
// animation instead of adding to it.
TEST_F(SDFrameTest, StartsByNameWithSpritesAtTheirBasePositions) {
  const struct {
    const char* name;
    const char* className;
    int first, last;
  } cases[] = {{"sd05", "Velmora_SD05", 52, 55},
               {"SD01", "Velmora_SD01", 12, 22},
               {"Sd03", "Velmora_SD03", 34, 41},
               {"SD14", "Velmora_SD14", 105, 110}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(frame->StartAnimation(c.name));
    Velmora_SDBase* animation = frame->GetAnimation();
    EXPECT_STREQ(animation->GetName(), c.className);
    // Only this animation's sprites, every one 6 pixels left of and above
    // its layout place.
    ASSERT_EQ(animation->GetChildCount(), c.last - c.first + 1);
    for (int id = c.first; id <= c.last; ++id) {
      ASSERT_NE(Sprite(id), nullptr) << id;
      EXPECT_EQ(Pos(id), Base(id)) << id;
      EXPECT_EQ(animation->Base(id), Base(id)) << id;
    }
  }
  // The frame picture first, the animation over it in the area, clipped.
  ASSERT_EQ(frame->GetChildCount(), 2);
  EXPECT_EQ(frame->GetChildAt(0)->GetId(), Velmora_SDFrame::kIdFramePicture);
  EXPECT_EQ(frame->GetChildAt(1), frame->GetAnimation());
  LayerRect area;
  frame->GetAnimation()->GetRect(area);
  // The area (8, 8, 80 x 48) gives right 8 + 80 = 88 and bottom 8 + 48 = 56.
  EXPECT_EQ(area.left, 8);
  EXPECT_EQ(area.top, 8);
  EXPECT_EQ(area.right, 88);
  EXPECT_EQ(area.bottom, 56);
  EXPECT_TRUE(frame->GetAnimation()->GetFlags() & kLayerClip);
  EXPECT_TRUE(frame->GetAnimation()->IsVisible());
}

TEST_F(SDFrameTest, UnknownNameShowsOneBoxAndLeavesNoAnimation) {
  ScopedFakeHost fake;
  std::vector<std::string> boxes;
  // The modal body runs while the message box is open; it records the text of child 2 of box 997
  // and ends the loop so StartAnimation can return.
  fake.host.modalBody = [&](int) {
    CFrameLayer* box = scene_->Root()->FindChild(997);
    boxes.push_back(box && box->FindChild(2) ? box->FindChild(2)->GetName() : "?");
    fake.host.EndModalLoop();
  };
  // A valid animation is started first to show that a failed name also removes the running one.
  ASSERT_TRUE(frame->StartAnimation("SD02"));
  EXPECT_FALSE(frame->StartAnimation("SD15"));
  EXPECT_EQ(boxes, std::vector<std::string>{kUnknownAnimation});
  EXPECT_EQ(frame->GetAnimation(), nullptr);
  EXPECT_EQ(frame->FindChild(Velmora_SDFrame::kIdAnimation), nullptr);
  // With no animation, an action and a tick must pass without reaching any sprite.
  Action(0);  // reaches nothing
  Tick(100);
}

// An opacity of 0 on a visible sprite means it starts shown but fully transparent.
TEST_F(SDFrameTest, StartingStates) {
  // {name, child, visible, opacity} right after the start.
  const struct {
    const char* name;
    int id;
    bool visible;
    int opacity;
  } cases[] = {
      {"SD00", 8, true, 255},   {"SD00", 9, false, 255},   {"SD01", 14, false, 255},  {"SD01", 16, true, 255},
      {"SD02", 23, true, 255},  {"SD02", 33, false, 255},  {"SD03", 40, false, 255},  {"SD04", 44, true, 255},
      {"SD04", 45, false, 255}, {"SD05", 54, false, 255},  {"SD06", 56, true, 255},   {"SD06", 64, true, 0},
      {"SD07", 66, true, 0},    {"SD08", 70, true, 0},     {"SD09", 72, true, 0},     {"SD09", 74, false, 255},
      {"SD10", 79, false, 255}, {"SD10", 83, true, 0},     {"SD11", 93, true, 0},     {"SD12", 99, false, 255},
      {"SD13", 102, true, 0},   {"SD13", 103, false, 255}, {"SD14", 109, false, 255}, {"SD14", 110, true, 0},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(frame->StartAnimation(c.name));
    EXPECT_EQ(Shown(c.id), c.visible) << c.name << " " << c.id;
    EXPECT_EQ(Sprite(c.id)->GetOpacity(), c.opacity) << c.name << " " << c.id;
  }
}

TEST_F(SDFrameTest, Sd00TogglesTenAndElevenEveryHalfSecond) {
  frame->StartAnimation("SD00");
  Action(2);
  const struct {
    uint32_t step;
    bool ten;
  } steps[] = {{0, true}, {499, true}, {1, true}, {499, true}, {1, false}, {500, true}, {500, false}};
  for (const auto& s : steps) {
    Tick(s.step);
    EXPECT_EQ(Shown(10), s.ten);
    EXPECT_EQ(Shown(11), !s.ten);
  }
}

TEST_F(SDFrameTest, Sd04ActionOneAgainHidesFortySevenForHalfASecond) {
  frame->StartAnimation("SD04");
  // The 1000 ms tick lets the phase end, so the second Action(1) restarts it and hides 47 again
  // for exactly 500 ms.
  for (int run = 0; run < 2; ++run) {
    Action(1);
    Tick(500);
    EXPECT_TRUE(Shown(46));
    EXPECT_FALSE(Shown(47)) << run;
    Tick(1);
    EXPECT_TRUE(Shown(47)) << run;
    Tick(1000);  // the phase has ended
  }
  // Action 4 shakes 43 and 45 by one pair of offsets, then puts them back.
  Action(4);
  // Five ticks of 90 ms reach 450 ms with both sprites sharing each offset; the 60 ms tick reaches
  // 510 ms, after which both are back at base.
  for (int i = 0; i < 5; ++i) {
    Tick(90);
    EXPECT_EQ(Pos(43).x - Base(43).x, Pos(45).x - Base(45).x);
    EXPECT_EQ(Pos(43).y - Base(43).y, Pos(45).y - Base(45).y);
  }
  Tick(60);
  EXPECT_EQ(Pos(43), Base(43));
  EXPECT_EQ(Pos(45), Base(45));
  EXPECT_FALSE(Shown(44));
  EXPECT_TRUE(Shown(45));
}

TEST_F(SDFrameTest, Sd01PulsesWithPeriodsDrawnAnew) {
  // The system and the reference twister share seed 777, so the reference reproduces the frame's
  // draws in the same order: four periods at the start, then one more at the first restart.
  CAppSystem system({}, 777);
  struct Scope {
    explicit Scope(CAppSystem* s) { AppContext().system = s; }
    // The scope puts the global pointer back to null before the local system is destroyed.
    ~Scope() { AppContext().system = nullptr; }
  } scope(&system);
  CMersenneTwister reference(777);
  frame->StartAnimation("SD01");
  Action(3);
  int periods[4];
  // Next() % 1000 + 1000 keeps each period in 1000..1999 ms.
  for (int& period : periods) period = static_cast<int>(reference.Next() % 1000) + 1000;
  const int first = *std::min_element(periods, periods + 4);
  const int next = static_cast<int>(reference.Next() % 1000) + 1000;  // drawn at the first restart
  const int k0 = static_cast<int>(std::min_element(periods, periods + 4) - periods);
  for (int t = 1; t <= first + next; ++t) {
    Tick(1);
    for (int k = 0; k < 4; ++k) {
      // After its own period a sprite is skipped, since only k0's next period is predicted.
      if (t > periods[k]) continue;
      // Opacity is 255 * sin(pi * t / period), truncated; for a 1000 ms period it is 255 at t =
      // 500, and it is exactly 0 when t equals the period.
      const int expected = t == periods[k] ? 0 : static_cast<int>(255 * std::sin(std::numbers::pi * t / periods[k]));
      ASSERT_EQ(Sprite(19 + k)->GetOpacity(), expected) << k << " at " << t;
    }
    if (t == first + next / 2) {
      // Halfway through the redrawn period, where the sine peaks, integer halving of an odd period
      // can leave the value just below 255, so 254 is accepted.
      EXPECT_GE(Sprite(19 + k0)->GetOpacity(), 254);
    }
  }
  EXPECT_EQ(Sprite(19 + k0)->GetOpacity(), 0);
  for (int period : periods) {
    EXPECT_GE(period, 1000);
    EXPECT_LE(period, 1999);
  }
}

TEST_F(SDFrameTest, JitterStaysWithinMinusFiveToFour) {
  bool low = false, high = false;
  // 2000 draws must reach both ends of the range, not only stay inside it.
  for (int i = 0; i < 2000; ++i) {
    const int d = Velmora_SDBase::JitterOffset();
    ASSERT_GE(d, -5);
    ASSERT_LE(d, 4);
    low |= d == -5;
    high |= d == 4;
  }
  EXPECT_TRUE(low && high);
  // SD05: 52 and 54 shake for 500 ms, then 55 blinks every 500 ms.
  frame->StartAnimation("SD05");
  Action(1);
  EXPECT_FALSE(Shown(53));
  EXPECT_TRUE(Shown(54));
  // Ten 50 ms ticks cover the 500 ms shake of 52 and 54; 55 appears only after another 500 ms.
  for (int i = 0; i < 10; ++i) {
    Tick(50);
    for (int id : {52, 54}) {
      EXPECT_GE(Pos(id).x - Base(id).x, -5);
      EXPECT_LE(Pos(id).x - Base(id).x, 4);
    }
  }
  EXPECT_FALSE(Shown(55));
  Tick(500);
  EXPECT_TRUE(Shown(55));
}

TEST_F(SDFrameTest, TimedEffectsEndOnTheirFinalValuesWhileHidden) {
  // Phases keep ticking while the frame is hidden.
  frame->SetVisible(false);  // phases tick all the same
  const struct {
    const char* name;
    int action;
    uint32_t middle, rest;
    int id;
    int midOpacity;
    LayerPoint midOffset;
  } cases[] = {
      {"SD07", 1, 500, 500, 66, 127, {0, -14}},
      {"SD02", 3, 250, 250, 29, 127, {0, -29}},
      {"SD09", 0, 250, 250, 75, 127, {-29, 0}},
      {"SD13", 0, 250, 250, 101, 127, {-20, 11}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    frame->StartAnimation(c.name);
    Action(c.action);
    Tick(c.middle);
    EXPECT_EQ(Sprite(c.id)->GetOpacity(), c.midOpacity);
    EXPECT_EQ(Pos(c.id), (LayerPoint{Base(c.id).x + c.midOffset.x, Base(c.id).y + c.midOffset.y}));
    // Overshooting the end by 7 ms must still leave the final values exactly.
    Tick(c.rest + 7);  // a late tick still lands on the final values
    EXPECT_EQ(Sprite(c.id)->GetOpacity(), 255);
    EXPECT_EQ(Pos(c.id), Base(c.id));
  }
}

TEST_F(SDFrameTest, Sd03RevealsFromTheLeftThenPulses) {
  frame->StartAnimation("SD03");
  Action(1);
  auto* forty = dynamic_cast<CSpriteLayer*>(Sprite(40));
  // The visible width of 40 grows linearly from 0 to 6 at 250 ms and to 12 at 500 ms.
  EXPECT_EQ(forty->GetSourceRect().right, 0);
  Tick(250);
  EXPECT_EQ(forty->GetSourceRect().right, 6);
  Tick(250);
  EXPECT_EQ(forty->GetSourceRect().right, 12);
  // After the reveal, 39 is at 255 at 1000 ms and back to 0 at 1500 ms.
  Tick(500);
  EXPECT_EQ(Sprite(39)->GetOpacity(), 255);
  Tick(500);
  EXPECT_EQ(Sprite(39)->GetOpacity(), 0);
}

TEST_F(SDFrameTest, Sd10BlinksAtEachRestartAndSd14Flickers) {
  frame->StartAnimation("SD10");
  Action(1);
  EXPECT_TRUE(Shown(81));
  EXPECT_FALSE(Shown(82));
  Tick(500);
  EXPECT_FALSE(Shown(81));
  EXPECT_TRUE(Shown(82));
  EXPECT_EQ(Sprite(81)->GetOpacity(), 255);
  Tick(250);
  EXPECT_EQ(Sprite(82)->GetOpacity(), 127);
  frame->StartAnimation("SD14");
  Action(0);
  auto* flicker = dynamic_cast<CSpriteLayer*>(Sprite(109));
  const struct {
    uint32_t step;
    bool shown;
  } steps[] = {{50, false}, {100, true}, {100, false}, {749, true}};
  for (const auto& s : steps) {
    Tick(s.step);
    EXPECT_EQ(Shown(109), s.shown);
    EXPECT_FLOAT_EQ(flicker->GetMagnificationX(), 1.5f);
  }
  Tick(1);
  EXPECT_TRUE(Shown(109));
  EXPECT_FLOAT_EQ(flicker->GetMagnificationX(), 1.0f);
  // Phase 1 still exists after the flicker ends.
  EXPECT_NE(frame->GetAnimation()->FindPhase(1), nullptr);
}

TEST_F(SDFrameTest, EveryActionRunsAndTimedOnesSettle) {
  const struct {
    const char* name;
    std::vector<int> actions;
    // Checked after 3 s: child, at its base, opacity, visible.
    std::vector<std::tuple<int, bool, int, bool>> settled;
  } cases[] = {
      {"SD00", {1, 2, 3}, {{9, false, 255, true}}},
      {"SD01", {1, 2, 3}, {{15, true, 0, true}, {16, true, 0, true}, {14, true, 255, true}, {18, true, 255, true}}},
      {"SD02",
       {0, 1, 2, 3, 4},
       {{24, true, 255, true}, {27, true, 255, true}, {29, true, 255, true}, {32, true, 255, true}}},
      {"SD03", {1, 2}, {{41, true, 255, true}, {40, true, 255, true}}},
      {"SD04", {1, 2, 3, 4}, {{43, true, 255, true}, {45, true, 255, true}, {44, true, 255, false}}},
      {"SD05", {1}, {{53, true, 255, false}}},
      {"SD06", {0}, {{57, true, 255, true}, {58, true, 255, true}, {59, true, 255, true}, {60, true, 255, true}}},
      {"SD07", {1}, {{66, true, 255, true}}},
      {"SD08", {0, 1}, {{68, true, 255, true}, {69, true, 255, true}, {70, true, 0, true}}},
      {"SD09", {0, 1, 2, 3}, {{75, true, 255, true}, {72, true, 255, false}, {73, false, 255, true}}},
      {"SD10", {0, 1, 2}, {{77, true, 255, true}, {80, true, 255, true}, {83, true, 255, true}}},
      {"SD11", {0, 1, 2, 3}, {{85, true, 255, true}, {91, true, 255, true}, {87, true, 255, true}}},
      {"SD12", {1, 2}, {{99, false, 255, true}}},
      {"SD13", {0, 1}, {{101, true, 255, true}, {102, true, 255, true}}},
      {"SD14",
       {0, 1},
       {{109, true, 255, true}, {110, true, 255, true}, {106, true, 255, true}, {108, true, 255, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    frame->StartAnimation(c.name);
    // Numbers an animation does not list change nothing.
    auto snapshot = [&] {
      std::vector<std::tuple<int, int, int, bool>> state;
      Velmora_SDBase* animation = frame->GetAnimation();
      for (int i = 0; i < animation->GetChildCount(); ++i) {
        CFrameLayer* child = animation->GetChildAt(i);
        LayerPoint at;
        child->GetPos(at);
        state.emplace_back(at.x, at.y, child->GetOpacity(), child->IsVisible());
      }
      return state;
    };
    const auto before = snapshot();
    for (int unknown : {-1, 7, 99}) Action(unknown);
    Tick(1000);
    EXPECT_EQ(snapshot(), before);
    for (int action : c.actions) Action(action);
    // 190 ticks of 16 ms give 3040 ms, past the 3 s settle point.
    for (int i = 0; i < 190; ++i) Tick(16);
    for (const auto& [id, atBase, opacity, visible] : c.settled) {
      // A false flag skips the position check, as for 73 in SD09, which does not return to base.
      if (atBase) {
        EXPECT_EQ(Pos(id), Base(id)) << id;
      }
      EXPECT_EQ(Sprite(id)->GetOpacity(), opacity) << id;
      EXPECT_EQ(Shown(id), visible) << id;
    }
  }
  // SD14's 109 ends its flicker at full size.
  EXPECT_FLOAT_EQ(dynamic_cast<CSpriteLayer*>(Sprite(109))->GetMagnificationX(), 1.0f);
}

TEST_F(SDFrameTest, AnimationChipThroughTheOutsideLayer) {
  stage_->SetVisible(true);
  CFrameLayer* out = stage_->GetOutsideLayer();
  auto send = [&](int code, const char* text) { return out->SendMessage(code, 0, reinterpret_cast<LayerParam>(text)); };
  // The text "2 SD07" loads SD07 into chip 2; the later messages show that chip and send it action
  // 1 through the same outside layer.
  ASSERT_EQ(send(ADVMSG_CHIPIMAGEANIMATIONLOAD, "2 SD07"), 1);
  ASSERT_EQ(send(ADVMSG_CHIPIMAGESHOW, "2 x 0 0"), 1);
  Tick(1);
  ASSERT_EQ(send(ADVMSG_CHIPIMAGEANIMATIONSET, "2 1"), 1);
  Tick(500);
  // The crop at (176, 16, 96 x 64) is compared with stored images halfway through and at the end
  // of the 1000 ms effect.
  EXPECT_TRUE(GoldenCrop("sd07_in_frame_half", 176, 16, 96, 64));
  Tick(500);
  EXPECT_TRUE(GoldenCrop("sd07_in_frame_done", 176, 16, 96, 64));
}

}  // namespace
}  // namespace velmora::test
