// Pictures of layer trees drawn on the reference device, compared with
// tests/golden/layer/. Each scene is drawn the way the frame thread renders:
// begin the frame, draw the tree into the root's target and that onto the
// output rectangle, then the back buffer's 1024x576 is read.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/GraphicsDevice.h"
#include "layer/BoundingLayer.h"
#include "layer/FillLayer.h"
#include "layer/LayerCodes.h"
#include "layer/LayerGraphics.h"
#include "layer/LayerTestSupport.h"
#include "layer/LayoutBuilder.h"
#include "layer/MsgboxLayer.h"
#include "layer/PoligonLayer.h"
#include "layer/RenderTargetLayer.h"
#include "layer/Sprite3DLayer.h"
#include "layer/SpriteLayer.h"
#include "layer/StringLayer.h"
#include "layer/TopRenderLayer.h"
#include "support/Golden.h"

namespace velmora::test {
namespace {

class LayerGoldenTest : public ::testing::Test {
 protected:
  LayerGoldenTest() : clockScope_(clock_) {}

  // Draws a frame and returns the logical screen as 0xAARRGGBB words.
  std::vector<uint32_t> Render() {
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(scene_.Render(pixels));
    return pixels;
  }

  // A visible screen under the root with the title layout built in it.
  CScreenLayer* TitleScreen() {
    auto* screen = new CScreenLayer(scene_.Root(), 0);
    EXPECT_EQ(BuildLayout(screen, ".\\Screen.pak|Title|"), 8);
    screen->SetVisible(true);
    return screen;
  }
  CSpriteLayer* Sprite(CFrameLayer* screen, int id) { return dynamic_cast<CSpriteLayer*>(screen->FindChild(id)); }

  platform::ManualClock clock_{1000};
  platform::ScopedClock clockScope_;
  ScopedGameFolder game_;
  ScopedLayerScene scene_{0x101018};
};

TEST_F(LayerGoldenTest, ScreenFromLayoutWithDrawTypesRotationAndMagnification) {
  ASSERT_TRUE(game_.ok());
  ASSERT_TRUE(scene_.Graphics().HasDevice());
  CScreenLayer* screen = TitleScreen();
  // The background shows a part of its (tiled, 600-wide) picture, moved.
  CSpriteLayer* back = Sprite(screen, 1);
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(back->HasImage());
  back->SetSourceRect({100, 20, 600, 300});
  back->Move(300, 30);
  Sprite(screen, 3)->SetDrawType(1);  // added, weighted by its alpha
  Sprite(screen, 3)->Move(560, 150);
  Sprite(screen, 5)->SetDrawType(3);  // multiplied over the background
  Sprite(screen, 5)->Move(400, 60);
  Sprite(screen, 4)->SetRotation(30);
  Sprite(screen, 6)->SetMagnification(1.5f, 0.75f);
  Sprite(screen, 7)->SetRotation(-90);
  Sprite(screen, 7)->SetMagnification(2.0f, 2.0f);
  Sprite(screen, 2)->SetOpacity(128);
  auto pixels = Render();
  EXPECT_TRUE(MatchesGoldenArgb("layer", "layout_screen", pixels.data(), kScreenWidth, kScreenHeight));
}

TEST_F(LayerGoldenTest, RenderTargetLayerZoomedAndMasked) {
  ASSERT_TRUE(game_.ok());
  CScreenLayer* screen = TitleScreen();
  Sprite(screen, 1)->SetVisible(false);
  // A render-target layer over the screen: its own subtree is a dark fill, a
  // checker and a spot, zoomed to 150 % around the screen's centre and faded
  // in from left to right by a grey ramp.
  auto* rt = new CRenderTargetLayer(screen, 50);
  rt->SetTarget("LayerTestTarget");
  auto* fill = new CFillLayer(rt, 3);
  fill->SetColour(0x204020);
  fill->SetVisible(true);
  auto* checker = new CSpriteLayer(rt, 1);
  ASSERT_TRUE(checker->LoadImage(".\\Screen.pak|Title|checker.png", false));
  checker->Move(420, 240);
  checker->SetVisible(true);
  auto* spot = new CSpriteLayer(rt, 2);
  ASSERT_TRUE(spot->LoadImage(".\\Screen.pak|Title|spot.png", false));
  spot->Move(500, 260);
  spot->SetVisible(true);
  rt->SetVisible(true);
  // The zoom runs as a phase; the manual clock takes it to its end.
  rt->SendMessage(kMsgZoomTo, 150, 0);
  clock_.Advance(600);
  scene_.Manager().TickLayers();
  LayerRect r;
  rt->GetRect(r);
  EXPECT_EQ(r, (LayerRect{512 - 768, 288 - 432, 512 + 768, 288 + 432}));
  ASSERT_TRUE(rt->SetMask(".\\Screen.pak|Mask|ramp.png"));
  auto pixels = Render();
  EXPECT_TRUE(MatchesGoldenArgb("layer", "render_target_zoom_mask", pixels.data(), kScreenWidth, kScreenHeight));

  // Hidden and shown again, the layer rebuilds its target and draws the same.
  rt->SetVisible(false);
  EXPECT_EQ(rt->GetTarget()->Texture(), nullptr);
  rt->SetVisible(true);
  auto again = Render();
  EXPECT_EQ(again, pixels);

  // A screen shown again leaves a hidden layer without a target until the
  // layer itself is shown.
  rt->SetVisible(false);
  screen->Broadcast(kBroadcastShown, 0, 0);
  EXPECT_EQ(rt->GetTarget()->Texture(), nullptr);
  rt->SetVisible(true);
  EXPECT_NE(rt->GetTarget()->Texture(), nullptr);
  EXPECT_EQ(Render(), pixels);
}

TEST_F(LayerGoldenTest, MessageBoxOverAScreen) {
  ASSERT_TRUE(game_.ok());
  TitleScreen();
  auto* box = new CMsgboxLayer(scene_.Root(), "mbyesno", nullptr);
  ASSERT_TRUE(box->IsDesignLoaded());
  box->SetVisible(true);
  scene_.Manager().RouteMouse(kMouseMove, 0, 590, 330);  // hover "no": its highlight shows
  auto pixels = Render();
  EXPECT_TRUE(MatchesGoldenArgb("layer", "message_box", pixels.data(), kScreenWidth, kScreenHeight));
}

TEST_F(LayerGoldenTest, StringLayerWithOutlineAndTwoColourFillInJapanese) {
  ASSERT_TRUE(game_.ok());
  auto* screen = new CScreenLayer(scene_.Root(), 0);
  screen->SetVisible(true);
  // "ゲームを終了しますか？"
  const char* text = "\x83\x51\x81\x5b\x83\x80\x82\xf0\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81\x48";
  struct Case {
    int style, alignment, y;
    float scale, rotation;
  } cases[] = {
      {0x21, 0, 40, 1.0f, 0},                                 // outline, two-colour fill
      {0x11, kStringCentreX, 140, 1.0f, 0},                   // shadow, two-colour fill, centred
      {0x20, 0, 240, 1.0f, 0},                                // outline, flat fill
      {0x10, kStringCentreX | kStringCentreY, 330, 1.5f, 8},  // shadow, flat, scaled and turned
  };
  int id = 1;
  for (const Case& c : cases) {
    auto* layer = new CStringLayer(screen, id++);
    layer->SetRectXYWH(40, c.y, 900, 80);
    layer->SetCellSize(16, 32);
    layer->SetStyle(c.style);
    layer->SetAlignment(c.alignment);
    layer->SetOutlineColour(0xFF802000);
    layer->SetUpperColour(0xFFFFFF80);
    layer->SetLowerColour(0xFFFF4040);
    layer->SetScale(c.scale);
    layer->SetRotation(c.rotation);
    layer->SetVisible(true);
    layer->SetText(text);
    ASSERT_NE(layer->GetImage(), nullptr) << "no text picture";
    EXPECT_EQ(layer->GetTextWidth(), 16 * 22);
    EXPECT_EQ(layer->GetTextHeight(), 32);
  }
  auto* special = new CStringLayer(screen, 9);
  special->SetRectXYWH(40, 480, 40, 40);
  special->SetVisible(true);
  special->SetSpecialChar(7);
  EXPECT_STREQ(special->GetName(), ".\\Screen.pak|SPChar|07.png");
  ASSERT_NE(special->GetImage(), nullptr);
  EXPECT_EQ(special->GetTextWidth(), 20);
  auto pixels = Render();
  EXPECT_TRUE(MatchesGoldenArgb("layer", "string_layers", pixels.data(), kScreenWidth, kScreenHeight));
}

TEST_F(LayerGoldenTest, FillTriangleOutlineAnd3DSprites) {
  ASSERT_TRUE(game_.ok());
  auto* screen = new CScreenLayer(scene_.Root(), 0);
  screen->SetVisible(true);
  auto* fill = new CFillLayer(screen, 1);
  fill->SetColour(0x3060C0);
  fill->SetRectXYWH(40, 40, 200, 120);
  fill->SetOpacity(160);
  fill->SetVisible(true);
  // A shaded triangle turned by 20 degrees around its rectangle's centre.
  auto* triangle = new CPoligonLayer(screen);
  triangle->vertices[0] = {100, 0, 0};
  triangle->vertices[1] = {200, 160, 0};
  triangle->vertices[2] = {0, 160, 0};
  triangle->rotation = 20;
  triangle->Move(300, 40);
  triangle->Resize(200, 160);
  triangle->SetVisible(true);
  EXPECT_STREQ(triangle->GetName(), "CRenderLayer");
  EXPECT_EQ(triangle->GetId(), 1);
  // The same picture at three depths: nearer is larger.
  const float depths[] = {-224, -500, -100};
  for (int i = 0; i < 3; ++i) {
    auto* sprite = new C3DSpriteLayer(screen, 10 + i);
    ASSERT_TRUE(sprite->LoadImage(".\\Screen.pak|Title|checker.png", false));
    sprite->Move(0, 0);
    sprite->offsetX = 200.0f + 250 * i;
    sprite->offsetY = 420;
    sprite->depthZ = depths[i];
    sprite->SetMagnification(2.0f, 2.0f);  // 2 x 0.5: one world unit per picture pixel
    sprite->SetRotation(i == 2 ? 45.0f : 0.0f);
    sprite->SetVisible(true);
  }
  auto* bounding = new CBoundingLayer(screen);
  bounding->SetVisible(true);
  bounding->SendMessage(kMsgTrackLayer, 0, reinterpret_cast<LayerParam>(fill));
  auto pixels = Render();
  EXPECT_TRUE(MatchesGoldenArgb("layer", "fill_triangle_3d", pixels.data(), kScreenWidth, kScreenHeight));
}

}  // namespace
}  // namespace velmora::test
