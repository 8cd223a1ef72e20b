// The game's screens under the root: their order, visibility and classes.
#include <gtest/gtest.h>

#include "adv/AdvScreenManager.h"
#include "adv/InfoLayer.h"
#include "base/AppContext.h"
#include "layer/BoundingLayer.h"
#include "layer/LayerTestSupport.h"
#include "scenario/ConfigSettings.h"
#include "scenario/GameData.h"
#include "screens/ConfigScreen.h"
#include "screens/ScreenFactory.h"
#include "screens/ScreenList.h"
#include "sound/SoundLayer.h"
#include "support/TestSupport.h"

namespace velmora::test {
namespace {

// Lets the test tell the factory's screen apart from the screens built by other means.
class MarkedScreen : public CScreenLayer {
 public:
  using CScreenLayer::CScreenLayer;
};

class ScreenListTest : public LayerTest {
 protected:
  // Gives the ids of the root's children in the order they are attached.
  std::vector<int> ChildIds() {
    std::vector<int> ids;
    for (int i = 0; i < Root()->GetChildCount(); ++i) ids.push_back(Root()->GetChildAt(i)->GetId());
    return ids;
  }
};

TEST_F(ScreenListTest, StartupScreensInOrder) {
  // The factory gives a screen only for id 0. Every other id still ends up with a screen, as the
  // loop below checks, so a null from the factory leaves no gap.
  BuildStartupScreens(*manager_, [](CFrameLayer* parent, int id) -> CScreenLayer* {
    return id == 0 ? new MarkedScreen(parent, id) : nullptr;
  });
  const std::vector<int> ids = ChildIds();
  EXPECT_EQ(ids, (std::vector<int>{990, 995, 991, 11, 1024, 1025, 1026, 4,   0,   17,
                                   18,  14,  19,  15, 16,   992,  994,  993, 996, 998}));
  // The root's child order matches StartupScreens() entry by entry.
  ASSERT_EQ(ids.size(), StartupScreens().size());
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], StartupScreens()[i].id) << i;
  for (int id : ids) {
    CScreenLayer* screen = manager_->FindScreen(id);
    ASSERT_NE(screen, nullptr) << id;
    // Only the start layer and the bounding layer start visible, and the start layer is current.
    EXPECT_EQ(screen->IsVisible(), id == kIdStartLayer || id == kIdBoundingLayer) << id;
  }
  EXPECT_NE(dynamic_cast<MarkedScreen*>(manager_->FindScreen(0)), nullptr);
  EXPECT_NE(dynamic_cast<CBoundingLayer*>(manager_->FindScreen(kIdBoundingLayer)), nullptr);
  EXPECT_EQ(manager_->GetCurrentScreen(), manager_->FindScreen(kIdStartLayer));
}

TEST_F(ScreenListTest, TheGameFactoryPutsItsClassesAtTheirIds) {
  // The settings layer reads and writes Config.dat in the save root.
  TempDir saveRoot;
  // A temporary save root keeps the settings layer's Config.dat away from any real one.
  SetSaveRoot(saveRoot.path());
  BuildStartupScreens(*manager_, CreateStartupScreen);
  struct Case {
    int id;
    // Captureless lambdas convert to this function pointer type.
    bool (*isClass)(CFrameLayer*);
  };
  const Case cases[] = {
      {kIdInfoLayer, [](CFrameLayer* l) { return dynamic_cast<CInfoLayer*>(l) != nullptr; }},
      {kIdSoundLayer, [](CFrameLayer* l) { return dynamic_cast<CSoundLayer*>(l) != nullptr; }},
      {kIdAdvManager, [](CFrameLayer* l) { return dynamic_cast<CAdvScreen_Manager*>(l) != nullptr; }},
      {kIdBoundingLayer, [](CFrameLayer* l) { return dynamic_cast<CBoundingLayer*>(l) != nullptr; }},
      {16, [](CFrameLayer* l) { return dynamic_cast<Velmora_ConfigScreen*>(l) != nullptr; }},
  };
  for (const Case& c : cases) {
    CScreenLayer* screen = manager_->FindScreen(c.id);
    ASSERT_NE(screen, nullptr) << c.id;
    EXPECT_TRUE(c.isClass(screen)) << c.id;
  }
  const std::pair<int, const char*> named[] = {
      {kIdStartLayer, "CTestStartLayer"},
      {kIdIntervalScreen, "CIntervalScreenLayer"},
      {kIdTransition, "CEffectScreenFrameLayer"},
      {kIdEndLayer, "CTestEndLayer"},
      {4, "Pelargo_LogoScreen"},
      {0, "Velmora_Title"},
      {1024, "Velmora_Capter_OP"},
      {1025, "Velmora_Capter_1st"},
      {1026, "Velmora_Capter_2nd"},
  };
  for (const auto& [id, name] : named) EXPECT_STREQ(manager_->FindScreen(id)->GetName(), name) << id;
  // The manager is destroyed, and its AppContext pointer cleared, while the temporary save root is
  // still set; the save root is cleared last.
  manager_.reset();
  AppContext().layerManager = nullptr;
  SetSaveRoot("");
}

TEST_F(ScreenListTest, TheSoundLayerHasTheFourVolumesOfConfigDatBeforeAnythingPlays) {
  TempDir saveRoot;
  SetSaveRoot(saveRoot.path());
  // Config.dat gets four distinct volumes before the screens exist, so the sound layer can only
  // have them from the file.
  ConfigSettings s;
  SetCharacterTables(s);
  s.musicVolume = -7000;
  s.voiceVolume = -1200;
  s.seVolume = -3300;
  s.systemVolume = -500;
  ASSERT_TRUE(SaveSettings(saveRoot / "Config.dat", s));
  BuildStartupScreens(*manager_, CreateStartupScreen);
  auto* sound = dynamic_cast<CSoundLayer*>(manager_->FindScreen(kIdSoundLayer));
  ASSERT_NE(sound, nullptr);
  // Channels 0 to 3 hold the music, voice, sound effect and system volumes, in that order.
  const int expected[] = {-7000, -1200, -3300, -500};
  for (int channel = 0; channel < 4; ++channel)
    EXPECT_EQ(sound->GetChannelVolume(channel), expected[channel]) << channel;
  manager_.reset();
  AppContext().layerManager = nullptr;
  SetSaveRoot("");
}

}  // namespace
}  // namespace velmora::test
