// A stage driven by messages on the reference device: transitions at half
// time, fills, camera moves, mask scaling, the end conditions, saved blocks
// and the failures that leave the picture as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adv/AdvStageLayer.h"
#include "adv/BackGroundManager.h"
#include "adv/BackGroundSprite.h"
#include "adv/InfoLayer.h"
#include "adv/StageTestSupport.h"
#include "base/AppContext.h"
#include "gfx/TextureCache.h"
#include "layer/SpriteLayer.h"
#include "platform/HeadlessWindow.h"
#include "platform/KeyCodes.h"
#include "scenario/AdvMessage.h"
#include "support/Golden.h"

namespace velmora::test {
namespace {

// Shorthand for the stage's background manager, which holds the slots, the transition and the
// picture state these tests read.
CBackGroundManager* Bg(CAdvStageLayer* stage) { return stage->GetBackGround(); }

// "背景のロードに失敗" and "スケール用マスクイメージのロードに失敗しました。".
const std::string kPictureFailed = "\x94\x77\x8c\x69\x82\xcc\x83\x8d\x81\x5b\x83\x68\x82\xc9\x8e\xb8\x94\x73";
// Both texts are compared with the name of child 2 of layer 997, which the fake host's modal loop
// records when a load fails.
const std::string kScaleMaskFailed =
    "\x83\x58\x83\x50\x81\x5b\x83\x8b\x97\x70\x83\x7d\x83\x58\x83\x4e\x83\x43\x83\x81\x81\x5b\x83\x57\x82\xcc\x83"
    "\x8d\x81\x5b\x83\x68\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42";

using StageLayerTest = StageTest;

// Shows a picture at once (a cut ends on the first tick).
void ShowNow(StageTest& t, CAdvStageLayer* stage, int code, const char* name) {
  // Appending " cut" picks the cut transition, so a single Tick(1) ends the change, as the cut
  // test checks.
  const std::string text = std::string(name) + " cut";
  t.Send(stage, code, 1, text.c_str());
}

// A transition lasts 250 ms by default, so after Tick(125) the frame is compared at its midpoint
// and the second Tick(125) must end it.
TEST_F(StageLayerTest, EachTransitionAtHalfTime) {
  const struct {
    const char* golden;
    int from;
    const char* fromName;
    int code;
    const char* text;
  } cases[] = {
      {"stage_kind0_fade_half", ADVMSG_CG_BG, "bg_a", ADVMSG_CG_BG, "bg_b"},
      {"stage_kind2_mf_half", ADVMSG_CG_BG, "bg_a", ADVMSG_CG_BG, "bg_b mf grad"},
      {"stage_kind3_scroll_td_half", ADVMSG_CG_BG, "bg_a", ADVMSG_CG, "ev_tall scroll_td"},
      {"stage_kind4_scroll_dt_half", ADVMSG_CG_BG, "bg_a", ADVMSG_CG, "ev_tall scroll_dt"},
      {"stage_kind5_td_half", ADVMSG_CG_BG, "bg_a", ADVMSG_CG_BG, "bg_b td"},
      {"stage_kind6_dt_half", ADVMSG_CG_BG, "bg_a", ADVMSG_CG_BG, "bg_b dt"},
      {"stage_kind7_lr_half", ADVMSG_CG_BG, "bg_a", ADVMSG_CG_BG, "bg_b lr"},
      {"stage_kind8_rl_half", ADVMSG_CG_BG, "bg_a", ADVMSG_CG_BG, "bg_b rl"},
      {"stage_kind9_scaledown_half", ADVMSG_CG_BG, "bg_a", ADVMSG_CG_BG, "bg_b scaledown"},
      {"stage_kind10_updownscaledown_half", ADVMSG_CG_BG, "bg_a", ADVMSG_CG_BG, "bg_b updownscaledown"},
      {"stage_fill_white_half", ADVMSG_CG, "ev_a", ADVMSG_CG, "white"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Sent at the start of every case so that each round starts from the same stage; the routing
    // test shows slot 2 current again after this message.
    Send(0x100, 0, nullptr);
    Send(c.from, 1, c.fromName);  // a cross-fade: the fill keeps that kind
    // The first picture is itself a 250 ms cross-fade, and waiting it out makes the next command a
    // new transition rather than a replacement of the incoming picture.
    Tick(250);
    ASSERT_FALSE(stage_->IsBusy());
    Send(c.code, 1, c.text);
    ASSERT_TRUE(stage_->IsBusy());
    Tick(125);
    ASSERT_TRUE(stage_->IsBusy());
    EXPECT_TRUE(Golden(c.golden));
    Tick(125);
    EXPECT_FALSE(stage_->IsBusy());
  }
}

TEST_F(StageLayerTest, CutSwitchesOnTheFirstTickAndSlotsAlternate) {
  CBackGroundManager* bg = Bg(stage_);
  // A new stage starts with slot 2 current, one of the two fill slots.
  EXPECT_EQ(bg->GetCurrent(), 2);
  const struct {
    int code;
    const char* text;
    int current;
    int children;
  } steps[] = {{ADVMSG_CG_BG, "bg_a cut", 0, 1}, {ADVMSG_CG, "ev_a cut", 1, 1}, {ADVMSG_CG_BG, "bg_b cut", 0, 1},
               {ADVMSG_CG, "red", 2, 1},         {ADVMSG_CG, "Blue", 3, 1},     {ADVMSG_CG, "black", 2, 1}};
  // Pictures alternate between slots 0 and 1 and fills between slots 2 and 3, so "bg_a", "ev_a",
  // "bg_b" land on 0, 1, 0 and "red", "Blue", "black" on 2, 3, 2. The outgoing slot is dropped
  // each time, which leaves one child.
  for (const auto& s : steps) {
    Send(s.code, 1, s.text);
    EXPECT_TRUE(stage_->IsBusy()) << s.text;
    Tick(1);
    EXPECT_FALSE(stage_->IsBusy()) << s.text;
    EXPECT_EQ(bg->GetCurrent(), s.current) << s.text;
    EXPECT_EQ(bg->GetChildCount(), s.children) << s.text;
  }
  // The fills kept the last kind: a cut.
  EXPECT_EQ(bg->GetTransition(), CBackGroundManager::kCut);
  // "black" is fill colour 0, and a fill clears the picture path.
  EXPECT_EQ(bg->GetFillColour(), 0);
  EXPECT_TRUE(bg->GetPicturePath().empty());
}

TEST_F(StageLayerTest, ACommandDuringATransitionReplacesTheIncomingPicture) {
  CBackGroundManager* bg = Bg(stage_);
  ShowNow(*this, stage_, ADVMSG_CG_BG, "bg_a");
  Tick(1);
  Send(ADVMSG_CG_BG, 1, "bg_b");
  Tick(100);
  // This arrives 100 ms into the 250 ms fade. The incoming slot stays 1 and there are still two
  // children, but the slot now holds "ev_a" from the event folder.
  Send(ADVMSG_CG, 1, "ev_a");
  EXPECT_EQ(bg->GetIncoming(), 1);
  EXPECT_EQ(bg->GetChildCount(), 2);
  EXPECT_EQ(bg->GetPicturePath(), ".\\ADV\\Picture.pak|event|ev_a.png");
  // The timer restarts with the new command, so 249 ms later (349 ms after "bg_b") it is still
  // running and the 250th tick ends it.
  Tick(249);
  EXPECT_TRUE(stage_->IsBusy()) << "the phase started again";
  Tick(1);
  EXPECT_FALSE(stage_->IsBusy());
  EXPECT_EQ(bg->GetCurrent(), 1);
  EXPECT_EQ(bg->GetChildCount(), 1);
  // The event picture is shown at its own width of 1024 with magnification 1.
  EXPECT_EQ(bg->GetSlot(1)->GetPicture()->GetWidth(), 1024);
  EXPECT_FLOAT_EQ(bg->GetSlot(1)->GetPicture()->GetMagnificationX(), 1.0f);
}

TEST_F(StageLayerTest, TransitionTimeOfCgEtLastsForOneTransition) {
  // The time of 1000 applies only to the next transition; "bg_b" after it falls back to 250 ms.
  Send(ADVMSG_CG_ET, 1000, nullptr);
  Send(ADVMSG_CG_BG, 1, "bg_a");
  Tick(999);
  EXPECT_TRUE(stage_->IsBusy());
  Tick(1);
  EXPECT_FALSE(stage_->IsBusy());
  Send(ADVMSG_CG_BG, 1, "bg_b");
  Tick(249);
  EXPECT_TRUE(stage_->IsBusy());
  Tick(1);
  EXPECT_FALSE(stage_->IsBusy());
  // A time of 0 ends at once, before any tick.
  Send(ADVMSG_CG_ET, 0, nullptr);
  // With a time of 0 even a scroll finishes inside Send: there is one child and the current slot
  // is fully opaque without any tick.
  Send(ADVMSG_CG_BG, 1, "bg_a scroll_td");
  EXPECT_FALSE(stage_->IsBusy());
  EXPECT_EQ(Bg(stage_)->GetChildCount(), 1);
  EXPECT_EQ(Bg(stage_)->GetSlot(Bg(stage_)->GetCurrent())->GetOpacity(), 255);
}

TEST_F(StageLayerTest, TransitionEndsWithTheCameraScaleNotOne) {
  ShowNow(*this, stage_, ADVMSG_CG_BG, "bg_a");
  Tick(1);
  // Tick(300) outlasts the 250 ms transition, and the picture stays at half size and unrotated
  // afterwards.
  Send(ADVMSG_CG_BG, 1, "bg_b scaledown");
  Tick(300);
  CBackGroundSprite* slot = Bg(stage_)->GetSlot(Bg(stage_)->GetCurrent());
  ASSERT_NE(slot, nullptr);
  EXPECT_FLOAT_EQ(slot->GetPicture()->GetMagnificationX(), 0.5f);
  EXPECT_FLOAT_EQ(slot->GetPicture()->GetRotation(), 0.0f);
  EXPECT_TRUE(Golden("stage_bg_b_at_rest"));
}

TEST_F(StageLayerTest, ScrollsEndWithThePictureOnScreen) {
  const struct {
    const char* text;
    int startY;
    int endY;
  } cases[] = {{"ev_a scroll_td", 0, 0}, {"ev_tall scroll_td", 288, -288}, {"ev_tall scroll_dt", -288, 288}};
  // "ev_a" fits the screen, so its scroll starts and ends at 0. "ev_tall" moves its top by 576
  // pixels, from 288 to -288 top-down and the reverse bottom-up.
  for (const auto& c : cases) {
    Send(ADVMSG_CG, 1, c.text);
    // This is read straight after Send, before any tick, to get the start position from the
    // incoming slot; after 250 ms the same picture is the current one.
    CFrameLayer* in = Bg(stage_)->FindChild(Bg(stage_)->GetIncoming());
    ASSERT_NE(in, nullptr) << c.text;
    LayerRect r;
    in->GetRect(r);
    EXPECT_EQ(r.top, c.startY) << c.text;
    Tick(250);
    in = Bg(stage_)->FindChild(Bg(stage_)->GetCurrent());
    in->GetRect(r);
    EXPECT_EQ(r.top, c.endY) << c.text;
  }
  // The tall picture's top rows at the top of the screen.
  EXPECT_TRUE(Golden("stage_scroll_dt_end"));
}

TEST_F(StageLayerTest, CameraMidMoveAndAfter) {
  ShowNow(*this, stage_, ADVMSG_CG_BG, "bg_a");
  Tick(1);
  // Asks for x 900, y 100 and zoom 400 over 1000 ms with move type 0.
  Send(ADVMSG_CAMERA, 1, "900 100 400 1000 0");
  EXPECT_EQ(stage_->GetMoveTime(), 1000);
  EXPECT_EQ(stage_->GetMoveType(), 0);
  // At the halfway point each value lies midway between the start (512, 288, 800) and the end
  // (768, 144, 400): (512+768)/2 = 640 and (800+400)/2 = 600. The end x and y are 768 and 144, not
  // the requested 900 and 100.
  Tick(500);
  EXPECT_TRUE(stage_->IsBusy());
  EXPECT_FLOAT_EQ(stage_->GetCameraX(), 640.0f);
  EXPECT_FLOAT_EQ(stage_->GetCameraY(), 216.0f);
  EXPECT_FLOAT_EQ(stage_->GetCameraZoom(), 600.0f);
  EXPECT_TRUE(Golden("stage_camera_mid"));
  Tick(500);
  EXPECT_FALSE(stage_->IsBusy());
  EXPECT_FLOAT_EQ(stage_->GetCameraX(), 768.0f);
  EXPECT_FLOAT_EQ(stage_->GetCameraY(), 144.0f);
  EXPECT_FLOAT_EQ(stage_->GetCameraZoom(), 400.0f);
  // Once the move ends, time and type read 500 and 2, the same values the stage reset test
  // expects.
  EXPECT_EQ(stage_->GetMoveTime(), 500);
  EXPECT_EQ(stage_->GetMoveType(), 2);
  EXPECT_TRUE(Golden("stage_camera_after"));
  // A background shown now follows the camera at once.
  Send(ADVMSG_CG_BG, 1, "bg_b cut");
  Tick(1);
  CSpriteLayer* picture = Bg(stage_)->GetSlot(Bg(stage_)->GetCurrent())->GetPicture();
  LayerRect r;
  picture->GetRect(r);
  // At zoom 400 the new picture takes the camera at once: magnification 0.75 and the rect {-768,
  // -144, 1280, 1008}.
  EXPECT_EQ(r, (LayerRect{-768, -144, 1280, 1008}));
  EXPECT_FLOAT_EQ(picture->GetMagnificationX(), 0.75f);
  // A zoom of 800 ignores x and y; a time of 0 ends at once.
  Send(ADVMSG_CAMERA, 1, "100 100 800 0");
  EXPECT_FALSE(stage_->IsBusy());
  EXPECT_FLOAT_EQ(stage_->GetCameraX(), 512.0f);
  EXPECT_FLOAT_EQ(stage_->GetCameraY(), 288.0f);
}

TEST_F(StageLayerTest, UnknownMoveTypeJumpsAtTheEnd) {
  // With move type 7 the zoom is still 800 at 150 of 200 ms and jumps to 400 at the end; here x
  // reaches the requested 600.
  Send(ADVMSG_CAMERA, 1, "600 300 400 200 7");
  Tick(150);
  EXPECT_FLOAT_EQ(stage_->GetCameraZoom(), 800.0f);
  Tick(50);
  EXPECT_FLOAT_EQ(stage_->GetCameraZoom(), 400.0f);
  EXPECT_FLOAT_EQ(stage_->GetCameraX(), 600.0f);
}

TEST_F(StageLayerTest, MaskScaleOutAt1000MsAndAtItsEnd) {
  ShowNow(*this, stage_, ADVMSG_CG_BG, "bg_a");
  Tick(1);
  // The scale runs for 2000 ms, checked at Tick(1000) and again after a second Tick(1000).
  Send(ADVMSG_MASKSCALEOUT, 1, "shape");
  EXPECT_TRUE(stage_->HasMask());
  EXPECT_TRUE(stage_->IsBusy());
  Tick(1000);
  float r[4];
  stage_->GetMaskRect(r);
  // At the halfway point k = 50 − 50 × 0.70710678 ≈ 14.645. The horizontal edges sit k either side
  // of 0.5 and the vertical edges k × 128/72 either side; 128/72 equals 1024/576.
  const float k = 50.0f - 50.0f * 0.70710678f;
  EXPECT_NEAR(r[0], 0.5f - k, 1e-3);
  EXPECT_NEAR(r[1], 0.5f - k * 128.0f / 72.0f, 1e-3);
  EXPECT_NEAR(r[2], k + 0.5f, 1e-3);
  EXPECT_NEAR(r[3], k * 128.0f / 72.0f + 0.5f, 1e-3);
  // By now the shape is a small rectangle around the centre.
  EXPECT_TRUE(GoldenCrop("stage_maskscaleout_1000ms", 480, 272, 64, 32));
  Tick(1000);
  EXPECT_FALSE(stage_->IsBusy());
  // Scaling out ends with the stage hidden, its opacity at 0 and the mask dropped.
  EXPECT_FALSE(stage_->IsVisible());
  EXPECT_EQ(stage_->GetOpacity(), 0);
  EXPECT_FALSE(stage_->HasMask());
  // Scaling in shows the stage again at the end.
  Send(ADVMSG_MASKSCALEIN, 1, "shape");
  // Scaling in makes the stage visible at once, before any tick.
  EXPECT_TRUE(stage_->IsVisible());
  Tick(2000);
  EXPECT_TRUE(stage_->IsVisible());
  EXPECT_EQ(stage_->GetOpacity(), 255);
  EXPECT_FALSE(stage_->HasMask());
}

// One way to end an animation early, applied before the next tick.
struct Ender {
  const char* name;
  // Receives the fixture, the window that key events are applied to, and a slot in which an ender
  // may create an info layer that the caller deletes.
  std::function<void(StageTest&, platform::HeadlessWindow&, CInfoLayer*&)> apply;
};

// The main window and the save root for a scope.
struct ScopedWindow {
  ScopedWindow() {
    // The effect-skip ender creates an info layer whose settings are kept under the save root, and
    // the main window is set for as long as the scope lasts.
    SetSaveRoot(saveRoot.path());
    AppContext().window = &window;
  }
  ~ScopedWindow() {
    // The pointer is cleared in the body, before any member is destroyed. The window, declared
    // last, is destroyed before the temporary directory.
    AppContext().window = nullptr;
    SetSaveRoot("");
  }
  TempDir saveRoot;
  platform::HeadlessWindow window;
};

TEST_F(StageLayerTest, AnimationsEndOnTheNextTick) {
  ScopedWindow scoped;
  platform::HeadlessWindow& window = scoped.window;
  const Ender enders[] = {
      {"fast-forward",
       [](StageTest&, platform::HeadlessWindow& w, CInfoLayer*&) {
         // Ctrl is held down here and released only after the check below.
         w.Apply({0, platform::HeadlessInputEvent::Kind::KeyDown, platform::VK_CONTROL, 0});
       }},
      {"hurry", [](StageTest& t, platform::HeadlessWindow&, CInfoLayer*&) { t.Send(ADVMSG_HURRY, 1, nullptr); }},
      {"effect skip",
       [](StageTest& t, platform::HeadlessWindow&, CInfoLayer*& info) {
         info = new CInfoLayer(t.scene_->Root());
         info->Settings().effectSkip = 1;
       }},
  };
  const struct {
    const char* what;
    int code;
    const char* text;
    // Only the transition ends under effect skip; the camera move and the mask scale keep running.
    bool endsWithEffectSkip;
  } animations[] = {{"transition", ADVMSG_CG_BG, "bg_b lr", true},
                    {"camera move", ADVMSG_CAMERA, "600 300 400 1000", false},
                    {"mask scale", ADVMSG_MASKSCALEIN, "shape", false}};
  for (const Ender& ender : enders) {
    for (const auto& a : animations) {
      SCOPED_TRACE(std::string(ender.name) + " / " + a.what);
      // Sent at the start of each of the nine rounds so a mask or camera move left by the previous
      // round does not carry over. The reset test shows 0x100000 drops the mask and restores the
      // camera.
      Send(0x100000, 0, nullptr);
      Send(0x100, 0, nullptr);
      Tick(1);
      Send(a.code, 1, a.text);
      // Ten milliseconds in, every animation is still running, so any end comes from the ender.
      Tick(10);
      ASSERT_TRUE(stage_->IsBusy());
      CInfoLayer* info = nullptr;
      ender.apply(*this, window, info);
      Tick(1);
      // Fast-forward and hurry end all three animations; effect skip ends only the transition.
      const bool ends = std::string(ender.name) != "effect skip" || a.endsWithEffectSkip;
      EXPECT_EQ(stage_->IsBusy(), !ends);
      // Ctrl is released in every round, whichever ender ran, so fast-forward does not leak into
      // the next round.
      window.Apply({0, platform::HeadlessInputEvent::Kind::KeyUp, platform::VK_CONTROL, 0});
      if (info) {
        delete info;
      }
      // The story screen clears the hurry when the interpreter runs again.
      Send(ADVMSG_HURRY, 0, nullptr);
      // 2000 ms outlasts the longest of the three animations, so the next round starts idle.
      Tick(2000);
      ASSERT_FALSE(stage_->IsBusy());
    }
  }
}

TEST_F(StageLayerTest, MissingBackgroundShowsOneBoxAndKeepsThePicture) {
  ScopedFakeHost fake;
  std::vector<std::string> boxes;
  // Stands in for the message box: records the name of child 2 of layer 997, or "?" if there is
  // none, and ends the modal loop so that Send returns.
  fake.host.modalBody = [&](int) {
    CFrameLayer* box = scene_->Root()->FindChild(997);
    boxes.push_back(box && box->FindChild(2) ? box->FindChild(2)->GetName() : "?");
    fake.host.EndModalLoop();
  };
  ShowNow(*this, stage_, ADVMSG_CG_BG, "bg_a");
  Tick(1);
  const std::vector<uint32_t> before = Shot();
  Send(ADVMSG_CG_BG, 1, "missing");
  // Exactly one box, raised inside Send.
  EXPECT_EQ(boxes, (std::vector<std::string>{kPictureFailed}));
  EXPECT_FALSE(stage_->IsBusy());
  // The failed load keeps the old path and its single child, and 300 ms later the screen is the
  // same pixel for pixel.
  EXPECT_EQ(Bg(stage_)->GetPicturePath(), ".\\ADV\\Picture.pak|BG|bg_a.png");
  EXPECT_EQ(Bg(stage_)->GetChildCount(), 1);
  Tick(300);
  EXPECT_EQ(Shot(), before);
  // A missing scale mask: one box and the stage as it was.
  boxes.clear();
  Send(ADVMSG_MASKSCALEOUT, 1, "nomask");
  EXPECT_EQ(boxes, (std::vector<std::string>{kScaleMaskFailed}));
  EXPECT_FALSE(stage_->IsBusy());
  EXPECT_TRUE(stage_->IsVisible());
  EXPECT_FALSE(stage_->HasMask());
}

TEST_F(StageLayerTest, MissingFadeMaskGivesAPlainCrossFade) {
  ShowNow(*this, stage_, ADVMSG_CG_BG, "bg_a");
  Tick(1);
  Send(ADVMSG_CG_BG, 1, "bg_b mf nomask");
  // The kind stays mask fade, but with no mask the halfway frame equals the plain cross-fade
  // golden.
  EXPECT_EQ(Bg(stage_)->GetTransition(), CBackGroundManager::kMaskFade);
  Tick(125);
  EXPECT_TRUE(Golden("stage_kind0_fade_half"));
}

TEST_F(StageLayerTest, RoutingOfStageMessages) {
  std::vector<std::string> log;
  auto* parent = new RecordingLayer(scene_->Root(), 50, &log, "P");
  // Placed under a recording parent, so the log shows which messages the stage passes up.
  auto* stage = new CAdvStageLayer(parent, 1, "AdvStageLayer2");
  EXPECT_EQ(Send(stage, ADVMSG_FACE, 1, "x"), 1);
  Send(stage, ADVMSG_TEXT, 1, "text");
  Send(stage, ADVMSG_FILTER, 1, "sepia");
  EXPECT_EQ(Bg(stage)->GetFilter(), "sepia");
  // A value of 0 leaves the background filter unchanged.
  Send(stage, ADVMSG_FILTER, 0, "mono");
  EXPECT_EQ(Bg(stage)->GetFilter(), "sepia") << "CHARFILTER goes to the characters";
  Send(stage, ADVMSG_CG_BG, 1, "bg_a cut");
  // No tick has run, so the cut to "bg_a" is never shown: after this message the filter is empty
  // and slot 2 is current again.
  stage->SendMessage(0x100, 0, 0);
  EXPECT_TRUE(Bg(stage)->GetFilter().empty());
  EXPECT_EQ(Bg(stage)->GetCurrent(), 2);
  // Of all the messages sent, only ADVMSG_TEXT reached the parent.
  EXPECT_EQ(log, (std::vector<std::string>{"P msg " + std::to_string(ADVMSG_TEXT) + " 1"}));
  stage->SetMaskFade(true);
  // SetMaskFade switches the combine mode between 1 and 0.
  EXPECT_EQ(stage->GetCombineMode(), 1);
  stage->SetMaskFade(false);
  EXPECT_EQ(stage->GetCombineMode(), 0);
}

TEST_F(StageLayerTest, PreloadFillsTheCacheOnlyAndFiltersReachNewPictures) {
  CTextureCache* cache = AppContext().textureCache;
  ASSERT_NE(cache, nullptr);
  const int loads = cache->LoadCount();
  Send(ADVMSG_PRELOAD, 1, "bg_b");
  // The preload adds one load to the cache and shows nothing.
  EXPECT_EQ(cache->LoadCount(), loads + 1);
  EXPECT_EQ(Bg(stage_)->GetCurrent(), 2) << "nothing shown";
  EXPECT_FALSE(stage_->IsBusy());
  Send(ADVMSG_CG_BG, 1, "bg_b");
  EXPECT_EQ(cache->LoadCount(), loads + 1) << "the preloaded picture was found";
  Tick(250);
  stage_->ReleasePreload();
  // A filter set now is given to the next picture and its slot.
  Send(ADVMSG_FILTER, 1, "sepia");
  Send(ADVMSG_CG, 1, "ev_a cut");
  Tick(1);
  CBackGroundSprite* slot = Bg(stage_)->GetSlot(Bg(stage_)->GetCurrent());
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->GetFilterName(), "sepia");
  // "ev_a" was not preloaded, so it costs a second load.
  EXPECT_EQ(cache->LoadCount(), loads + 2);
  // An empty text clears the filter.
  Send(ADVMSG_FILTER, 1, "");
  EXPECT_TRUE(Bg(stage_)->GetFilter().empty());
}

TEST_F(StageLayerTest, StageResetPutsTheCameraBackAndDropsTheMask) {
  // A move of type 1 is in progress when the mask scale starts; the message that follows ends both
  // at once.
  Send(ADVMSG_CAMERA, 1, "600 300 400 1000 1");
  Tick(100);
  Send(ADVMSG_MASKSCALEIN, 1, "shape");
  ASSERT_TRUE(stage_->HasMask());
  Send(0x100000, 0, nullptr);
  EXPECT_FALSE(stage_->IsBusy());
  EXPECT_FALSE(stage_->HasMask());
  EXPECT_FLOAT_EQ(stage_->GetCameraX(), 512.0f);
  EXPECT_FLOAT_EQ(stage_->GetCameraZoom(), 800.0f);
  EXPECT_EQ(stage_->GetMoveTime(), 500);
  EXPECT_EQ(stage_->GetMoveType(), 2);
}

// --- Saved blocks ---

TEST_F(StageLayerTest, SavedStageShowsTheSamePictureWithoutTransition) {
  const struct {
    const char* what;
    int code;
    const char* text;
    const char* camera;
  } cases[] = {{"background with camera", ADVMSG_CG_BG, "bg_b cut", "700 200 400 0"},
               {"tall event", ADVMSG_CG, "ev_tall", nullptr},
               {"fill", ADVMSG_CG, "green", nullptr}};
  // A camera, a tall event and a fill each put different state into the block.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Send(0x100000, 0, nullptr);
    Send(0x100, 0, nullptr);
    Send(c.code, 1, c.text);
    Tick(300);
    if (c.camera) Send(ADVMSG_CAMERA, 1, c.camera);
    ASSERT_FALSE(stage_->IsBusy());
    const std::vector<uint32_t> expected = Shot();
    std::vector<uint8_t> block;
    stage_->WriteBlock(block);
    block.push_back(0xEE);  // what follows the block stays unread

    // Hiding the original leaves only the fresh stage in the shot.
    stage_->SetVisible(false);
    auto* fresh = new CAdvStageLayer(scene_->Root(), 2, "AdvStageLayer2");
    size_t pos = 0;
    // Reading with apply false still moves pos to the end of the block, leaving the appended byte
    // unread, and the read is then repeated with apply true.
    ASSERT_TRUE(fresh->ReadBlock(block, pos, false));
    EXPECT_EQ(pos, block.size() - 1);
    pos = 0;
    ASSERT_TRUE(fresh->ReadBlock(block, pos, true));
    EXPECT_EQ(pos, block.size() - 1);
    EXPECT_FALSE(fresh->IsBusy());
    EXPECT_TRUE(fresh->IsVisible());
    EXPECT_EQ(Bg(fresh)->GetPicturePath(), Bg(stage_)->GetPicturePath());
    EXPECT_EQ(Bg(fresh)->GetFillColour(), Bg(stage_)->GetFillColour());
    // The first frame matches with no tick, so reading a block starts no transition.
    EXPECT_EQ(Shot(), expected) << "the first frame after reading";
    delete fresh;
    stage_->SetVisible(true);
  }
}

TEST_F(StageLayerTest, DamagedBlocksChangeNothing) {
  Send(ADVMSG_FILTER, 1, "sepia");
  Send(ADVMSG_CG_BG, 1, "bg_a cut");
  Tick(1);
  Send(ADVMSG_CAMERA, 1, "600 300 400 0");
  std::vector<uint8_t> good;
  stage_->WriteBlock(good);

  // "other" shows "ev_a" with the default camera and no filter, and every failed read below must
  // leave it so.
  auto* other = new CAdvStageLayer(scene_->Root(), 2, "AdvStageLayer2");
  Send(other, ADVMSG_CG, 1, "ev_a cut");
  Tick(1);
  auto unchanged = [&](const char* what) {
    EXPECT_EQ(Bg(other)->GetPicturePath(), ".\\ADV\\Picture.pak|event|ev_a.png") << what;
    EXPECT_FLOAT_EQ(other->GetCameraZoom(), 800.0f) << what;
    EXPECT_TRUE(Bg(other)->GetFilter().empty()) << what;
  };
  // Every strict prefix of the good block, the empty one included, must fail with pos still 0,
  // whether applied or not.
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<ptrdiff_t>(n));
    for (bool apply : {false, true}) {
      size_t pos = 0;
      EXPECT_FALSE(other->ReadBlock(cut, pos, apply)) << n;
      EXPECT_EQ(pos, 0u) << n;
    }
  }
  unchanged("cut short");
  // Offsets: 0 camera, 12 visible, 13 filter flag, 14 filter length, 18
  // "sepia", 23 base scale, 27 path length, 31 path.
  auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
    // Copies the good block and overwrites bytes at the given offset.
    std::vector<uint8_t> b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<ptrdiff_t>(at));
    return b;
  };
  const struct {
    const char* what;
    std::vector<uint8_t> block;
  } damaged[] = {
      {"camera not a number", patched(0, {0x00, 0x00, 0xC0, 0x7F})},
      {"camera far out", patched(8, {0x00, 0x00, 0x80, 0x7F})},
      {"visible 2", patched(12, {2})},
      {"filter flag 2", patched(13, {2})},
      {"filter length 0", patched(14, {0, 0, 0, 0})},
      {"filter length past the end", patched(14, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"base scale negative", patched(23, {0x00, 0x00, 0x80, 0xBF})},
      {"path length 261", patched(27, {5, 1, 0, 0})},
      {"path length negative", patched(27, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"pos past the end", {}},
  };
  for (const auto& d : damaged) {
    for (bool apply : {false, true}) {
      // The empty block read from pos 5 starts beyond its own end.
      size_t pos = d.block.empty() ? 5 : 0;
      EXPECT_FALSE(other->ReadBlock(d.block, pos, apply)) << d.what;
    }
  }
  unchanged("damaged");
  // A fill colour beyond 24 bits.
  std::vector<uint8_t> fill;
  Send(ADVMSG_CG, 1, "red");
  Tick(300);
  stage_->WriteBlock(fill);
  // The fill colour's top byte ends the background part, before the characters.
  const size_t fillEnd = 13u + 1 + 4 + 5 + 4 + 4 + 4;
  ASSERT_GE(fill.size(), fillEnd);
  fill[fillEnd - 1] = 0x01;
  size_t pos = 0;
  EXPECT_FALSE(other->ReadBlock(fill, pos, true));
  unchanged("fill colour");
  // The good block still reads.
  pos = 0;
  // After all the failures the good block still applies, bringing the filter "sepia" and zoom 400.
  EXPECT_TRUE(other->ReadBlock(good, pos, true));
  EXPECT_EQ(Bg(other)->GetFilter(), "sepia");
  EXPECT_FLOAT_EQ(other->GetCameraZoom(), 400.0f);
}

}  // namespace
}  // namespace velmora::test
