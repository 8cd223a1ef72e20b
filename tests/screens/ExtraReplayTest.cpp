// Scene replay from the title: the scene runs in a context nested in the
// main one on the story screen, its END comes back to the scene replay
// screen, and the main context and the progress files are as they were.
// Also the pictures of the extras screens on the reference device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adv/AdvScreen.h"
#include "adv/AdvStageLayer.h"
#include "adv/GameSave.h"
#include "adv/IntervalScreenLayer.h"
#include "layer/PushButtonLayer.h"
#include "platform/Files.h"
#include "scenario/AdvMessage.h"
#include "scenario/GameData.h"
#include "scenario/ProgressFiles.h"
#include "scenario/ScenarioInterpreter.h"
#include "screens/ExtraFixture.h"

namespace velmora::test {
namespace {

class ExtraReplayTest : public ExtraFixture {
 protected:
  std::vector<std::string> ProgressBytes() {
    SaveProgress(*main_);
    SaveGlobals(*main_);
    return {ReadFile(UserFilePath("read.dat")), ReadFile(UserFilePath("cg.dat")), ReadFile(UserFilePath("global.sav"))};
  }
  ::testing::AssertionResult Golden(const char* name, int left, int top, int width, int height) {
    std::vector<uint32_t> pixels = Render();
    std::vector<uint32_t> area = CropScreen(pixels, left, top, width, height);
    return MatchesGoldenArgb("screens", name, area.data(), width, height);
  }
};

TEST_F(ExtraReplayTest, ASceneRunsNestedAndItsEndReturnsToTheSceneList) {
  main_->UnlockCg("ev01");
  main_->SetVariable("g_route_ha", 1);
  main_->SetVariable("local", 5);
  main_->SetLabel("s00@s00");
  main_->messageIndex = 3;
  const std::vector<std::string> before = ProgressBytes();
  Open(kIdExtraScene);
  // The story left on its second stage; the replay starts on a reset screen.
  adv_->Partner()->SendMessage(ADVMSG_ACTIVEADVSTAGECHANGE, 0, "1");
  ASSERT_NE(static_cast<CFrameLayer*>(adv_->Screen()->ActiveStage()), adv_->Screen()->FindChild(CAdvScreen::kIdStage1));
  scene14_->OnCommand(Velmora_ExtraScene::kIdFirstSceneButton, kButtonClicked, 0);
  ASSERT_EQ(Current(), adv_);
  EXPECT_EQ(static_cast<CFrameLayer*>(adv_->Screen()->ActiveStage()), adv_->Screen()->FindChild(CAdvScreen::kIdStage1));
  ASSERT_NE(main_->Nested(), nullptr);
  EXPECT_EQ(Manager().ScreenHistory(), (std::vector<CFrameLayer*>{title_, scene14_}));
  for (int i = 0; i < 20 && Current() == adv_; ++i) {
    main_->paused = false;
    RunScenario(*main_);
    Run(20);
  }
  ASSERT_EQ(Current(), scene14_);
  Run(1300);
  EXPECT_EQ(main_->Nested(), nullptr);  // the finished replay is gone
  EXPECT_EQ(Manager().ScreenHistory(), std::vector<CFrameLayer*>{title_});
  EXPECT_TRUE(scene14_->IsEnabled());
  // The replay's CG and global stayed in its own context.
  EXPECT_FALSE(main_->IsCgUnlocked("evr"));
  EXPECT_EQ(main_->GetVariable("g_replay"), 0);
  EXPECT_EQ(main_->GetVariable("local"), 5);
  EXPECT_EQ(main_->position, 0);
  EXPECT_EQ(main_->messageIndex, 3);
  EXPECT_STREQ(main_->GetCurrentLabelName(), "s00@s00");
  EXPECT_EQ(ProgressBytes(), before);
  EXPECT_TRUE(Golden("scene_after_replay", 0, 0, 1024, 576));
}

TEST_F(ExtraReplayTest, ALoadDuringAReplayEndsItAndBringsTheMainStoryBack) {
  auto* interval = new CIntervalScreenLayer(Root());
  interval->SetVisible(false);
  InstallGameSave();
  platform::MakeDirectories(GetSaveRoot() + "Save");
  main_->UnlockCg("ev01");
  main_->SetVariable("local", 5);
  main_->SetLabel("main@main");
  const std::string slot = SlotPath(3);
  ASSERT_TRUE(WriteSaveFile(slot.c_str()));
  const std::vector<std::string> before = ProgressBytes();
  Open(kIdExtraScene);
  scene14_->OnCommand(Velmora_ExtraScene::kIdFirstSceneButton, kButtonClicked, 0);
  ASSERT_EQ(Current(), adv_);
  // The replay has passed its CG and its global.
  for (int i = 0; i < 20 && main_->Nested() && !main_->Nested()->IsCgUnlocked("evr"); ++i) {
    main_->paused = false;
    RunScenario(*main_);
    Run(20);
  }
  ASSERT_TRUE(main_->Nested() && main_->Nested()->IsCgUnlocked("evr"));
  main_->SetVariable("local", 7);

  ASSERT_TRUE(RequestLoad(slot.c_str()));
  Run(2000 + CIntervalScreenLayer::kWaitMs + CIntervalScreenLayer::kFadeMs + 100);
  ASSERT_EQ(Current(), adv_);
  EXPECT_EQ(main_->Nested(), nullptr);
  EXPECT_EQ(main_->GetVariable("local"), 5);
  EXPECT_STREQ(main_->GetCurrentLabelName(), "main@main");
  EXPECT_FALSE(main_->IsCgUnlocked("evr"));
  EXPECT_EQ(main_->GetVariable("g_replay"), 0);
  EXPECT_EQ(ProgressBytes(), before);
}

TEST_F(ExtraReplayTest, GalleryPictures) {
  main_->UnlockCg("ev04");  // only the second variant of the second entry
  Open(kIdExtraCG);
  // Entry 0 locked (frame only), entry 1 with the thumbnail of cell 1,
  // entry 2 locked.
  EXPECT_TRUE(Golden("gallery_entries", 240, 60, 440, 160));
  gallery_->OnCommand(Velmora_ExtraCG::kIdFirstEntryButton + 1, kButtonClicked, 0);
  ASSERT_EQ(Current(), viewer_);
  EXPECT_EQ(viewer_->Names(), std::vector<std::string>{"ev04"});
  viewer_->OnMouse(kMouseMove, 0, 100, 570);
  Run(500);
  EXPECT_TRUE(Golden("viewer_bottom", 0, 0, 64, 576));
}

TEST_F(ExtraReplayTest, ChipViewPicture) {
  main_->UnlockCg("c1");
  Open(kIdExtraCG);
  gallery_->ShowTab(5);
  gallery_->OnCommand(Velmora_ExtraCG::kIdFirstEntryButton, kButtonClicked, 0);
  Run(300);
  EXPECT_TRUE(Golden("chip_view", 412, 170, 200, 160));
}

TEST_F(ExtraReplayTest, MusicTrack21LockedAndUnlocked) {
  for (int open : {0, 1}) {
    SCOPED_TRACE(open);
    main_->SetVariable(MusicRoomGlobal(0), open);
    ASSERT_TRUE(OpenExtraScreen(kIdExtraMusic, Current() == music_ ? music_ : nullptr));
    Run(1300);
    // Entry 20 sits in the third column, fifth row.
    EXPECT_TRUE(Golden(open ? "music_21_unlocked" : "music_21_locked", 740, 310, 236, 50));
    EXPECT_EQ(music_->FindChild(Velmora_ExtraMusic::kIdFirstButton + 20)->IsEnabled(), open == 1);
  }
}

TEST_F(ExtraReplayTest, SceneListPicture) {
  Open(kIdExtraScene);
  // s00-s02 at readCount 2 show their titles, s03 at readCount 1 is locked.
  EXPECT_TRUE(Golden("scene_list", 240, 60, 400, 440));
}

}  // namespace
}  // namespace velmora::test
