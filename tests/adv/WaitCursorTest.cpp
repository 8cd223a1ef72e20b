// The wait cursor's swing: the picture's rotation over one period and the
// next, through the program clock, and that hiding stops the swing.
#include <gtest/gtest.h>

#include <cstdint>

#include "adv/WaitCursor.h"
#include "layer/FrameLayer.h"
#include "layer/SpriteLayer.h"
#include "platform/Clock.h"

namespace velmora {
namespace {

class WaitCursorTest : public ::testing::Test {
 protected:
  platform::ManualClock clock_{5000};
  platform::ScopedClock clockScope_{clock_};
  CFrameLayer root_{nullptr, 0};
  Velmora_CWaitCursor* cursor_ = new Velmora_CWaitCursor(&root_);
};

TEST_F(WaitCursorTest, StartsHiddenWithAVisibleEmptyPictureAndNoSwing) {
  EXPECT_FALSE(cursor_->IsVisible());
  EXPECT_EQ(cursor_->GetId(), 8);
  ASSERT_NE(cursor_->Picture(), nullptr);
  EXPECT_TRUE(cursor_->Picture()->IsVisible());
  EXPECT_EQ(cursor_->Picture()->GetOpacity(), 255);
  EXPECT_FALSE(cursor_->Picture()->HasImage());  // no game data here
  EXPECT_EQ(cursor_->FindPhase(Velmora_CWaitCursor::kSwingPhase), nullptr);
}

TEST_F(WaitCursorTest, SwingsTwentyDegreesEachWayOncePerSecondAndRestarts) {
  struct Case {
    uint32_t ms;  // since the cursor was shown
    float degrees;
  };
  const Case cases[] = {
      {0, 0.0f},
      {125, 14.142f},
      {250, 20.0f},
      {500, 0.0f},
      {750, -20.0f},
      // The phase restarts at 1000 ms and swings again from there.
      {1000, 0.0f},
      {1250, 20.0f},
      {1750, -20.0f},
  };
  const uint32_t shown = clock_.NowMs();
  cursor_->SetVisible(true);
  for (const Case& c : cases) {
    clock_.Set(shown + c.ms);
    root_.TickPhases();
    EXPECT_NEAR(cursor_->Picture()->GetRotation(), c.degrees, 0.01f) << "at " << c.ms << " ms";
  }
  const CLayerPhase* swing = cursor_->FindPhase(Velmora_CWaitCursor::kSwingPhase);
  ASSERT_NE(swing, nullptr);
  EXPECT_EQ(swing->startTime, shown + 1000);
}

TEST_F(WaitCursorTest, HidingStopsTheSwingAndShowingStartsItAgainFromZero) {
  const uint32_t shown = clock_.NowMs();
  cursor_->SetVisible(true);
  clock_.Set(shown + 250);
  root_.TickPhases();
  ASSERT_NEAR(cursor_->Picture()->GetRotation(), 20.0f, 0.01f);

  cursor_->SetVisible(false);
  const CLayerPhase* swing = cursor_->FindPhase(Velmora_CWaitCursor::kSwingPhase);
  ASSERT_NE(swing, nullptr);
  EXPECT_TRUE(swing->stopped);
  clock_.Set(shown + 750);
  root_.TickPhases();
  EXPECT_NEAR(cursor_->Picture()->GetRotation(), 20.0f, 0.01f) << "a hidden cursor does not move";

  // Shown again at 750 ms, the swing counts from then.
  cursor_->SetVisible(true);
  clock_.Set(shown + 1000);
  root_.TickPhases();
  EXPECT_NEAR(cursor_->Picture()->GetRotation(), 20.0f, 0.01f);
}

}  // namespace
}  // namespace velmora
