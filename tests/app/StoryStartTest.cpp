// Start-up straight onto the story screen: the switch from the start layer
// and the label a run begins at.
#include <gtest/gtest.h>

#include "app/StoryStart.h"
#include "layer/LayerIds.h"
#include "layer/LayerTestSupport.h"
#include "scenario/ScenarioContext.h"
#include "scenario/ScenarioTestUtil.h"
#include "screens/ScreenList.h"

namespace velmora::test {
namespace {

// Counts the screen commands the switch protocol sends.
class CommandCounter : public CScreenLayer {
 public:
  using CScreenLayer::CScreenLayer;
  int OnCommand(int code, LayerParam a1, LayerParam a2) override {
    if (code == 0x10001) ++prepared;
    if (code == 0x10002) ++activated;
    if (code == 0x10000) ++left;
    return CScreenLayer::OnCommand(code, a1, a2);
  }
  int prepared = 0;
  int activated = 0;
  int left = 0;
};

using StoryStartTest = LayerTest;

TEST_F(StoryStartTest, TheStoryScreenTakesTheStartLayersPlaceWithTheTitleBehindIt) {
  BuildStartupScreens(*manager_, [](CFrameLayer* parent, int id) -> CScreenLayer* {
    return id == kIdAdvManager || id == kIdStartLayer ? new CommandCounter(parent, id) : nullptr;
  });
  auto* start = static_cast<CommandCounter*>(manager_->FindScreen(kIdStartLayer));
  auto* story = static_cast<CommandCounter*>(manager_->FindScreen(kIdAdvManager));
  ASSERT_TRUE(ShowStoryScreenFromStart(*manager_));
  EXPECT_EQ(manager_->GetCurrentScreen(), story);
  EXPECT_TRUE(story->IsVisible());
  EXPECT_FALSE(start->IsVisible());
  EXPECT_EQ(story->prepared, 1);
  EXPECT_EQ(story->activated, 1);
  EXPECT_EQ(start->left, 1);
  // A scene end cuts the history back to the title's place (id 0).
  const std::vector<CFrameLayer*> history = manager_->ScreenHistory();
  EXPECT_EQ(history, (std::vector<CFrameLayer*>{start, manager_->FindScreen(0)}));
}

TEST_F(StoryStartTest, NoStoryScreenNoSwitch) {
  new CScreenLayer(Root(), kIdStartLayer);
  EXPECT_FALSE(ShowStoryScreenFromStart(*manager_));
  EXPECT_TRUE(manager_->ScreenHistory().empty());
}

TEST(StoryStart, WarpFindsTheLabelByItsFullNameInEitherEncoding) {
  ImageBuilder b;
  b.Label("start@start").Record(kRecordTextRun, "a").Page();
  const int32_t harbour = b.Offset();
  b.Label("start@\x8d\x60").Record(kRecordTextRun, "b").Page();  // "start@港"
  CScenarioContext context(b.Build());
  context.SetStoresProgress(false);  // no progress files for this test
  EXPECT_TRUE(WarpToLabel(context, "start@\xe6\xb8\xaf"));
  EXPECT_EQ(context.position, harbour);
  EXPECT_TRUE(WarpToLabel(context, "start@start"));
  EXPECT_EQ(context.position, 0);
  context.position = 5;
  EXPECT_FALSE(WarpToLabel(context, "start@nowhere"));
  EXPECT_FALSE(WarpToLabel(context, "start"));
  EXPECT_EQ(context.position, 5);
}

}  // namespace
}  // namespace velmora::test
