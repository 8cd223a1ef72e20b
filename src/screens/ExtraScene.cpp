/*
 * Builds the scene replay screen from its layout table, shows which scenes of the chosen group the
 * main story has unlocked, and starts a picked scene as a replay on the story screen. The
 * constructor creates the rows and hides the highlights and titles. OnPrepare poses the items at
 * opacity 0 and reapplies the current group, and ItemsIn and ItemsOut then fade them in a
 * staggered order. OnControl sends group buttons to ShowGroup and scene buttons to StartScene,
 * which compiles the scene source, hands it to StartSceneReplay and switches screens. When this
 * screen is shown again, a queued kMsgEndReplay drops the nested context the replay left.
 */
#include "screens/ExtraScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

#include "adv/AdvScreenManager.h"
#include "adv/ScreenTransition.h"
#include "base/AppContext.h"
#include "layer/LayerIds.h"
#include "layer/LayerManager.h"
#include "layer/PushButtonLayer.h"
#include "layer/SpriteLayer.h"
#include "res/CsvTable.h"
#include "res/ResourceStream.h"
#include "scenario/GameData.h"
#include "scenario/ScenarioCompile.h"
#include "scenario/ScenarioContext.h"
#include "scenario/ScenarioHost.h"
#include "scenario/ScenarioInterpreter.h"
#include "screens/ExtraTexts.h"
#include "sound/SoundLayer.h"

namespace velmora {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kReplayReset = 7;  // the story screen's reset broadcast

// Titles take eight ids per group: the scene titles use the first four and their highlights the
// next four (TitleId + 4). For example, group 2, scene 3 gives 123 + 16 + 3 = 142, and its
// highlight is 146.
int TitleId(int group, int scene) { return Velmora_ExtraScene::kIdFirstTitle + 8 * group + scene; }

}  // namespace

Velmora_ExtraScene::Velmora_ExtraScene(CFrameLayer* parent, int id)
    : Velmora_ExtraBase(parent, id, "Scene|", kIdHeading2, kIdButtonScene) {
  SetName("Velmora_ExtraScene");
  CCsvTable layout(kLayoutPath);
  BuildRows(layout, 1, 20);
  BuildRows(layout, kIdHeading2, 162);
  // These highlights start hidden; OnControl shows one only while the pointer is over its button.
  for (int i = 0; i < 6; ++i) {
    if (CFrameLayer* highlight = FindChild(kIdFirstItemHl + i)) highlight->SetVisible(false);
  }
  for (int id2 = kIdFirstGroupHl; id2 < kIdFirstGroupHl + kGroups; ++id2) {
    if (CFrameLayer* highlight = FindChild(id2)) highlight->SetVisible(false);
  }
  // This covers all 32 ids of the four groups, so titles and title highlights alike start hidden
  // until ShowGroup reveals the unlocked titles.
  for (int id2 = kIdFirstTitle; id2 < kIdFirstTitle + 8 * kGroups; ++id2) {
    if (CFrameLayer* layer = FindChild(id2)) layer->SetVisible(false);
  }
}

// The index is group * kScenesPerGroup + scene. A negative group or scene casts to a huge size_t,
// and any index past the list gives an empty name, which IsUnlocked treats as locked and
// StartScene refuses.
std::string Velmora_ExtraScene::SceneName(int group, int scene) {
  const std::vector<std::string> names = SceneNames();
  const size_t index = static_cast<size_t>(group) * kScenesPerGroup + static_cast<size_t>(scene);
  return index < names.size() ? names[index] : std::string();
}

bool Velmora_ExtraScene::IsUnlocked(int group, int scene) const {
  const CScenarioContext* context = AppContext().scriptContext;
  const std::string name = SceneName(group, scene);
  if (!context || name.empty()) return false;
  // A scene that was never reached has no readCount above 1, and a missing label, so either case
  // counts as locked.
  const ScenarioLabel* label = context->Image().FindLabel(name + "@" + name);
  return label && label->readCount > 1;
}

void Velmora_ExtraScene::ShowGroup(int group) {
  // An out-of-range group is ignored and keeps the previous group_.
  if (group < 0 || group >= kGroups) return;
  group_ = group;
  // Every group's titles are hidden first, so only the new group's unlocked titles remain visible
  // after the loop.
  for (int id = kIdFirstTitle; id < kIdFirstTitle + 8 * kGroups; ++id) {
    if (CFrameLayer* layer = FindChild(id)) layer->SetVisible(false);
  }
  for (int j = 0; j < kScenes; ++j) {
    const bool unlocked = IsUnlocked(group, j);
    if (CFrameLayer* button = FindChild(kIdFirstSceneButton + j)) button->SetEnable(unlocked);
    if (CFrameLayer* title = FindChild(TitleId(group, j))) title->SetVisible(unlocked);
    if (CFrameLayer* locked = FindChild(kIdFirstLocked + j)) locked->SetVisible(!unlocked);
  }
  for (int g = 0; g < kGroups; ++g) {
    if (CFrameLayer* mark = FindChild(kIdFirstGroupMark + g)) mark->SetVisible(g == group);
  }
}

// Opacity 0 here lets ItemsIn fade these items in from nothing. ShowGroup(group_) restores the
// group chosen on the last visit.
void Velmora_ExtraScene::OnPrepare() {
  ResetBaseLayers();
  for (int i = 0; i < kGroups; ++i) {
    Pose(kIdFirstGroupTab + i, 0, 0, 0);
    Pose(kIdFirstLocked + i, 0, 0, 0);
    Pose(kIdFirstGroupMark + i, 0, 0, 0);
    if (CFrameLayer* highlight = FindChild(kIdFirstGroupHl + i)) highlight->SetVisible(false);
  }
  for (int g = 0; g < kGroups; ++g) {
    for (int j = 0; j < kScenes; ++j) {
      Pose(TitleId(g, j), 0, 0, 0);
      if (CFrameLayer* highlight = FindChild(TitleId(g, j) + 4)) highlight->SetVisible(false);
    }
  }
  ShowGroup(group_);
  SetEnable(false);
}

// The END record may still be on the stack, which is why the nested context is not destroyed
// directly here.
void Velmora_ExtraScene::OnShown() {
  // A replay that brought the player back here has ended; its context goes
  // once the switch is over (its END record may still be on the stack).
  if (CLayerManager* manager = AppContext().layerManager) manager->QueueMessage(this, kMsgEndReplay, 0, 0);
  StartOpening();
}

// The nested context is destroyed only if this screen is still current when the queued message
// arrives, so a screen switch that happened in between keeps it.
int Velmora_ExtraScene::OnMessage(int code, LayerParam a1, LayerParam a2) {
  if (code == kMsgEndReplay) {
    CLayerManager* manager = AppContext().layerManager;
    CScenarioContext* context = AppContext().scriptContext;
    if (context && context->Nested() && manager && manager->GetCurrentScreen() == this) context->DestroyNested();
    return 1;
  }
  return Velmora_ExtraBase::OnMessage(code, a1, a2);
}

int Velmora_ExtraScene::OnControl(int id, int notification) {
  int highlightId = -1;
  int index = -1;
  bool group = false;
  // Group buttons map to group highlights, and scene buttons to the current group's title
  // highlight. Any other id returns 0 so the caller can handle it.
  if (id >= kIdFirstGroupButton && id < kIdFirstGroupButton + kGroups) {
    index = id - kIdFirstGroupButton;
    highlightId = kIdFirstGroupHl + index;
    group = true;
  } else if (id >= kIdFirstSceneButton && id < kIdFirstSceneButton + kScenes) {
    index = id - kIdFirstSceneButton;
    highlightId = TitleId(group_, index) + 4;
  } else {
    return 0;
  }
  CFrameLayer* highlight = FindChild(highlightId);
  if (notification == kButtonMoved && highlight) {
    // Opacity is reset to 255 because PoseItems lowers the group highlights' opacity while
    // closing.
    highlight->SetOpacity(255);
    highlight->SetVisible(true);
  } else if (notification == kButtonLeft && highlight) {
    highlight->SetVisible(false);
  } else if (notification == kButtonClicked) {
    if (group) {
      ShowGroup(index);
    } else {
      StartScene(index);
    }
  }
  return 1;
}

// The source path is kSourceFolder + name + ".txt"; snprintf truncates it at 511 characters. A
// missing file shows the not-found box with that path and leaves the screen in place.
bool Velmora_ExtraScene::StartScene(int scene) {
  const std::string name = SceneName(group_, scene);
  CScenarioContext* main = AppContext().scriptContext;
  CLayerManager* manager = AppContext().layerManager;
  if (name.empty() || !main || !manager) return false;
  char path[512];
  std::snprintf(path, sizeof path, "%s%s.txt", kSourceFolder, name.c_str());
  auto image = std::make_unique<CScenarioCompile>();
  if (!image->Compile(path)) {
    char text[700];
    std::snprintf(text, sizeof text, kFileNotFoundFormat, path);
    ShowScenarioMessageBox("mbyes", text);
    return false;
  }
  // The compiler has shown its own box for the errors.
  if (image->ErrorCount() != 0) return false;
  // The story screen is looked up before StartSceneReplay, so if it is missing the main context is
  // left untouched.
  auto* adv = dynamic_cast<CAdvScreen_Manager*>(manager->FindScreen(kIdAdvManager));
  if (!adv) return false;
  // The compiled image is moved into the replay; image is empty after this line.
  StartSceneReplay(*main, std::move(image));
  // The replay starts on a clean story screen, not on the pictures of the
  // story (or of a replay) seen before.
  adv->Broadcast(kReplayReset, 0, 0);
  // The music fades over kMusicFadeMs (2000 ms), while the masked switch below takes kSwitchMs
  // (1000 ms).
  if (auto* sound = dynamic_cast<CSoundLayer*>(manager->FindScreen(kIdSoundLayer)))
    sound->FadeOutChannel(CSoundLayer::kMusic, kMusicFadeMs);
  ScreenTransitionRequest request;
  request.from = this;
  request.to = adv;
  request.durationMs = kSwitchMs;
  request.mask = kMask;
  return StartScreenTransition(request);
}

// Group i starts 100 * i ms late, and its tab slides in over 250 ms along a quarter sine. For
// example, t = 225 and i = 1 give u = 125 and s = sin(pi/4) ≈ 0.707, so dx = -29 and opacity = 127
// while coming in.
void Velmora_ExtraScene::PoseItems(uint32_t t, bool in) {
  for (int i = 0; i < kGroups; ++i) {
    const int64_t ui = static_cast<int64_t>(t) - 100 * i;
    // Before its delay an item keeps its earlier pose; on the way in, that is the opacity 0 set by
    // OnPrepare.
    if (ui < 0) continue;
    const float u = static_cast<float>(std::min<int64_t>(ui, 250));
    const float s = std::sin(u * kPi / 500);
    const int dx = -static_cast<int>(std::lround(in ? 100 * (1 - s) : 100 * s));
    const int opacity = static_cast<int>(in ? 255 * u / 250 : 255 - 255 * u / 250);
    Pose(kIdFirstGroupTab + i, dx, 0, opacity);
    Pose(kIdFirstLocked + i, 0, 0, opacity);
    // Group highlights fade only on the way out; on the way in they are hidden.
    if (!in) {
      if (CFrameLayer* highlight = FindChild(kIdFirstGroupHl + i)) highlight->SetOpacity(opacity);
    }
  }
  // Scene row j fades over 500 ms after a 100 * j ms delay, so row 3 is done at t = 800. The
  // titles of all four groups get the same opacity, and visibility alone keeps the other groups
  // out of sight.
  for (int j = 0; j < kScenes; ++j) {
    const int64_t uj = static_cast<int64_t>(t) - 100 * j;
    if (uj < 0) continue;
    const float u = static_cast<float>(std::min<int64_t>(uj, 500));
    const int opacity = static_cast<int>(in ? 255 * u / 500 : 255 - 255 * u / 500);
    Pose(kIdFirstGroupMark + j, 0, 0, opacity);
    for (int g = 0; g < kGroups; ++g) Pose(TitleId(g, j), 0, 0, opacity);
  }
}

void Velmora_ExtraScene::ItemsIn(uint32_t t) { PoseItems(t, true); }
void Velmora_ExtraScene::ItemsOut(uint32_t t) { PoseItems(t, false); }

}  // namespace velmora
