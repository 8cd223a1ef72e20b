// The message text drawn on the reference device with real glyphs (rendered
// text and a picture character), compared with tests/golden/adv/.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adv/MessageStringLayer.h"
#include "gfx/GraphicsDevice.h"
#include "layer/FillLayer.h"
#include "layer/LayerTestSupport.h"
#include "layer/ScreenLayer.h"
#include "layer/StringLayer.h"
#include "scenario/AdvMessage.h"
#include "support/Golden.h"

namespace velmora::test {
namespace {

TEST(MessageStringGoldenTest, ColouredTextRubyPictureAndASecondLine) {
  platform::ManualClock clock{1000};
  platform::ScopedClock clockScope(clock);
  ScopedGameFolder game;
  ASSERT_TRUE(game.ok());
  ScopedLayerScene scene(0x101018);
  auto* screen = new CScreenLayer(scene.Root(), 0);
  screen->SetVisible(true);
  MessageTextSettings settings;
  settings.textSpeed = 0;
  auto* text = new CMessageStringLayer(screen, 4, &settings);
  text->SetRectXYWH(157, 423, 750, 125);
  text->SetVisible(true);
  text->SetColours(0xFFFFFF, 0xA0C0FF);
  // "<fontcolor>ゲーム</fontcolor>を<rb "しゅうりょう">終了</rb>\7しますか？\n「はい」"
  text->AppendText(
      "<fontcolor #ffff80 #ff4040>\x83\x51\x81\x5b\x83\x80</fontcolor>\x82\xf0"
      "<rb \"\x82\xb5\x82\xe4\x82\xa4\x82\xe8\x82\xe5\x82\xa4\">\x8f\x49\x97\xb9</rb>\\7"
      "\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81\x48\n\x81\x75\x82\xcd\x82\xa2\x81\x76");
  text->SendMessage(ADVMSG_WAIT_CLICK, 0, 0);

  const auto& glyphs = text->Glyphs();
  ASSERT_EQ(glyphs.size(), 22u);
  // Rendered glyphs are measured: a double-byte character is two cells of 13.
  EXPECT_EQ(glyphs[0]->GetTextWidth(), 26);
  EXPECT_EQ(glyphs[0]->GetTextHeight(), 26);
  EXPECT_TRUE(glyphs[12]->IsPictureMode());
  EXPECT_STREQ(glyphs[12]->GetName(), ".\\Screen.pak|SPChar|07.png");

  std::vector<uint32_t> pixels;
  ASSERT_TRUE(scene.Render(pixels));
  // The message window's rect only.
  const int width = 750;
  const int height = 125 + 20;
  const std::vector<uint32_t> window = CropScreen(pixels, 157, 423 - 20, width, height);
  EXPECT_TRUE(MatchesGoldenArgb("adv", "message_text", window.data(), width, height));
}

}  // namespace
}  // namespace velmora::test
