// The character manager: paths, the depth rule, moves, the draw order,
// fades and their endings, emotions, the save block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "adv/CharaBaseEmotion.h"
#include "adv/CharaEmotions.h"
#include "adv/CharaTestSupport.h"
#include "adv/InfoLayer.h"
#include "layer/Sprite3DLayer.h"

namespace velmora::test {
namespace {

// Each case builds its record with CharRecord, so the second word is the expression and the third
// the pose. The path joins the archive, time of day, name, pose and expression with '|', then
// appends ".cpc#" and the shirt number. The last case has only a name, so pose and expression
// become empty segments. Coordinate words never reach the path.
TEST(CharaTablesTest, PicturePathFromTheRecordTheTimeOfDayAndTheShirt) {
  const struct {
    const char* args;
    const char* time;
    int shirt;
    const char* path;
  } cases[] = {
      {"ha normal st01", "day", 0, ".\\ADV\\Chara.pak|day|ha|st01|normal.cpc#0"},
      {"ha smile st01 10 20 30", "evening", 0, ".\\ADV\\Chara.pak|evening|ha|st01|smile.cpc#0"},
      {"hb normal st02", "night", 3, ".\\ADV\\Chara.pak|night|hb|st02|normal.cpc#3"},
      {"ha", "day", 1, ".\\ADV\\Chara.pak|day|ha||.cpc#1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CCharaManager::PicturePath(c.time, CharRecord(c.args), c.shirt), c.path) << c.args;
  }
}

// Slots hold the name, pose and expression, then three coordinate words. A new slot replaces the
// current one only when its word is given and, for coordinate slots, passes IsCoordinateWord. In
// the third case "-5" and "7" replace x and z while "x" leaves 20 in place; in the fourth none of
// "a1 b2 c3" qualify, so 10 20 30 stay.
TEST(CharaTablesTest, RecordWordsAreReplacedOnlyWhenGiven) {
  const CharWordRecord current = CharRecord("ha normal st01 10 20 30");
  const struct {
    const char* args;
    const char* slots[6];
  } cases[] = {
      {"ha smile", {"ha", "st01", "smile", "10", "20", "30"}},
      {"ha smile st02", {"ha", "st02", "smile", "10", "20", "30"}},
      {"ha smile st01 -5 x 7", {"ha", "st01", "smile", "-5", "20", "7"}},
      {"ha smile st01 a1 b2 c3", {"ha", "st01", "smile", "10", "20", "30"}},
  };
  for (const auto& c : cases) {
    const CharWordRecord merged = CCharaFrame::MergeRecord(current, CharRecord(c.args));
    for (int slot = 0; slot < 6; ++slot) EXPECT_STREQ(merged.slots[slot], c.slots[slot]) << c.args << " " << slot;
  }
  // By these cases a word counts as a coordinate when it starts with a digit or '-', whatever
  // follows; an empty word, a leading '+' or a leading space does not.
  for (const char* word : {"0", "9x", "-", "-3"}) EXPECT_TRUE(CCharaFrame::IsCoordinateWord(word)) << word;
  for (const char* word : {"", "x1", "+3", " 1"}) EXPECT_FALSE(CCharaFrame::IsCoordinateWord(word)) << word;
}

// Traced through the table, the distance is e = zoom + z and the scale is 0.75 * (0.8 + 0.2 * e /
// 400). At zoom 800, z -400 gives e 400 and 0.75, z 0 gives e 800 and 0.9, and z -600 gives e 200
// and 0.675. Where e reaches 0 the frame is not visible, yet scale and lift are still returned,
// here 0.75 * 0.8 = 0.6. A close-up ignores the distance, keeping scale 1 and a lift of -174.
TEST(CharaTablesTest, DepthRuleScalesAndLiftsByTheDistanceFromTheCamera) {
  const struct {
    float z;
    bool closeUp;
    float cameraY, zoom;
    bool visible;
    float scale, lift;
  } cases[] = {
      {-400, false, 288, 800, true, 0.75f, -50.0f},   // e 400: g 1
      {-400, true, 288, 800, true, 1.0f, -174.0f},    // close-up: g, fixed lift
      {0, false, 288, 800, true, 0.9f, 0.0f},         // e 800: g 1.2, no lift
      {-600, false, 288, 800, true, 0.675f, -75.0f},  // e 200: g 0.9
      {-800, false, 288, 800, false, 0.6f, -100.0f},  // on the camera: hidden
      {-400, false, 288, 0, false, 0.75f, -50.0f},    // zoom 0: hidden
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const CCharaManager::Depth d = CCharaManager::DepthRule(c.z, c.closeUp, c.cameraY, c.zoom);
    EXPECT_EQ(d.visible, c.visible) << i;
    EXPECT_NEAR(d.scale, c.scale, 1e-5) << i;
    EXPECT_NEAR(d.depthYOffset, c.lift, 1e-4) << i;
    // In every case the emotion mark is lifted by exactly half of the frame's depth lift.
    EXPECT_NEAR(d.emotionYOffset, c.lift / 2, 1e-4) << i;
  }
  // Zoom 400, camera y 432 (the lowest it may go): h = 1 - 144 / 144 = 0, no lift.
  CCharaManager::Depth d = CCharaManager::DepthRule(-200, false, 432, 400);
  EXPECT_TRUE(d.visible);
  // Here e = 400 - 200 = 200, and the same 400 divides it as at zoom 800, so the scale is 0.75 *
  // 0.9 = 0.675.
  EXPECT_NEAR(d.scale, 0.75f * (0.8f + 0.2f * 200 / 400), 1e-5);
  EXPECT_NEAR(d.depthYOffset, 0.0f, 1e-4);
  // Camera y 144 at zoom 400: h = 2.
  d = CCharaManager::DepthRule(-200, false, 144, 400);
  // The expected lift works out to 600 * -200 / 800 = -150.
  EXPECT_NEAR(d.depthYOffset, (800 - 200) * (-200.0f) / 800, 1e-3);
  // Zoom 400 with the character at -400: e = 0, not drawn.
  EXPECT_FALSE(CCharaManager::DepthRule(-400, false, 288, 400).visible);
}

// Missing words take the defaults x 512, y 519, z -400, time 500 and type 2, never the frame's
// current place. Given words are offsets, so "ha 100 -50 200" gives x 512 + 100 = 612, y 519 - 50
// = 469 and z -400 - 200 = -600. A word that is not a whole number, such as "x", "y" or "1.5",
// keeps that slot's default. Six numbers after the name, or no name at all, make the parse fail.
TEST(CharaTablesTest, MoveTakesDefaultsNotTheCurrentPlace) {
  const struct {
    const char* text;
    bool ok;
    float x, y, z;
    int time, type;
  } cases[] = {
      {"ha 100", true, 612, 519, -400, 500, 2},
      {"ha 100 -50 200", true, 612, 469, -600, 500, 2},
      {"ha x 10 y 1000 0", true, 512, 529, -400, 1000, 0},
      {"ha 1 2 3 4 5", true, 513, 521, -403, 4, 5},
      {"ha 1.5 2", true, 512, 521, -400, 500, 2},
      {"ha 1 2 3 4 5 6", false, 0, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0, 0},
      {"   ", false, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    CCharaManager::MoveCommand move;
    ASSERT_EQ(CCharaManager::ParseMove(c.text, move), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(move.name, "ha");
    EXPECT_EQ(move.x, c.x) << c.text;
    EXPECT_EQ(move.y, c.y) << c.text;
    EXPECT_EQ(move.z, c.z) << c.text;
    EXPECT_EQ(move.time, c.time) << c.text;
    EXPECT_EQ(move.type, c.type) << c.text;
  }
}

using CharaManagerTest = CharaFixture;

// Frames are taken in order from id 0. Number words are offsets from 512 and 519, so -60 -150 puts
// ha at 452, 369 with the default z -400. The y-offset table gives hb -20, and ha, whose entry is
// empty, 0.
TEST_F(CharaManagerTest, ShowsByNameIntoTheFirstEmptyFrameWithThePlaceFromNumberWords) {
  Char("ha normal st01 -60 -150");
  Char("hb normal st01");
  CCharaFrame* ha = Named("HA");  // names compare without case
  ASSERT_NE(ha, nullptr);
  EXPECT_EQ(ha->GetId(), 0);
  EXPECT_EQ(Named("hb")->GetId(), 1);
  EXPECT_EQ(ha->GetX(), 452.0f);
  EXPECT_EQ(ha->GetY(), 369.0f);
  EXPECT_EQ(ha->GetZ(), -400.0f);
  EXPECT_EQ(Named("hb")->GetTableYOffset(), -20);
  EXPECT_EQ(ha->GetTableYOffset(), 0);
  Settle();
  // The same name changes the picture in place and keeps the pose word.
  Char("ha smile");
  EXPECT_EQ(ha->GetId(), 0);
  EXPECT_STREQ(ha->Record().slots[1], "st01");
  EXPECT_STREQ(ha->Record().slots[2], "smile");
  EXPECT_EQ(ha->GetX(), 452.0f);
  // Neither the first shows nor the change raise a message box.
  EXPECT_TRUE(dialogs_.boxes.empty());
}

// Words far outside float range, and 1e30, are held to 1e6 from the default: x and y add it and z
// subtracts it, giving 1e6 + 512, -1e6 + 519 and -400 - 1e6. Rendering must still succeed with
// frames that far away.
TEST_F(CharaManagerTest, HugeCoordinateWordsAreHeldToARange) {
  Char("ha normal st01 9e999 -9e999 1e30");
  Char("ha_b normal st01 9e999");
  Settle();
  EXPECT_EQ(Named("ha")->GetX(), 1.0e6f + 512.0f);
  EXPECT_EQ(Named("ha")->GetY(), -1.0e6f + 519.0f);
  EXPECT_EQ(Named("ha")->GetZ(), -400.0f - 1.0e6f);
  std::vector<uint32_t> pixels;
  EXPECT_TRUE(scene_.Render(pixels));
  // A saved place beyond the range is a damaged block.
  std::vector<uint8_t> block;
  chara_->WriteBlock(block);
  size_t pos = 0;
  EXPECT_TRUE(chara_->ReadBlock(block, pos, false));
  const float far = 1.0e30f;
  // Writes 1e30 into the four bytes at 4 + 3 + 2 + 97, which the damage table in
  // DamagedBlocksChangeNothing also treats as x. The check-only read must then refuse the block.
  std::memcpy(&block[4 + 3 + 2 + 97], &far, 4);
  pos = 0;
  EXPECT_FALSE(chara_->ReadBlock(block, pos, false));
}

// The time-of-day message and the tn_shirt script variable both go into the path, so the image
// name shows which picture was loaded. A bare "ha" keeps pose and expression from the current
// record, so only the shirt number changes.
TEST_F(CharaManagerTest, TimeOfDayAndShirtChooseThePicture) {
  Send(ADVMSG_EVENING, nullptr);
  Char("ha normal st01");
  Settle();
  CCharaFrame* ha = Named("ha");
  const layergfx::LayerImage* image = ha->Sprite(ha->GetActiveSprite())->GetImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Name(), ".\\ADV\\Chara.pak|evening|ha|st01|normal.cpc#0");
  Send(ADVMSG_DAY, nullptr);
  script_->SetVariable("tn_shirt", 1);
  Char("ha");
  Settle();
  image = ha->Sprite(ha->GetActiveSprite())->GetImage();
  EXPECT_EQ(image->Name(), ".\\ADV\\Chara.pak|day|ha|st01|normal.cpc#1");
  Send(ADVMSG_NIGHT, nullptr);
  EXPECT_EQ(chara_->GetTimeOfDay(), "night");
  // The reset message sets the time of day back to day and empties the frames.
  chara_->SendMessage(CCharaManager::kMsgReset, 0, 0);
  EXPECT_EQ(chara_->GetTimeOfDay(), "day");
  EXPECT_EQ(Named("ha"), nullptr);
}

// The failed load raises one box in the "mbyes" design that names the full path. The frame keeps
// its old record, its place of 512 + 10 = 522 rather than 712, and its old picture at full
// opacity, with no fade left running.
TEST_F(CharaManagerTest, AMissingCharacterShowsOneBoxAndThePreviousPictureStays) {
  Char("ha normal st01 10");
  Settle();
  CCharaFrame* ha = Named("ha");
  Char("ha nosuch st01 200");
  ASSERT_EQ(dialogs_.boxes.size(), 1u);
  EXPECT_NE(dialogs_.boxes[0].find(".\\ADV\\Chara.pak|day|ha|st01|nosuch.cpc#0"), std::string::npos);
  EXPECT_EQ(dialogs_.boxes[0].rfind("mbyes:", 0), 0u);
  EXPECT_STREQ(ha->Record().slots[2], "normal");
  EXPECT_EQ(ha->GetX(), 522.0f);
  EXPECT_FALSE(ha->IsBusy());
  const CCharaSpriteLayer* shown = ha->Sprite(ha->GetActiveSprite());
  ASSERT_TRUE(shown->HasImage());
  EXPECT_EQ(shown->GetImage()->Name(), ".\\ADV\\Chara.pak|day|ha|st01|normal.cpc#0");
  EXPECT_EQ(shown->GetOpacity(), 255);
  // An unknown character takes no frame.
  Char("zz normal st01");
  // An unknown name raises a second box and takes no frame.
  EXPECT_EQ(dialogs_.boxes.size(), 2u);
  EXPECT_EQ(Named("zz"), nullptr);
}

// k0 to k9 take the ten frames; the eleventh show finds no empty frame and is dropped without a
// box.
TEST_F(CharaManagerTest, AnEleventhCharacterIsIgnored) {
  for (int i = 0; i < 11; ++i) Char("k" + std::to_string(i) + " normal st01");
  for (int i = 0; i < 10; ++i) EXPECT_NE(Named(("k" + std::to_string(i)).c_str()), nullptr) << i;
  EXPECT_EQ(Named("k10"), nullptr);
  EXPECT_TRUE(dialogs_.boxes.empty());
}

// The ticks between shows give each frame a different first-use time. A third coordinate word is
// subtracted from -400, so k0 sits at -300 and is drawn first, and k1 at -500 is drawn last. Only
// frames holding a picture are listed, in the manager's child order.
TEST_F(CharaManagerTest, DrawOrderFartherFirstThenCloseUpsThenLaterFirstUse) {
  Tick(10);
  Char("hb normal st01 0 0 0");
  Tick(10);
  Char("ha_b normal st01 0 0 0");
  Tick(10);
  Char("ha normal st01 0 0 0");
  Tick(10);
  Char("k0 normal st01 0 0 -100");  // z = -300: farther back
  Tick(10);
  Char("k1 normal st01 0 0 100");  // z = -500: nearest
  std::vector<std::string> order;
  for (int i = 0; i < chara_->GetChildCount(); ++i) {
    auto* frame = static_cast<CCharaFrame*>(chara_->GetChildAt(i));
    if (frame->HoldsPicture()) order.push_back(frame->Name());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"k0", "hb", "ha", "ha_b", "k1"}));
}

// The 1000 ms set by CHAR_ET applies to the next change only: the frame fades for 1000 ms while
// the manager's next fade time is back at 250. It is still busy at 600 ms and is done only after
// the full 1000 ms plus one more tick. The change after that takes 250 ms.
TEST_F(CharaManagerTest, CharEtLastsForTheNextChangeOrClearOnly) {
  Send(ADVMSG_CHAR_ET, nullptr, 1000);
  Char("ha normal st01");
  EXPECT_EQ(Named("ha")->GetFadeTime(), 1000);
  EXPECT_EQ(chara_->GetNextFadeTime(), 250);
  Tick(600);
  EXPECT_TRUE(chara_->IsBusy());
  Tick(400);
  Tick(1);
  EXPECT_FALSE(chara_->IsBusy());
  EXPECT_EQ(Named("ha")->GetFadeTime(), 250);
  Char("ha smile");
  Tick(250);
  Tick(1);
  EXPECT_FALSE(chara_->IsBusy());
  // A clear by name takes the time set for it too.
  Send(ADVMSG_CHAR_ET, nullptr, 800);
  // The clear picks up the 800 ms, so ha still exists at 500 ms and is gone only after the full
  // 800 ms and one more tick.
  Send(ADVMSG_CHARCLEAR, "ha");
  Tick(500);
  EXPECT_NE(Named("ha"), nullptr);
  Tick(300);
  Tick(1);
  EXPECT_EQ(Named("ha"), nullptr);
}

// Clearing compares names without case. An empty name clears every frame with a fade, so the
// manager is busy straight after. Once settled, every frame is empty and its x is back at 512.
TEST_F(CharaManagerTest, ClearByNameOrAll) {
  Char("ha normal st01");
  Char("hb normal st01");
  Settle();
  Send(ADVMSG_CHARCLEAR, "HB");
  Settle();
  EXPECT_EQ(Named("hb"), nullptr);
  EXPECT_NE(Named("ha"), nullptr);
  Char("hb normal st01");
  Settle();
  Send(ADVMSG_CHARCLEAR, "");
  EXPECT_TRUE(chara_->IsBusy());
  Settle();
  EXPECT_EQ(Named("ha"), nullptr);
  EXPECT_EQ(Named("hb"), nullptr);
  for (int i = 0; i < CCharaManager::kFrameCount; ++i) {
    EXPECT_FALSE(chara_->Frame(i)->HoldsPicture());
    EXPECT_EQ(chara_->Frame(i)->GetX(), 512.0f);
  }
}

// Preloading fills the cache, counted by PreloadCount, without touching the shown record or
// picture. A picture that cannot be found still raises a box and leaves the frame as it was.
TEST_F(CharaManagerTest, PreloadFillsTheCachesOnlyAndLeavesTheScreenAlone) {
  Char("ha normal st01");
  Settle();
  CharWordRecord record = CharRecord("ha smile st01");
  chara_->SendMessage(ADVMSG_CHAR_PRELOAD, 1, reinterpret_cast<LayerParam>(&record));
  CCharaFrame* ha = Named("ha");
  ASSERT_NE(ha, nullptr);
  EXPECT_TRUE(ha->HoldsPicture());
  EXPECT_STREQ(ha->Record().slots[2], "normal");
  EXPECT_EQ(chara_->PreloadCount(), 1u);
  record = CharRecord("ha none st01");
  chara_->SendMessage(ADVMSG_CHAR_PRELOAD, 1, reinterpret_cast<LayerParam>(&record));
  EXPECT_EQ(dialogs_.boxes.size(), 1u);
  EXPECT_TRUE(ha->HoldsPicture());
}

// Type 0 runs linearly: a quarter of the way from 412 to 612 is 412 + 200 * 0.25 = 462. The second
// part shows that a move giving only a name and x returns y and z to 519 and -400, not to the 419
// and -600 the last show set.
TEST_F(CharaManagerTest, MoveRunsFromTheCurrentPlaceAndEndsAtTheTarget) {
  Char("ha normal st01 -100");
  Settle();
  Send(ADVMSG_CHARMOVE, "ha 100 0 0 1000 0");
  Tick(250);
  EXPECT_NEAR(Named("ha")->GetX(), 412 + 200 * 0.25f, 0.01f);
  Tick(750);
  EXPECT_EQ(Named("ha")->GetX(), 612.0f);
  // Only the name and 100: default y and z, not the current ones.
  Char("ha normal st01 0 -100 200");
  Settle();
  Send(ADVMSG_CHARMOVE, "ha 100");
  Settle();
  EXPECT_EQ(Named("ha")->GetX(), 612.0f);
  EXPECT_EQ(Named("ha")->GetY(), 519.0f);
  EXPECT_EQ(Named("ha")->GetZ(), -400.0f);
  // Unknown names and seven words do nothing.
  Send(ADVMSG_CHARMOVE, "zz 100");
  Send(ADVMSG_CHARMOVE, "ha 1 2 3 4 5 6");
  EXPECT_FALSE(chara_->IsBusy());
  // Ease-in and ease-out at a quarter; an unknown type waits, then jumps.
  const struct {
    int type;
    float p;
  } types[] = {{1, 1 - std::cos(std::numbers::pi_v<float> / 8)}, {2, std::sin(std::numbers::pi_v<float> / 8)}, {7, 0}};
  for (const auto& c : types) {
    // "ha 0" first puts ha back at 512, so each run starts from the same place.
    Send(ADVMSG_CHARMOVE, "ha 0");
    Settle();
    Send(ADVMSG_CHARMOVE, ("ha 400 0 0 1000 " + std::to_string(c.type)).c_str());
    Tick(250);
    EXPECT_NEAR(Named("ha")->GetX(), 512 + 400 * c.p, 0.05f) << c.type;
    Tick(750);
    EXPECT_EQ(Named("ha")->GetX(), 912.0f) << c.type;
  }
}

// With a fade time and a move time of zero, both end after two ticks that advance no time: the
// frame is at 612 and its picture is fully opaque. With a negative fade time, a clear without a
// name also finishes on a single zero-length tick.
TEST_F(CharaManagerTest, ATimeOfZeroEndsAFadeAndAMoveAtOnce) {
  Send(ADVMSG_CHAR_ET, nullptr, 0);
  Char("ha normal st01");
  Send(ADVMSG_CHARMOVE, "ha 100 0 0 0");
  Tick(0);
  Tick(0);
  EXPECT_FALSE(chara_->IsBusy());
  EXPECT_EQ(Named("ha")->GetX(), 612.0f);
  EXPECT_EQ(Named("ha")->Sprite(Named("ha")->GetActiveSprite())->GetOpacity(), 255);
  Send(ADVMSG_CHAR_ET, nullptr, -5);
  Send(ADVMSG_CHARCLEAR, nullptr);
  Tick(0);
  EXPECT_EQ(Named("ha"), nullptr);
}

// Hurry and the effect-skip option end character fades and moves on the next
// tick; the held fast-forward input does not (the story screen hurries them).
TEST_F(CharaManagerTest, HurryAndEffectSkipEndFadesAndMovesFastForwardDoesNot) {
  Char("ha normal st01");
  Settle();
  platform::HeadlessWindow window;
  AppContext().window = &window;
  // Holding the control key on the headless window gives the fast-forward input; ten milliseconds
  // later the change and the move are still running.
  window.Apply({0, platform::HeadlessInputEvent::Kind::KeyDown, platform::VK_CONTROL, 0});
  Char("ha smile");
  Send(ADVMSG_CHARMOVE, "ha 100 0 0 1000");
  Tick(10);
  EXPECT_TRUE(chara_->IsBusy());

  // The hurry message takes effect on the next tick. The move ends at 612, the fade ends with the
  // new picture fully opaque, and sprite 2 is hidden.
  Send(ADVMSG_HURRY, nullptr, 1);
  Tick(1);
  EXPECT_FALSE(Named("ha")->IsBusy());
  EXPECT_EQ(Named("ha")->GetX(), 612.0f);
  EXPECT_STREQ(Named("ha")->Record().slots[2], "smile");
  EXPECT_EQ(Named("ha")->Sprite(Named("ha")->GetActiveSprite())->GetOpacity(), 255);
  EXPECT_FALSE(Named("ha")->Sprite(2)->IsVisible());

  // The info layer is made with the save root set to the game folder when that folder was built.
  // Its effectSkip setting alone ends the next change and move within one 1 ms tick. The setting
  // is cleared and the layer deleted before the save root is reset.
  SetSaveRoot(game_.ok() ? "." : "");
  auto* info = new CInfoLayer(scene_.Root());
  info->Settings().effectSkip = 1;
  Char("ha normal");
  Send(ADVMSG_CHARMOVE, "ha -100 0 0 1000");
  Tick(1);
  EXPECT_FALSE(Named("ha")->IsBusy());
  EXPECT_EQ(Named("ha")->GetX(), 412.0f);
  info->Settings().effectSkip = 0;
  delete info;
  SetSaveRoot("");
}

// An emotion needs exactly a name and two coordinate words: too few words, a non-number and too
// many words each raise a box. A name with no frame raises a different box. None of these attach a
// mark.
TEST_F(CharaManagerTest, EmotionsNeedThreeWordsAndACharacterOnScreen) {
  Char("ha normal st01");
  Settle();
  Send(ADVMSG_EMO_QUESTION, "ha 10");
  Send(ADVMSG_EMO_QUESTION, "ha 10 x");
  Send(ADVMSG_EMO_QUESTION, "ha 10 20 30");
  EXPECT_EQ(dialogs_.boxes.size(), 3u);
  Send(ADVMSG_EMO_QUESTION, "hb 10 20");
  ASSERT_EQ(dialogs_.boxes.size(), 4u);
  EXPECT_NE(dialogs_.boxes[0], dialogs_.boxes[3]);
  EXPECT_EQ(Named("ha")->Emotion(), nullptr);

  Send(ADVMSG_EMO_QUESTION, "ha 10 -20");
  ASSERT_NE(Named("ha")->Emotion(), nullptr);
  EXPECT_EQ(Named("ha")->GetEmotionKind(), ADVMSG_EMO_QUESTION);
  EXPECT_EQ(Named("ha")->Emotion()->GetId(), 10);
  EXPECT_STREQ(Named("ha")->Emotion()->GetName(), "CCharaQuestionEmotion");
  // The mark stands on the head: x + 10, y - H * scale / 2 - 20.
  EXPECT_EQ(Named("ha")->Emotion()->GetX(), 522.0f);
  EXPECT_NEAR(Named("ha")->Emotion()->GetY(), 519 - 80 * 0.75f / 2 - 20, 1e-3);
  EXPECT_NEAR(Named("ha")->Emotion()->GetYOffset(), -25.0f, 1e-3);
  // Sending NOTE or SIGH after GLAD leaves the frame with no mark and kind -1, and raises no box.
  for (int kind : {ADVMSG_EMO_NOTE, ADVMSG_EMO_SIGH}) {
    Send(ADVMSG_EMO_GLAD, "ha 0 0");
    ASSERT_NE(Named("ha")->Emotion(), nullptr);
    Send(kind, "ha 0 0");
    EXPECT_EQ(Named("ha")->Emotion(), nullptr) << kind;
    EXPECT_EQ(Named("ha")->GetEmotionKind(), -1);
  }
  Send(ADVMSG_EMO_THUNDER, "ha 0 0");
  // Deleting by name ignores case. Removing the mark leaves the frame's other three children, and
  // no box is raised after the bad commands above.
  Send(ADVMSG_EMO_DELETE, "HA");
  EXPECT_EQ(Named("ha")->Emotion(), nullptr);
  EXPECT_EQ(Named("ha")->GetChildCount(), 3);
  EXPECT_EQ(dialogs_.boxes.size(), 4u);
}

// Every mark is attached with offsets 0 0, so its pictures are compared with the emotion's own x
// and y.
TEST_F(CharaManagerTest, EmotionTimings) {
  Char("ha normal st01");
  Settle();
  // Sweat 1 runs once.
  Send(ADVMSG_EMO_SWEAT1, "ha 0 0");
  CCharaBaseEmotion* sweat = Named("ha")->Emotion();
  auto* drop = static_cast<C3DSpriteLayer*>(sweat->GetChildAt(0));
  // At 500 ms the drop's opacity has fallen by 127 and it has moved 25 along y. At 1000 ms it is
  // transparent, and after one more tick its phase is gone, so it stays at 50.
  Tick(500);
  EXPECT_EQ(drop->GetOpacity(), 255 - 127);
  EXPECT_NEAR(drop->offsetY - sweat->GetY(), 25.0f, 1e-3);
  Tick(500);
  EXPECT_EQ(drop->GetOpacity(), 0);
  Tick(1);
  EXPECT_EQ(sweat->FindPhase(0), nullptr);
  Tick(2000);
  EXPECT_NEAR(drop->offsetY - sweat->GetY(), 50.0f, 1e-3);

  // The question mark swings every 500 ms.
  Send(ADVMSG_EMO_QUESTION, "ha 0 0");
  CCharaBaseEmotion* question = Named("ha")->Emotion();
  auto* mark = static_cast<C3DSpriteLayer*>(question->GetChildAt(0));
  EXPECT_EQ(mark->offsetX, question->GetX() + 20);
  EXPECT_EQ(mark->GetRotation(), 0.0f);
  // The mark sits at +20 with no rotation for the first 499 ms. At exactly 500 ms it flips to -20
  // and 40 degrees, and 500 ms later its rotation is back to 0.
  Tick(499);
  EXPECT_EQ(mark->GetRotation(), 0.0f);
  Tick(1);
  EXPECT_EQ(mark->offsetX, question->GetX() - 20);
  EXPECT_EQ(mark->GetRotation(), 40.0f);
  Tick(500);
  EXPECT_EQ(mark->GetRotation(), 0.0f);

  // Thunder jumps every 250 ms.
  Send(ADVMSG_EMO_THUNDER, "ha 0 0");
  CCharaBaseEmotion* thunder = Named("ha")->Emotion();
  auto* bolt = static_cast<C3DSpriteLayer*>(thunder->GetChildAt(0));
  // The bolt jumps to +40, +50 at 250 ms and returns to the emotion's own x at 500 ms.
  Tick(250);
  EXPECT_EQ(bolt->offsetX, thunder->GetX() + 40);
  EXPECT_EQ(bolt->offsetY, thunder->GetY() + 50);
  Tick(250);
  EXPECT_EQ(bolt->offsetX, thunder->GetX());

  // Glad shows its two pictures in turn.
  Send(ADVMSG_EMO_GLAD, "ha 0 0");
  CCharaBaseEmotion* glad = Named("ha")->Emotion();
  EXPECT_TRUE(glad->GetChildAt(0)->IsVisible());
  EXPECT_FALSE(glad->GetChildAt(1)->IsVisible());
  // GLAD shows its first picture, then swaps to the second after 500 ms.
  Tick(500);
  EXPECT_FALSE(glad->GetChildAt(0)->IsVisible());
  EXPECT_TRUE(glad->GetChildAt(1)->IsVisible());
}

// A local generator seeded with 0 must draw the same numbers the program's generator uses. The low
// bit of each draw picks the side: 0 for the picture at +40 and 1 for the one at -40. Both
// pictures start hidden, and a new rise starts every 500 ms.
TEST_F(CharaManagerTest, Indignation2TakesItsSideFromTheProgramsGenerator) {
  Char("ha normal st01");
  Settle();
  Send(ADVMSG_EMO_INDIGNATION2, "ha 0 0");
  CCharaBaseEmotion* mark = Named("ha")->Emotion();
  EXPECT_FALSE(mark->GetChildAt(0)->IsVisible());
  EXPECT_FALSE(mark->GetChildAt(1)->IsVisible());
  CMersenneTwister expected(0);
  Tick(500);
  for (int round = 0; round < 6; ++round) {
    const int side = static_cast<int>(expected.Next() & 1);
    auto* picture = static_cast<C3DSpriteLayer*>(mark->GetChildAt(side));
    EXPECT_TRUE(picture->IsVisible()) << round;
    EXPECT_EQ(picture->GetOpacity(), 255);
    EXPECT_EQ(picture->offsetX, mark->GetX() + (side == 0 ? 40 : -40)) << round;
    Tick(250);
    // Halfway through a 500 ms rise, the picture has moved a further 40 * sin(pi/4), about 28.28,
    // outward and up. Its opacity has halved to 128.
    const float s = std::sin(std::numbers::pi_v<float> / 4);
    EXPECT_NEAR(picture->offsetX, mark->GetX() + (side == 0 ? 1 : -1) * (40 + 40 * s), 1e-3);
    EXPECT_NEAR(picture->offsetY, mark->GetY() - 40 * s, 1e-3);
    EXPECT_EQ(picture->extraOffsetY, 0.0f);
    EXPECT_EQ(picture->GetOpacity(), 255 - 127);
    Tick(250);  // the rise ends as the next one starts
  }
}

// ha is shown under the sepia filter and hb without one. hb's glad mark is attached and its move
// is caught halfway, so the block holds a filter, an emotion and a place between two targets.
TEST_F(CharaManagerTest, SaveRoundTripShowsTheSceneWithoutAFade) {
  Send(ADVMSG_EVENING, nullptr);
  Send(CCharaManager::kMsgFilter, "sepia", 0);
  Char("ha normal st01 -60 -150");
  Send(CCharaManager::kMsgFilter, "", 0);
  Char("hb normal st01 60 -150 100");
  Settle();
  Send(ADVMSG_EMO_GLAD, "hb 5 -5");
  Send(ADVMSG_CHARMOVE, "hb 200 -150 100 1000");
  Tick(500);
  std::vector<uint8_t> block;
  chara_->WriteBlock(block);

  auto* fresh = new CCharaManager(scene_.Root(), 5);
  size_t pos = 0;
  // The first read only checks the block: it must consume all of it and change nothing. The second
  // read applies it with no fade, so the fresh manager is idle at once. hb stands where the
  // original one stood mid-move, at z -400 - 100 = -500, and writing again yields the same bytes.
  ASSERT_TRUE(fresh->ReadBlock(block, pos, false));
  EXPECT_EQ(pos, block.size());
  EXPECT_EQ(fresh->FindByName("ha"), nullptr);  // checking changes nothing
  pos = 0;
  ASSERT_TRUE(fresh->ReadBlock(block, pos, true));
  EXPECT_EQ(pos, block.size());
  EXPECT_EQ(fresh->GetTimeOfDay(), "evening");
  EXPECT_FALSE(fresh->IsBusy());
  CCharaFrame* hb = fresh->FindByName("hb");
  ASSERT_NE(hb, nullptr);
  EXPECT_EQ(hb->GetX(), Named("hb")->GetX());
  EXPECT_EQ(hb->GetZ(), -500.0f);
  EXPECT_EQ(hb->GetEmotionKind(), ADVMSG_EMO_GLAD);
  EXPECT_EQ(hb->GetEmotionOffsetX(), 5.0f);
  EXPECT_EQ(hb->Sprite(hb->GetActiveSprite())->GetOpacity(), 255);
  EXPECT_EQ(fresh->FindByName("ha")->GetFilter(), "sepia");
  EXPECT_STREQ(fresh->FindByName("ha")->Record().slots[2], "normal");
  EXPECT_EQ(fresh->FindByName("ha")->GetX(), 452.0f);
  std::vector<uint8_t> again;
  fresh->WriteBlock(again);
  EXPECT_EQ(again, block);
}

// The question mark gives the block an emotion to damage; emptyBlock comes from a manager with no
// characters.
TEST_F(CharaManagerTest, DamagedBlocksChangeNothing) {
  Char("ha normal st01");
  Settle();
  Send(ADVMSG_EMO_QUESTION, "ha 0 0");
  std::vector<uint8_t> block;
  chara_->WriteBlock(block);
  std::vector<uint8_t> emptyBlock;
  auto* fresh = new CCharaManager(scene_.Root(), 5);
  fresh->WriteBlock(emptyBlock);
  // Every cut is refused, with the position left where it was.
  for (size_t size = 0; size < block.size(); ++size) {
    std::vector<uint8_t> cut(block.begin(), block.begin() + static_cast<ptrdiff_t>(size));
    size_t pos = 0;
    EXPECT_FALSE(chara_->ReadBlock(cut, pos, true)) << size;
    EXPECT_EQ(pos, 0u);
  }
  EXPECT_NE(Named("ha"), nullptr);
  const size_t record = 4 + 3 + 2;  // "day", the shown and filter bytes
  struct Damage {
    size_t at;
    uint8_t value;
  } damages[] = {
      {0, 200},                  // time-of-day length
      {4, 'x'},                  // time-of-day name
      {7, 2},                    // shown flag
      {8, 7},                    // filter flag
      {record + 97 + 12, 0x44},  // emotion kind
      {record + 97 + 3, 0xFF},   // x is not a number
  };
  // The live manager must refuse each damaged block in apply mode and a fresh manager in check
  // mode, so neither ha nor its mark changes.
  for (const Damage& d : damages) {
    std::vector<uint8_t> bad = block;
    bad[d.at] = d.value;
    if (d.at == record + 97 + 3) bad[d.at - 1] = 0xFF;  // exponent all ones: NaN
    size_t pos = 0;
    EXPECT_FALSE(chara_->ReadBlock(bad, pos, true)) << d.at;
    EXPECT_FALSE(fresh->ReadBlock(bad, pos, false)) << d.at;
  }
  EXPECT_NE(Named("ha"), nullptr);
  EXPECT_NE(Named("ha")->Emotion(), nullptr);
  // A position past the end, and a block after other data.
  size_t pos = block.size() + 1;
  EXPECT_FALSE(chara_->ReadBlock(block, pos, true));
  std::vector<uint8_t> joined = {9, 9, 9};
  joined.insert(joined.end(), emptyBlock.begin(), emptyBlock.end());
  pos = 3;
  EXPECT_TRUE(chara_->ReadBlock(joined, pos, true));
  EXPECT_EQ(pos, joined.size());
  EXPECT_EQ(Named("ha"), nullptr);
}

}  // namespace
}  // namespace velmora::test
