// The wait cursor drawn on the reference device a quarter of the way into
// its swing: the picture turned 20 degrees around its centre.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "adv/WaitCursor.h"
#include "gfx/GraphicsDevice.h"
#include "layer/FillLayer.h"
#include "layer/LayerTestSupport.h"
#include "layer/SpriteLayer.h"
#include "support/Golden.h"

namespace velmora::test {
namespace {

TEST(WaitCursorGoldenTest, TurnedTwentyDegreesAQuarterSecondAfterShowing) {
  platform::ManualClock clock{1000};
  platform::ScopedClock clockScope(clock);
  ScopedGameFolder game;
  ASSERT_TRUE(game.ok());
  ScopedLayerScene scene(0x202040);
  auto* cursor = new Velmora_CWaitCursor(scene.Root());
  cursor->SetRectXYWH(900, 500, 27, 36);
  ASSERT_TRUE(cursor->Picture()->HasImage());
  cursor->SetVisible(true);
  clock.Advance(250);
  scene.Root()->TickPhases();
  ASSERT_NEAR(cursor->Picture()->GetRotation(), 20.0f, 0.01f);

  std::vector<uint32_t> pixels;
  ASSERT_TRUE(scene.Render(pixels));
  // The cursor's rect with room for the turned corners.
  const int width = 48;
  const int height = 52;
  const std::vector<uint32_t> area = CropScreen(pixels, 890, 492, width, height);
  EXPECT_TRUE(MatchesGoldenArgb("adv", "wait_cursor_250ms", area.data(), width, height));
}

}  // namespace
}  // namespace velmora::test
