/*
 * Runs the music room: every showing rebuilds its entries in OnPrepare, locking or unlocking the
 * heroine tracks from scenario variables and reshuffling order_, then OnShown starts the shared
 * opening. order_ maps an animation slot to a track, and ItemsIn and ItemsOut pass through
 * PoseEntry, so the shuffle changes only the order and direction in which entries move in and out,
 * never where they rest. A click on an entry goes through PlayTrack, which cross-fades the music
 * channel of the sound layer screen and applies loop points from a table.
 */
#include "screens/ExtraMusic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "base/AppContext.h"
#include "base/AppSystem.h"
#include "layer/LayerManager.h"
#include "layer/PushButtonLayer.h"
#include "layer/SpriteLayer.h"
#include "res/CsvTable.h"
#include "scenario/GameData.h"
#include "scenario/ScenarioContext.h"
#include "sound/SoundLayer.h"

namespace velmora {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kFirstHeroineTrack = 20;  // index of track 21

// Null when the layer manager is missing or the screen with that id is not a CSoundLayer.
CSoundLayer* Sound() {
  CLayerManager* manager = AppContext().layerManager;
  return manager ? dynamic_cast<CSoundLayer*>(manager->FindScreen(kIdSoundLayer)) : nullptr;
}

}  // namespace

Velmora_ExtraMusic::Velmora_ExtraMusic(CFrameLayer* parent, int id)
    : Velmora_ExtraBase(parent, id, "Music|", kIdHeading2, kIdButtonMusic) {
  SetName("Velmora_ExtraMusic");
  CCsvTable layout(kLayoutPath);
  BuildRows(layout, 1, 20);
  BuildRows(layout, kIdHeading2, kIdHeading2);
  BuildRows(layout, 165, 284);
  for (int i = 0; i < kTracks; ++i) order_[static_cast<size_t>(i)] = i;
  for (int id2 = kIdFirstItemHl; id2 < kIdFirstItemHl + 6; ++id2) {
    if (CFrameLayer* highlight = FindChild(id2)) highlight->SetVisible(false);
  }
  for (int k = 0; k < kTracks; ++k) {
    if (CFrameLayer* highlight = FindChild(kIdFirstHighlight + k)) highlight->SetVisible(false);
    if (CFrameLayer* hidden = FindChild(kIdFirstHidden + k)) hidden->SetVisible(false);
  }
}

void Velmora_ExtraMusic::OnPrepare() {
  ResetBaseLayers();
  for (int k = 0; k < kTracks; ++k) {
    // Backgrounds use descending ids from kIdFirstBackground and titles ascending ones; both start
    // visible and transparent at their places.
    for (int id : {kIdFirstBackground - k, kIdFirstTitle + k}) {
      if (CFrameLayer* layer = FindChild(id)) layer->SetVisible(true);
      Pose(id, 0, 0, 0);
    }
    if (CFrameLayer* highlight = FindChild(kIdFirstHighlight + k)) highlight->SetVisible(false);
    if (CFrameLayer* hidden = FindChild(kIdFirstHidden + k)) hidden->SetVisible(false);
    if (CFrameLayer* button = FindChild(kIdFirstButton + k)) button->SetEnable(true);
  }
  // order_ is reset to identity first; without an app system the entries animate in place order.
  for (int i = 0; i < kTracks; ++i) order_[static_cast<size_t>(i)] = i;
  if (CAppSystem* system = AppContext().system) {
    CMersenneTwister& random = system->Random();
    for (int round = 0; round < 4; ++round) {
      for (int n = kTracks - 1; n >= 1; --n)
        std::swap(order_[static_cast<size_t>(n)], order_[random.Next() % static_cast<uint32_t>(n)]);
    }
  }
  const CScenarioContext* context = AppContext().scriptContext;
  for (size_t h = 0; h < kHeroineCount; ++h) {
    const int k = kFirstHeroineTrack + static_cast<int>(h);
    // A heroine track is open once its music-room variable is nonzero; other tracks stay enabled
    // regardless.
    const bool open = context && context->GetVariable(MusicRoomGlobal(h)) != 0;
    char path[256];
    // Files are numbered from 1, so index 20 loads title 21.
    std::snprintf(path, sizeof path, kTitleFormat, k + 1);
    if (CSpriteLayer* title = Sprite(kIdFirstTitle + k)) {
      // The title takes the picture's size at its layout place.
      const LayerRect place = Place(kIdFirstTitle + k);
      title->ClearImage();
      title->LoadImage(open ? path : kQuestion, false);
      // The top-left corner stays at the layout place while the size follows the picture, either
      // the title or the question mark.
      SetPlace(kIdFirstTitle + k,
               {place.left, place.top, place.left + title->GetWidth(), place.top + title->GetHeight()});
      Pose(kIdFirstTitle + k, 0, 0, 0);
    }
    if (CFrameLayer* button = FindChild(kIdFirstButton + k)) button->SetEnable(open);
  }
  // The screen stays disabled until the opening phase re-enables it.
  SetEnable(false);
}

void Velmora_ExtraMusic::OnShown() { StartOpening(); }

int Velmora_ExtraMusic::OnControl(int id, int notification) {
  if (id < kIdFirstButton || id >= kIdFirstButton + kTracks) return 0;
  const int k = id - kIdFirstButton;
  CFrameLayer* highlight = FindChild(kIdFirstHighlight + k);
  if (notification == kButtonEntered && highlight) {
    highlight->SetOpacity(255);
    highlight->SetVisible(true);
  } else if (notification == kButtonLeft && highlight) {
    highlight->SetVisible(false);
  } else if (notification == kButtonClicked) {
    PlayTrack(k);
  }
  return 1;
}

void Velmora_ExtraMusic::PlayTrack(int index) {
  if (index < 0 || index >= kTracks) return;
  CSoundLayer* sound = Sound();
  // Clicking the track that is playing fades it out and leaves nothing playing; any other click
  // fades out the current track before the new one fades in.
  previous_ = playing_;
  if (playing_ >= 0 && sound) sound->FadeOutChannel(CSoundLayer::kMusic, kFadeMs);
  if (index == playing_) {
    playing_ = -1;
    return;
  }
  playing_ = index;
  if (!sound) return;
  char path[256];
  // Index 4 gives the file "05.ogg" in the music folder.
  std::snprintf(path, sizeof path, "%s%02d.ogg", kMusicFolder, index + 1);
  if (!sound->PlayWithFadeIn(CSoundLayer::kMusic, path, true, kFadeMs)) return;
  // The same loop points the story's music uses.
  CCsvTable loops(kLoopTable);
  // Row index of the loop table holds that track's two loop points; a track with no row keeps the
  // sound layer's default loop.
  if (index < loops.RowCount())
    sound->SetMusicLoop(static_cast<uint32_t>(loops.CellInt(index, 0)), static_cast<uint32_t>(loops.CellInt(index, 1)));
}

void Velmora_ExtraMusic::PoseEntry(int place, float u, bool in) {
  const int k = order_[static_cast<size_t>(place)];
  // Example at u = 0.5 coming in: s = 0.707, offset = lround(20*0.293) = 6, so an entry in slots
  // 0-11 sits 6 px above its place at 127 opacity.
  const int sign = place < 12 ? -1 : 1;  // places 0-11 come from above
  const float s = std::sin(u * kPi / 2);
  const int offset = static_cast<int>(std::lround(in ? 20 * (1 - s) : 20 * s));
  const int opacity = static_cast<int>(in ? 255 * u : 255 - 255 * u);
  for (int id : {kIdFirstBackground - k, kIdFirstTitle + k}) Pose(id, 0, sign * offset, opacity);
}

void Velmora_ExtraMusic::ItemsIn(uint32_t t) {
  for (int place = 0; place < kTracks; ++place) {
    // Slot p starts 20 ms after slot p-1 and takes 250 ms to move.
    const int64_t u = static_cast<int64_t>(t) - 20 * place;
    if (u >= 0) PoseEntry(place, Part(u, 250), true);
  }
}

void Velmora_ExtraMusic::ItemsOut(uint32_t t) {
  for (int place = 0; place < kTracks; ++place) {
    const int64_t u = static_cast<int64_t>(t) - 20 * place;
    if (u >= 0) PoseEntry(place, Part(u, 250), false);
  }
}

}  // namespace velmora
