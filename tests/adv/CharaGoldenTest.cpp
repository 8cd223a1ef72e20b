// Characters drawn on the reference device with the manual clock and seed 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adv/CharaTestSupport.h"
#include "gfx/GraphicsDevice.h"

namespace velmora::test {
namespace {

using CharaGoldenTest = CharaFixture;

// Two characters and a close-up at the same depth: the close-up in front,
// drawn flat (its scale is exactly 1); the later of the two others in front.
TEST_F(CharaGoldenTest, TwoCharactersAndACloseUpAtEqualDepth) {
  Char("ha normal st01 0 -150");
  Tick(5);
  Char("hb normal st01 12 -150");
  Tick(5);
  Char("ha_b normal st01 -20 -128");
  Settle();
  CCharaFrame* closeUp = Named("ha_b");
  ASSERT_TRUE(closeUp->Sprite(closeUp->GetActiveSprite())->IsFlat());
  LayerRect rect;
  closeUp->Sprite(closeUp->GetActiveSprite())->GetRect(rect);
  // left = (x - 512) * 2 + 512 - W / 2, top = (y - 288) * 2 + 288 - 174 - H.
  EXPECT_EQ(rect, (LayerRect{442, 220, 502, 320}));
  EXPECT_FALSE(Named("ha")->Sprite(Named("ha")->GetActiveSprite())->IsFlat());
  const std::vector<uint32_t> area = Area(400, 160, 200, 200);
  EXPECT_TRUE(MatchesGoldenArgb("adv", "chara_equal_depth", area.data(), 200, 200));
}

// A change halfway through the fade of the one before: the old picture
// fades out over the newest one's shape, held solid where the new one covers it.
TEST_F(CharaGoldenTest, AChangeMidFade) {
  Char("ha normal st01 0 -150");
  Settle();
  Send(ADVMSG_CHAR_ET, nullptr, 1000);
  Char("ha smile");
  Tick(500);
  const std::vector<uint32_t> half = Area(472, 260, 80, 100);
  EXPECT_TRUE(MatchesGoldenArgb("adv", "chara_fade_half", half.data(), 80, 100));
  // Another change now: the half-shown picture is kept under the next one.
  Char("ha normal");
  Tick(125);
  const std::vector<uint32_t> again = Area(472, 260, 80, 100);
  EXPECT_TRUE(MatchesGoldenArgb("adv", "chara_fade_changed", again.data(), 80, 100));
}

TEST_F(CharaGoldenTest, AMoveMidWay) {
  Char("ha normal st01 -60 -150");
  Char("hb normal st01 60 -150 -200");
  Settle();
  Send(ADVMSG_CHARMOVE, "ha 60 -150 200 1000 0");
  Tick(500);
  EXPECT_EQ(Named("ha")->GetX(), 512.0f);
  EXPECT_EQ(Named("ha")->GetZ(), -500.0f);
  const std::vector<uint32_t> area = Area(352, 200, 320, 180);
  EXPECT_TRUE(MatchesGoldenArgb("adv", "chara_move_half", area.data(), 320, 180));
}

// The eight marks side by side, a quarter and three quarters of a second in.
TEST_F(CharaGoldenTest, EveryEmotionAtTwoTimes) {
  const int kinds[] = {ADVMSG_EMO_PARTICLE1, ADVMSG_EMO_QUESTION, ADVMSG_EMO_INDIGNATION1, ADVMSG_EMO_INDIGNATION2,
                       ADVMSG_EMO_SWEAT1,    ADVMSG_EMO_SWEAT2,   ADVMSG_EMO_THUNDER,      ADVMSG_EMO_GLAD};
  for (int i = 0; i < 8; ++i) Char("k" + std::to_string(i) + " normal st01 " + std::to_string(-175 + 50 * i) + " -150");
  Settle();
  for (int i = 0; i < 8; ++i) Send(kinds[i], ("k" + std::to_string(i) + " 0 -40").c_str());
  for (int step = 0; step < 5; ++step) Tick(50);
  std::vector<uint32_t> area = Area(60, 280, 904, 140);
  EXPECT_TRUE(MatchesGoldenArgb("adv", "chara_emotions_250ms", area.data(), 904, 140));
  for (int step = 0; step < 10; ++step) Tick(50);
  area = Area(60, 280, 904, 140);
  EXPECT_TRUE(MatchesGoldenArgb("adv", "chara_emotions_750ms", area.data(), 904, 140));
}

// The stage camera moved right and in: the characters grow (nearer the
// camera), slide left and drop by the depth rule's smaller lift.
TEST_F(CharaGoldenTest, CharactersThroughAZoomedCamera) {
  Char("ha normal st01 0 -150");
  Char("hb normal st01 40 -150 -100");
  Settle();
  chara_->SetCamera(560, 300, 600);
  EXPECT_NEAR(Named("ha")->GetScaleX(), 0.675f, 1e-5);
  EXPECT_NEAR(Named("ha")->GetDepthYOffset(), -62.5f, 1e-3);
  const std::vector<uint32_t> area = Area(200, 150, 320, 200);
  EXPECT_TRUE(MatchesGoldenArgb("adv", "chara_camera_zoom", area.data(), 320, 200));
}

TEST_F(CharaGoldenTest, TheCameraIsSetAroundTheCharactersAndPutBack) {
  Char("ha normal st01 0 -150");
  Settle();
  CGraphicsDevice& graphics = scene_.Graphics();
  graphics.SetCameraEye(1, 2, -3);
  graphics.SetCameraTarget(4, 5, 6);
  chara_->SetCamera(600, 300, 400);
  EXPECT_NEAR(Named("ha")->GetScaleX(), 0.75f * (0.8f + 0.2f * 0 / 400), 1e-5);  // e = 0
  EXPECT_FALSE(Named("ha")->IsVisible());
  chara_->SetCamera(600, 300, 600);
  EXPECT_TRUE(Named("ha")->IsVisible());
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(scene_.Render(pixels));
  EXPECT_EQ(graphics.GetCameraEye().x, 1.0f);
  EXPECT_EQ(graphics.GetCameraEye().z, -3.0f);
  EXPECT_EQ(graphics.GetCameraTarget().y, 5.0f);
  EXPECT_EQ(graphics.GetCameraTarget().z, 6.0f);
}

}  // namespace
}  // namespace velmora::test
