// The extras screens at layer level on a manual clock: the opening and
// closing phases with their item timings, the menu buttons and the history
// cut back to the title, gallery tabs and unlocks from the CG set, the
// viewer, the chip view, the music room's order and locks, scene unlocks and
// bad data (missing list, thumbnail, replay source).
#include <gtest/gtest.h>

#include <cmath>

#include "adv/ScreenTransition.h"
#include "base/MersenneTwister.h"
#include "layer/PushButtonLayer.h"
#include "layer/SpriteLayer.h"
#include "platform/KeyCodes.h"
#include "scenario/GameData.h"
#include "screens/ExtraFixture.h"
#include "screens/ExtraTexts.h"

namespace velmora::test {
namespace {

using Extra = Velmora_ExtraBase;
using CG = Velmora_ExtraCG;

// Builds the exact text a missing file leaves in dialogs_: kFileNotFoundFormat filled with the
// path and prefixed with "mbyes:", the tag the recorded message boxes carry. snprintf cuts the
// text at 600 bytes.
std::string NotFound(const std::string& path) {
  char text[600];
  std::snprintf(text, sizeof text, kFileNotFoundFormat, path.c_str());
  return std::string("mbyes:") + text;
}

// Adds nothing to ExtraFixture. Each test drives the fixture's screens (gallery_, music_,
// scene14_, viewer_) on its manual clock_, with At setting the time and Tick letting the layers
// update to it.
class ExtraScreensTest : public ExtraFixture {};

TEST_F(ExtraScreensTest, OpeningPhasesAndItemTimings) {
  main_->UnlockCg("ev01");
  ASSERT_TRUE(OpenExtraScreen(kIdExtraCG));
  ASSERT_EQ(Current(), gallery_);
  EXPECT_FALSE(gallery_->IsEnabled());
  EXPECT_FALSE(Enabled(gallery_, Extra::kIdButtonCG));  // its own menu button
  EXPECT_TRUE(Running(gallery_, Extra::kPhaseHeadings));
  // Taken right after the screen opens, so each At below is an offset from the start of the
  // heading phase.
  const uint32_t start = clock_.NowMs();
  // Phase 0 at 250 ms: heading 2 centred at scale 0.5 + sin^2(pi/4) = 1, both
  // at opacity 255 sin(pi/2); the second heading 13 - 12 px right of centre.
  At(start + 250);
  // At only moves the clock; the checks read the state left by this Tick.
  Tick();
  // A 100 by 30 heading centred on the 1024 by 576 screen: left 462, top 273.
  EXPECT_EQ(Rect(gallery_, Extra::kIdHeading).left, (1024 - 100) / 2);
  EXPECT_EQ(Rect(gallery_, Extra::kIdHeading).top, (576 - 30) / 2);
  EXPECT_FLOAT_EQ(gallery_->Sprite(Extra::kIdHeading)->GetMagnificationX(), 1.0f);
  EXPECT_EQ(Opacity(gallery_, Extra::kIdHeading), 255);
  // The second heading is 200 px wide: (1024 - 200) / 2 = 412, then 1 px right gives 413.
  EXPECT_EQ(Rect(gallery_, CG::kIdHeading2).left, (1024 - 200) / 2 + 13 - 12);
  At(start + 500);
  Tick();
  // At 500 ms the heading phase is over and the items, the panel and the menu all start together.
  EXPECT_FALSE(Running(gallery_, Extra::kPhaseHeadings));
  for (int phase : {Extra::kPhaseItemsIn, Extra::kPhasePanelIn, Extra::kPhaseMenuIn})
    EXPECT_TRUE(Running(gallery_, phase)) << phase;
  EXPECT_EQ(Rect(gallery_, Extra::kIdHeading).left, 20);  // back at its place
  // 250 ms into the items: panel at scale 1 + 0.5 (1 - sin(pi/4)), half
  // opaque; menu item 0 at 250 of 300 ms, item 2 starting at 200 ms, item 3
  // not yet; tab 1 at 175 of 250 ms; entry place 0 at 250 of 500 ms.
  At(start + 750);
  Tick();
  // 1 + 0.5 (1 - 0.7071) is about 1.1464, still shrinking towards 1.
  EXPECT_NEAR(gallery_->Sprite(Extra::kIdPanel)->GetMagnificationX(), 1 + 0.5 * (1 - std::sin(M_PI / 4)), 1e-4);
  // 255 * 250 / 500 in integers is 127.
  EXPECT_EQ(Opacity(gallery_, Extra::kIdPanel), 127);
  struct ItemCase {
    int id;
    int y;
    int opacity;
  };
  // Item 3 is 250 ms into its 300 ms move: 100 + round(100 (1 - sin 75 deg)) = 103. Item 5 is 50
  // ms in: 200 + round(100 (1 - sin 15 deg)) = 274. Item 6 still sits at its rest y 250, unseen.
  for (const ItemCase& c :
       {ItemCase{3, 100 + std::lround(100 * (1 - std::sin(250 * M_PI / 600))), 255},
        ItemCase{5, 200 + std::lround(100 * (1 - std::sin(50 * M_PI / 600))), 255}, ItemCase{6, 250, 0}}) {
    EXPECT_EQ(Rect(gallery_, c.id).top, c.y) << c.id;
    EXPECT_EQ(Opacity(gallery_, c.id), c.opacity) << c.id;
  }
  // sin(175 pi / 500) is about 0.891, so the tab is 11 px short of its rest left 360, at 349. Its
  // opacity is 255 * 175 / 250 = 178.
  EXPECT_EQ(Rect(gallery_, CG::kIdFirstTab + 1).left, 360 - std::lround(100 * (1 - std::sin(175 * M_PI / 500))));
  EXPECT_EQ(Opacity(gallery_, CG::kIdFirstTab + 1), 255 * 175 / 250);
  // The thumbnail shrinks from 1.5 to 1 over 500 ms; halfway it is 1.5 - 0.5 sin(pi / 4), about
  // 1.146.
  EXPECT_NEAR(gallery_->Sprite(CG::kIdFirstThumb)->GetMagnificationX(), 1.5 - 0.5 * std::sin(250 * M_PI / 1000), 1e-4);
  EXPECT_EQ(Opacity(gallery_, CG::kIdFirstFrame), 127);
  EXPECT_FALSE(gallery_->IsEnabled());
  // The screen takes input at 1250 ms and not one millisecond earlier.
  At(start + 1249);
  Tick();
  EXPECT_FALSE(gallery_->IsEnabled());
  At(start + 1250);
  Tick();
  EXPECT_TRUE(gallery_->IsEnabled());
  EXPECT_EQ(Opacity(gallery_, CG::kIdHeading2), 255);
  Run(500);
  // Item 8 rests at 350, 50 px below item 6.
  EXPECT_EQ(Rect(gallery_, 8).top, 350);  // every item at rest
  EXPECT_EQ(Opacity(gallery_, Extra::kIdPanel), 255);
}

// The music room's heading runs its own curve: at 250 ms its scale is 0.5 + sin(pi / 4), about
// 1.207, where the gallery's is 1.
TEST_F(ExtraScreensTest, HeadingPhaseOfTheMusicRoom) {
  ASSERT_TRUE(OpenExtraScreen(kIdExtraMusic));
  const uint32_t start = clock_.NowMs();
  At(start + 250);
  Tick();
  EXPECT_NEAR(music_->Sprite(Extra::kIdHeading)->GetMagnificationX(), 0.5 + std::sin(M_PI / 4), 1e-4);
  EXPECT_EQ(Opacity(music_, Extra::kIdHeading), 127);  // 255 - 255 * 250 / 500
  EXPECT_EQ(Opacity(music_, Velmora_ExtraMusic::kIdHeading2), 127);
}

// A menu click closes the current screen in phases, then switches to the chosen one. The screen
// history stays cut back to the title and never grows with each switch.
TEST_F(ExtraScreensTest, MenuButtonsCloseThenSwitchWithTheHistoryCutToTheTitle) {
  Open(kIdExtraCG);
  EXPECT_EQ(Manager().ScreenHistory(), std::vector<CFrameLayer*>{title_});
  // Highlights follow the pointer at 255; 18 does nothing.
  gallery_->OnCommand(Extra::kIdButtonMusic, kButtonEntered, 0);
  EXPECT_TRUE(Shown(gallery_, 11));
  EXPECT_EQ(Opacity(gallery_, 11), 255);
  gallery_->OnCommand(Extra::kIdButtonMusic, kButtonLeft, 0);
  EXPECT_FALSE(Shown(gallery_, 11));
  gallery_->OnCommand(Extra::kIdButtonNone, kButtonClicked, 0);
  EXPECT_FALSE(Running(gallery_, Extra::kPhaseClose));

  // The click records the target screen and starts closing at once, with input off.
  gallery_->OnCommand(Extra::kIdButtonScene, kButtonClicked, 0);
  EXPECT_EQ(gallery_->ChosenScreen(), kIdExtraScene);
  EXPECT_TRUE(Running(gallery_, Extra::kPhaseClose));
  EXPECT_FALSE(gallery_->IsEnabled());
  // The menu-out phase has not started at 740 ms but runs by 760 ms, together with the panel-out
  // phase.
  Run(740);
  EXPECT_FALSE(Running(gallery_, Extra::kPhaseMenuOut));
  Run(20);
  EXPECT_TRUE(Running(gallery_, Extra::kPhasePanelOut));
  EXPECT_TRUE(Running(gallery_, Extra::kPhaseMenuOut));
  EXPECT_EQ(Current(), gallery_);
  // Only after the closing phases end does the scene screen become current. Its own Scene button
  // is disabled and the CG button works.
  Run(900);
  ASSERT_EQ(Current(), scene14_);
  EXPECT_EQ(Manager().ScreenHistory(), std::vector<CFrameLayer*>{title_});
  EXPECT_FALSE(Enabled(scene14_, Extra::kIdButtonScene));
  EXPECT_TRUE(Enabled(scene14_, Extra::kIdButtonCG));

  // 15 marks the gallery for a fresh start; back from there is the title.
  Run(1300);
  scene14_->OnCommand(Extra::kIdButtonCG, kButtonClicked, 0);
  EXPECT_TRUE(gallery_->IsFreshStart());
  // The gallery comes back with its full opening, heading phase included.
  Run(1700);
  ASSERT_EQ(Current(), gallery_);
  EXPECT_TRUE(Running(gallery_, Extra::kPhaseHeadings));
  Run(1300);
  // Back from a screen reached through the menu goes straight to the title, since the history
  // holds only the title.
  gallery_->OnCommand(Extra::kIdButtonBack, kButtonClicked, 0);
  Run(600);
  EXPECT_EQ(Current(), title_);
}

TEST_F(ExtraScreensTest, GalleryTabsUnlockFromTheCgSet) {
  main_->UnlockCg("ev01");
  main_->UnlockCg("ev04");
  main_->UnlockCg("evx");
  Open(kIdExtraCG);
  struct PlaceCase {
    int place;
    bool frame;
    bool enabled;
    bool thumbnail;
  };
  // Places 0 and 1 hold unlocked CGs. Place 2 has an entry that is still locked, so its frame
  // shows with no button or thumbnail. Places 3 and 19 have no entry on this tab.
  for (const PlaceCase& c :
       {PlaceCase{0, true, true, true}, PlaceCase{1, true, true, true}, PlaceCase{2, true, false, false},
        PlaceCase{3, false, false, false}, PlaceCase{19, false, false, false}}) {
    SCOPED_TRACE(c.place);
    EXPECT_EQ(Shown(gallery_, CG::kIdFirstFrame + c.place), c.frame);
    EXPECT_EQ(Enabled(gallery_, CG::kIdFirstEntryButton + c.place), c.enabled);
    EXPECT_EQ(gallery_->Sprite(CG::kIdFirstThumb + c.place)->HasImage(), c.thumbnail);
  }
  // The thumbnail keeps its own size, centred on its frame.
  EXPECT_EQ(Rect(gallery_, CG::kIdFirstThumb).left, 240 + (140 - 128) / 2);
  EXPECT_EQ(Rect(gallery_, CG::kIdFirstThumb).top, 120 + (96 - 72) / 2);
  EXPECT_TRUE(Shown(gallery_, CG::kIdFirstTabMark));
  // Tab 0's thumbnails all load, so no box is shown.
  EXPECT_TRUE(dialogs_.boxes.empty());

  // "OT" matches the "ot" tab; its thumbnail is missing: the box, and the
  // entry stays enabled.
  gallery_->OnCommand(CG::kIdFirstTabButton + 4, kButtonClicked, 0);
  EXPECT_EQ(gallery_->CurrentTab(), 4);
  // The missing thumbnail is named by its pak path, with "|" between members.
  EXPECT_EQ(dialogs_.boxes, std::vector<std::string>{NotFound(".\\Screen.pak|Extra|CG|thumbs|evx.png")});
  EXPECT_TRUE(Enabled(gallery_, CG::kIdFirstEntryButton));
  EXPECT_FALSE(Shown(gallery_, CG::kIdFirstTabMark));
  EXPECT_TRUE(Shown(gallery_, CG::kIdFirstTabMark + 4));

  // At most 20 entries a tab.
  gallery_->ShowTab(3);
  // EntryRow maps a place on the tab to a row of the list. Place 19 is row 24, and place 20 is
  // beyond the 20 places, so it gives -1.
  EXPECT_EQ(gallery_->EntryRow(19), 24);
  EXPECT_EQ(gallery_->EntryRow(20), -1);
  EXPECT_TRUE(Shown(gallery_, CG::kIdFirstFrame + 19));
  EXPECT_FALSE(Enabled(gallery_, CG::kIdFirstEntryButton + 19));

  // Tab highlights at 255 while the pointer is over the tab.
  gallery_->OnCommand(CG::kIdFirstTabButton + 2, kButtonEntered, 0);
  // The highlight only follows the pointer and does not change the current tab.
  EXPECT_TRUE(Shown(gallery_, CG::kIdFirstTabHl + 2));
  gallery_->OnCommand(CG::kIdFirstTabButton + 2, kButtonLeft, 0);
  EXPECT_FALSE(Shown(gallery_, CG::kIdFirstTabHl + 2));
}

// Opening an entry hands the viewer only the unlocked variants of that entry. Closing the viewer
// returns to the gallery as it was left, without replaying the opening.
TEST_F(ExtraScreensTest, ViewerShowsOnlyUnlockedVariantsAndTheGalleryStaysAsLeft) {
  main_->UnlockCg("ev04");
  main_->UnlockCg("ev05");
  Open(kIdExtraCG);
  gallery_->OnCommand(CG::kIdFirstEntryButton + 1, kButtonClicked, 0);
  ASSERT_EQ(Current(), viewer_);
  EXPECT_EQ(viewer_->Names(), (std::vector<std::string>{"ev04", "ev05"}));
  // ev04 is the 800 px tall picture.
  EXPECT_EQ(viewer_->Front()->GetHeight(), 800);
  EXPECT_EQ(viewer_->Front()->GetOpacity(), 255);
  // ev05 has no picture; the cross-fade still runs and ends.
  viewer_->Next();
  Run(500);
  // The index moves to ev05 even though no picture was loaded for it.
  EXPECT_EQ(viewer_->Index(), 1);
  // A right click closes the viewer and empties its list.
  viewer_->OnMouse(kMouseRightUp, 0, 10, 10);
  EXPECT_TRUE(viewer_->Names().empty());
  ASSERT_EQ(Current(), gallery_);
  EXPECT_FALSE(Running(gallery_, Extra::kPhaseHeadings));
  EXPECT_EQ(Opacity(gallery_, CG::kIdFirstFrame + 1), 255);
  EXPECT_TRUE(gallery_->IsEnabled());
  // A fresh start shows the last tab anew and plays the opening.
  MarkGalleryFreshStart();
  gallery_->ShowTab(1);
  ASSERT_TRUE(OpenExtraScreen(kIdExtraCG, viewer_));
  EXPECT_EQ(gallery_->CurrentTab(), 1);
  EXPECT_TRUE(Running(gallery_, Extra::kPhaseHeadings));
  EXPECT_FALSE(gallery_->IsFreshStart());
}

// Two pictures are added by message and the viewer is shown by a transition straight from nothing,
// checking the click cross-fade and the pointer scroll.
TEST_F(ExtraScreensTest, ViewerCrossFadeClicksAndScrolling) {
  for (const char* name : {"ev01", "ev04"})
    viewer_->SendMessage(Quenvik_CCGViewScreenLayer::kMsgAdd, 0, reinterpret_cast<LayerParam>(name));
  // OpenExtraScreen refuses ids that are not extras screens, so the viewer is started with its own
  // transition below.
  EXPECT_FALSE(OpenExtraScreen(kIdCGView));  // not an extras screen
  StartScreenTransition({nullptr, viewer_, 250});
  ASSERT_EQ(Current(), viewer_);
  CSpriteLayer* first = viewer_->Front();
  EXPECT_EQ(first->GetHeight(), 576);
  viewer_->OnMouse(kMouseMove, 0, 300, 476);
  EXPECT_FALSE(Running(viewer_, Quenvik_CCGViewScreenLayer::kPhaseScroll));  // exactly 576: no scroll
  // A left click starts the cross-fade to the next picture.
  viewer_->OnMouse(kMouseLeftUp, 0, 10, 10);
  const uint32_t start = clock_.NowMs();
  At(start + 250);
  Tick();
  // Halfway through the fade, 255 * 250 / 500 = 127.
  EXPECT_EQ(viewer_->Back()->GetOpacity(), 127);
  viewer_->OnMouse(kMouseLeftUp, 0, 10, 10);  // ends the cross-fade
  EXPECT_EQ(viewer_->Front()->GetHeight(), 800);
  EXPECT_EQ(viewer_->Front()->GetOpacity(), 255);
  EXPECT_EQ(first->GetOpacity(), 0);
  // The tall picture follows the pointer: k = 376 -> its bottom.
  viewer_->OnMouse(kMouseMove, 0, 300, 500);
  const uint32_t scroll = clock_.NowMs();
  At(scroll + 250);
  Tick();
  LayerPoint pos{};
  viewer_->Front()->GetPos(pos);
  // The 800 px picture overflows by 224 px; 250 of 500 ms in, it has moved 224 sin(pi / 4), about
  // 158 px, up.
  EXPECT_EQ(pos.y, std::lround(-224 * std::sin(M_PI / 4)));
  At(scroll + 500);
  Tick();
  viewer_->Front()->GetPos(pos);
  EXPECT_EQ(pos.y, -224);
  // 188 is half of 376, so the picture stops at half of the 224 px overflow, -112.
  viewer_->OnMouse(kMouseMove, 0, 300, 288);  // k = 188: half way
  Run(500);
  viewer_->Front()->GetPos(pos);
  EXPECT_EQ(pos.y, -112);
  // Enter past the last picture closes the viewer.
  viewer_->OnKey(kInputKeyDown, platform::VK_RETURN, 0);
  EXPECT_NE(Current(), viewer_);
  EXPECT_TRUE(viewer_->Names().empty());
}

// The effect-skip setting is read again on each showing: the viewer is opened three times with the
// setting changed between.
TEST_F(ExtraScreensTest, ViewerCrossFadeFollowsTheEffectSkipSetting) {
  // Read each time the viewer is shown: on, off, on again.
  for (const int effectSkip : {1, 0, 1}) {
    SCOPED_TRACE(effectSkip);
    info_->Settings().effectSkip = effectSkip;
    for (const char* name : {"ev01", "ev04"})
      viewer_->SendMessage(Quenvik_CCGViewScreenLayer::kMsgAdd, 0, reinterpret_cast<LayerParam>(name));
    ASSERT_TRUE(StartScreenTransition({nullptr, viewer_, 250}));
    Run(300);
    ASSERT_EQ(Current(), viewer_);
    EXPECT_EQ(viewer_->Skips(), effectSkip == 1);
    // With skip on, a click swaps to the 800 px picture at once. With skip off, a fade phase runs
    // and the 576 px picture is still in front 10 ms later.
    viewer_->OnMouse(kMouseLeftUp, 0, 10, 10);
    At(clock_.NowMs() + 10);
    Tick();
    EXPECT_EQ(Running(viewer_, Quenvik_CCGViewScreenLayer::kPhaseFade), effectSkip == 0);
    EXPECT_EQ(viewer_->Front()->GetHeight(), effectSkip == 1 ? 800 : 576);
    // kMsgClose ends each round so that the next one starts from a closed viewer.
    viewer_->SendMessage(Quenvik_CCGViewScreenLayer::kMsgClose, 0, 0);
    Run(600);
    ASSERT_NE(Current(), viewer_);
  }
}

// The chip view makes a sprite only for unlocked cells and steps through them, skipping locked
// cells.
TEST_F(ExtraScreensTest, ChipViewShowsTheNextCellWithASprite) {
  main_->UnlockCg("c1");
  main_->UnlockCg("c3");
  Open(kIdExtraCG);
  gallery_->ShowTab(5);
  gallery_->OnCommand(CG::kIdFirstEntryButton, kButtonClicked, 0);
  ASSERT_TRUE(gallery_->IsChipViewOpen());
  EXPECT_NE(gallery_->FindChild(CG::kIdFirstChip + 1), nullptr);
  EXPECT_EQ(gallery_->FindChild(CG::kIdFirstChip + 2), nullptr);  // locked
  EXPECT_NE(gallery_->FindChild(CG::kIdFirstChip + 3), nullptr);
  // A 100 by 80 chip centred on (512, 250).
  EXPECT_EQ(Rect(gallery_, CG::kIdFirstChip + 1).left, 512 - 50);
  EXPECT_EQ(Rect(gallery_, CG::kIdFirstChip + 1).top, 250 - 40);
  const uint32_t start = clock_.NowMs();
  At(start + 125);
  Tick();
  // 125 ms into the opening, the fill is at 64 and the first chip at half opacity.
  EXPECT_EQ(Opacity(gallery_, CG::kIdChipFill), 64);
  EXPECT_EQ(Opacity(gallery_, CG::kIdFirstChip + 1), 127);
  Run(200);
  // The click jumps from cell 1 past the locked cell 2 to cell 3, swapping the opacities at once.
  gallery_->OnCommand(CG::kIdChipButton, kButtonClicked, 0);
  EXPECT_EQ(gallery_->ChipCell(), 3);
  EXPECT_EQ(Opacity(gallery_, CG::kIdFirstChip + 1), 0);
  EXPECT_EQ(Opacity(gallery_, CG::kIdFirstChip + 3), 255);
  Run(10);
  // With no unlocked cell after 3, the next click starts the closing phase; after it the fill, the
  // button and the chips are removed.
  gallery_->OnCommand(CG::kIdChipButton, kButtonClicked, 0);
  EXPECT_TRUE(Running(gallery_, CG::kPhaseChipOut));
  Run(260);
  EXPECT_FALSE(gallery_->IsChipViewOpen());
  for (int id : {CG::kIdChipFill, CG::kIdChipButton, CG::kIdFirstChip + 1, CG::kIdFirstChip + 3})
    EXPECT_EQ(gallery_->FindChild(id), nullptr) << id;
}

// Predicts the room's order by copying the random generator the screen will use and shuffling
// 0..23 in four rounds. Each round swaps slot n with a slot below it, taken from Next() % n, for n
// from 23 down to 1.
TEST_F(ExtraScreensTest, MusicRoomOrderAndHeroineTracks) {
  main_->SetVariable(MusicRoomGlobal(0), 1);
  CMersenneTwister reference(0);
  // The copy is taken before the screen opens, so both draw the same sequence.
  reference = system_.Random();
  std::vector<int> order(24);
  for (int i = 0; i < 24; ++i) order[static_cast<size_t>(i)] = i;
  for (int round = 0; round < 4; ++round) {
    for (int n = 23; n >= 1; --n) std::swap(order[static_cast<size_t>(n)], order[reference.Next() % n]);
  }
  ASSERT_TRUE(OpenExtraScreen(kIdExtraMusic));
  for (int i = 0; i < 24; ++i) EXPECT_EQ(music_->OrderAt(i), order[static_cast<size_t>(i)]) << i;
  // Entry 20 is open because MusicRoomGlobal(0) was set to 1. Entries 21 to 23 stay locked, with
  // the 120 px placeholder title.
  EXPECT_TRUE(Enabled(music_, Velmora_ExtraMusic::kIdFirstButton + 20));
  EXPECT_EQ(music_->FindChild(Velmora_ExtraMusic::kIdFirstTitle + 20)->GetWidth(), 200);  // MusicTitle21
  for (int k : {21, 22, 23}) {
    EXPECT_FALSE(Enabled(music_, Velmora_ExtraMusic::kIdFirstButton + k)) << k;
    EXPECT_EQ(music_->FindChild(Velmora_ExtraMusic::kIdFirstTitle + k)->GetWidth(), 120) << k;  // Question
  }
  EXPECT_FALSE(Shown(music_, Velmora_ExtraMusic::kIdFirstHidden));
  EXPECT_FALSE(music_->IsEnabled());
  // The entry at place 12 starts at 240 ms and comes from 20 px below.
  const uint32_t start = clock_.NowMs();
  const int k = music_->OrderAt(12);
  // Background ids count down from kIdFirstBackground by track number.
  const int background = Velmora_ExtraMusic::kIdFirstBackground - k;
  // Rows are 60 px apart from 70, eight to a column; for example, track 10 rests at 70 + 60 * 2 =
  // 190.
  const int restY = 70 + 60 * (k % 8);
  At(start + 500);
  // The items start when the 500 ms heading phase ends. This tick at that time is needed before
  // jumping into their phase.
  Tick();
  At(start + 500 + 240 + 125);
  Tick();
  // 125 ms into its move, the entry is still 20 (1 - sin(pi / 4)), about 6 px, below rest, at half
  // opacity.
  EXPECT_EQ(Rect(music_, background).top, restY + std::lround(20 * (1 - std::sin(M_PI / 4))));
  EXPECT_EQ(Opacity(music_, background), 127);
  Run(800);
  EXPECT_TRUE(music_->IsEnabled());
  EXPECT_EQ(Rect(music_, background).top, restY);
}

TEST_F(ExtraScreensTest, SceneListUnlocksByReadCount) {
  Open(kIdExtraScene);
  for (int j = 0; j < 4; ++j) {
    const bool unlocked = j < 3;  // s03 has readCount 1
    SCOPED_TRACE(j);
    EXPECT_EQ(Enabled(scene14_, Velmora_ExtraScene::kIdFirstSceneButton + j), unlocked);
    EXPECT_EQ(Shown(scene14_, Velmora_ExtraScene::kIdFirstTitle + j), unlocked);
    EXPECT_EQ(Shown(scene14_, Velmora_ExtraScene::kIdFirstLocked + j), !unlocked);
  }
  // Group 1 has no unlocked scene in its first place, and the group mark moves from 0 to 1.
  scene14_->OnCommand(Velmora_ExtraScene::kIdFirstGroupButton + 1, kButtonClicked, 0);
  EXPECT_EQ(scene14_->CurrentGroup(), 1);
  EXPECT_FALSE(Enabled(scene14_, Velmora_ExtraScene::kIdFirstSceneButton));
  EXPECT_FALSE(Shown(scene14_, Velmora_ExtraScene::kIdFirstTitle));
  EXPECT_TRUE(Shown(scene14_, Velmora_ExtraScene::kIdFirstGroupMark + 1));
  EXPECT_FALSE(Shown(scene14_, Velmora_ExtraScene::kIdFirstGroupMark));
  // Highlights show on 0x100 and hide on 0x107.
  scene14_->OnCommand(Velmora_ExtraScene::kIdFirstGroupButton + 2, kButtonMoved, 0);
  EXPECT_TRUE(Shown(scene14_, Velmora_ExtraScene::kIdFirstGroupHl + 2));
  scene14_->OnCommand(Velmora_ExtraScene::kIdFirstGroupButton + 2, kButtonLeft, 0);
  EXPECT_FALSE(Shown(scene14_, Velmora_ExtraScene::kIdFirstGroupHl + 2));
}

// Scene 1's source file is missing and scene 2's source fails to run. Either way the screen stays
// current, no nested context is made, and one box reports the problem.
TEST_F(ExtraScreensTest, AMissingOrBrokenReplaySourceKeepsTheScreen) {
  Open(kIdExtraScene);
  struct Case {
    int scene;
    std::string box;
  };
  // Only the start of the last box is compared, so the rest of the alert text is free.
  for (const Case& c : {Case{1, NotFound(".\\Screen.pak|Extra|Scene|Scene|s01.txt")}, Case{2, "alert:"}}) {
    SCOPED_TRACE(c.scene);
    dialogs_.boxes.clear();
    scene14_->OnCommand(Velmora_ExtraScene::kIdFirstSceneButton + c.scene, kButtonClicked, 0);
    EXPECT_EQ(Current(), scene14_);
    EXPECT_EQ(main_->Nested(), nullptr);
    ASSERT_FALSE(dialogs_.boxes.empty());
    EXPECT_EQ(dialogs_.boxes.back().substr(0, c.box.size()), c.box);
  }
}

// ExtraGameOptions{false} builds the game without the gallery list.
class ExtraWithoutListTest : public ExtraFixture {
 protected:
  ExtraWithoutListTest() : ExtraFixture(ExtraGameOptions{false}) {}
};

// Even with ev01 unlocked, no place has a frame or a button, and the missing list shows no box.
TEST_F(ExtraWithoutListTest, NoListNoEntries) {
  main_->UnlockCg("ev01");
  Open(kIdExtraCG);
  for (int k = 0; k < CG::kPlaces; ++k) {
    EXPECT_FALSE(Shown(gallery_, CG::kIdFirstFrame + k)) << k;
    EXPECT_FALSE(Enabled(gallery_, CG::kIdFirstEntryButton + k)) << k;
  }
  EXPECT_TRUE(dialogs_.boxes.empty());
}

}  // namespace
}  // namespace velmora::test
