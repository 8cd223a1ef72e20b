// The transition effects drawn on the reference device between two picture
// screens, at a quarter, half and three quarters of the duration. Each golden
// holds the three moments side by side, scaled down by 8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adv/EffectScreenFrameLayer.h"
#include "layer/FillLayer.h"
#include "layer/LayerTestSupport.h"
#include "layer/SpriteLayer.h"
#include "support/Golden.h"

namespace velmora::test {
namespace {

// The screen size divided by 8 each way gives the size of one moment in the strip.
constexpr int kScale = 8;
constexpr int kSmallW = kScreenWidth / kScale;
constexpr int kSmallH = kScreenHeight / kScale;

// Box average of kScale x kScale pixels, appended at column `slot` of a
// three-wide strip.
void Shrink(const std::vector<uint32_t>& pixels, int slot, std::vector<uint32_t>& strip) {
  // Each output pixel averages an 8x8 block one byte channel at a time; a sum of 64 bytes fits
  // easily in 32 bits. Alpha is forced to 0xFF afterwards.
  for (int y = 0; y < kSmallH; ++y) {
    for (int x = 0; x < kSmallW; ++x) {
      uint32_t sum[4] = {};
      for (int dy = 0; dy < kScale; ++dy) {
        for (int dx = 0; dx < kScale; ++dx) {
          uint32_t p = pixels[static_cast<size_t>(y * kScale + dy) * kScreenWidth + x * kScale + dx];
          for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
        }
      }
      uint32_t out = 0;
      for (int c = 0; c < 4; ++c) out |= (sum[c] / (kScale * kScale)) << (8 * c);
      // The strip is three moments wide, so a row holds 3 * kSmallW pixels and slot picks which
      // third.
      strip[static_cast<size_t>(y) * kSmallW * 3 + slot * kSmallW + x] = out | 0xFF000000u;
    }
  }
}

struct EffectCase {
  const char* golden;
  int kind;
  const char* mask;
};

// Each parameter names a golden, an effect kind and an optional mask path.
class EffectGoldenTest : public ::testing::TestWithParam<EffectCase> {
 protected:
  EffectGoldenTest() : clockScope_(clock_) {}

  // Builds a screen with a full-screen fill of the given colour and one picture on top at x, y.
  CScreenLayer* PictureScreen(int id, uint32_t colour, const char* picture, int x, int y) {
    auto* screen = new CScreenLayer(scene_.Root(), id);
    auto* fill = new CFillLayer(screen, 1);
    fill->SetColour(colour);
    fill->SetRectXYWH(0, 0, kScreenWidth, kScreenHeight);
    fill->SetVisible(true);
    auto* sprite = new CSpriteLayer(screen, 2);
    EXPECT_TRUE(sprite->LoadImage(picture, false));
    sprite->Move(x, y);
    sprite->SetVisible(true);
    return screen;
  }

  platform::ManualClock clock_{1000};
  platform::ScopedClock clockScope_;
  ScopedGameFolder game_;
  ScopedLayerScene scene_{0x000000};
};

TEST_P(EffectGoldenTest, QuarterHalfAndThreeQuarters) {
  ASSERT_TRUE(game_.ok());
  const EffectCase& c = GetParam();
  // The two screens differ in colour, picture and place, and the after screen also gets a spot
  // picture, so both sides can be told apart in every effect.
  CScreenLayer* before = PictureScreen(10, 0x2050A0, ".\\Screen.pak|Title|back.png", 80, 120);
  CScreenLayer* after = PictureScreen(11, 0xE0C040, ".\\Screen.pak|Title|checker.png", 600, 100);
  auto* spot = new CSpriteLayer(after, 3);
  ASSERT_TRUE(spot->LoadImage(".\\Screen.pak|Title|spot.png", false));
  spot->Move(860, 420);
  spot->SetVisible(true);
  auto* layer = new CEffectScreenFrameLayer(scene_.Root());
  before->SetVisible(true);
  scene_.Manager().SetCurrentScreen(before);

  // Kind, mask, target screen and duration are all set before StartTransition. HasMask must be
  // true exactly when a mask path was given.
  layer->SetEffectKind(c.kind);
  layer->SetMaskPath(c.mask);
  layer->SetToScreen(after);
  layer->SetDuration(1000);
  ASSERT_TRUE(layer->StartTransition());
  EXPECT_EQ(layer->HasMask(), c.mask != nullptr);

  std::vector<uint32_t> strip(static_cast<size_t>(kSmallW) * 3 * kSmallH);
  std::vector<uint32_t> pixels;
  // Each step advances 250 ms of the 1000 ms duration, so the moments fall at 250, 500 and 750 ms.
  // GetElapsed confirms each one before rendering.
  for (int slot = 0; slot < 3; ++slot) {
    clock_.Advance(250);
    scene_.Manager().TickLayers();
    ASSERT_EQ(layer->GetElapsed(), 250 * (slot + 1));
    ASSERT_TRUE(scene_.Render(pixels));
    Shrink(pixels, slot, strip);
  }
  // The last argument is the comparison tolerance passed to MatchesGoldenArgb.
  EXPECT_TRUE(MatchesGoldenArgb("adv", c.golden, strip.data(), kSmallW * 3, kSmallH, {2, 0.002}));
}

// Kinds 0, 1 and 6 run with and without a mask and kind 3 without one. Kind 5 is checked against
// its own golden. Each test is named after its golden.
INSTANTIATE_TEST_SUITE_P(Kinds, EffectGoldenTest,
                         ::testing::Values(EffectCase{"effect0", 0, nullptr},
                                           EffectCase{"effect0_mask", 0, ".\\Screen.pak|Mask|ramp.png"},
                                           EffectCase{"effect1", 1, nullptr},
                                           EffectCase{"effect1_mask", 1, ".\\Screen.pak|Mask|ramp.png"},
                                           EffectCase{"effect3", 3, nullptr}, EffectCase{"effect6", 6, nullptr},
                                           EffectCase{"effect6_mask", 6, ".\\Screen.pak|Mask|iris.png"},
                                           EffectCase{"effect_unknown_as_0", 5, nullptr}),
                         [](const auto& info) { return std::string(info.param.golden); });

// With no time at all every effect shows its end state before the first tick.
TEST(EffectEndStateTest, DurationZeroDrawsTheNewScreen) {
  platform::ManualClock clock{1000};
  platform::ScopedClock clockScope(clock);
  ScopedLayerScene scene(0);
  auto* before = new CScreenLayer(scene.Root(), 10);
  auto* beforeFill = new CFillLayer(before, 1);
  beforeFill->SetColour(0xFF0000);
  beforeFill->SetRectXYWH(0, 0, kScreenWidth, kScreenHeight);
  beforeFill->SetVisible(true);
  auto* after = new CScreenLayer(scene.Root(), 11);
  auto* afterFill = new CFillLayer(after, 1);
  afterFill->SetColour(0x0000FF);
  afterFill->SetRectXYWH(0, 0, kScreenWidth, kScreenHeight);
  afterFill->SetVisible(true);
  auto* layer = new CEffectScreenFrameLayer(scene.Root());
  // Each kind starts with the before screen shown and the after screen hidden, and reuses the same
  // effect layer.
  for (int kind : {0, 1, 3, 6}) {
    SCOPED_TRACE(kind);
    before->SetVisible(true);
    after->SetVisible(false);
    scene.Manager().SetCurrentScreen(before);
    layer->SetEffectKind(kind);
    layer->SetToScreen(after);
    layer->SetDuration(0);
    ASSERT_TRUE(layer->StartTransition());
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(scene.Render(pixels));
    // The screen's middle, which every effect covers with the new picture.
    EXPECT_EQ(pixels[288 * kScreenWidth + 400] & 0xFFFFFF, 0x0000FFu);
    // A single tick after the zero-length start must end the transition.
    scene.Manager().TickLayers();
    EXPECT_FALSE(layer->IsRunning());
  }
}

}  // namespace
}  // namespace velmora::test
