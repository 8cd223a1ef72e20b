/*
 * Shared base of the extra screens. It lays out sprites and buttons from table rows, remembers
 * each row's rectangle, and animates the screen through chained phases. Opening runs the headings
 * phase, which then starts items-in, panel-in and menu-in together; input is enabled once items-in
 * ends. Picking another extra screen records the target and runs the close phase, then panel-out
 * and menu-out; the end of menu-out starts the transition. A screen reached this way trims the
 * layer manager's history back to the title once it is shown.
 */
#include "screens/ExtraBase.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "adv/ScreenTransition.h"
#include "base/AppContext.h"
#include "base/AppTime.h"
#include "layer/LayerGraphics.h"
#include "layer/LayerManager.h"
#include "layer/LayoutCells.h"
#include "layer/PushButtonLayer.h"
#include "layer/SpriteLayer.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "res/CsvTable.h"
#include "screens/ExtraCG.h"

namespace velmora {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kItems = 6;
// The duration in ms of every transition started from this file.
constexpr int kSwitchMs = 500;

// Drops every history entry above the latest title screen. With no title in the history, the
// history becomes the title screen alone, or stays empty when there is no title screen.
void CutHistoryToTitle() {
  CLayerManager* manager = AppContext().layerManager;
  if (!manager) return;
  std::vector<CFrameLayer*>& history = manager->ScreenHistory();
  auto title = std::find_if(history.rbegin(), history.rend(),
                            [](const CFrameLayer* screen) { return screen && screen->GetId() == kIdTitleScreen; });
  if (title != history.rend()) {
    // base() of a reverse iterator points one past the found element, so the title is kept: [A,
    // title, B, C] becomes [A, title].
    history.erase(title.base(), history.end());
    return;
  }
  history.clear();
  if (CFrameLayer* screen = manager->FindScreen(kIdTitleScreen)) history.push_back(screen);
}

}  // namespace

// Quarter-sine ease: 0 gives 0, 0.5 gives about 0.707 and 1 gives 1; inputs outside 0..1 are
// clamped first.
float SineEase(float u) { return std::sin(std::clamp(u, 0.0f, 1.0f) * kPi / 2); }

// The fraction of length elapsed, clamped to 0..1. A length of zero or less counts as finished.
// Example: t=375 with length 750 gives 0.5.
float Part(int64_t t, int length) {
  if (length <= 0) return 1.0f;
  return std::clamp(static_cast<float>(t) / static_cast<float>(length), 0.0f, 1.0f);
}

void MarkGalleryFreshStart() {
  CLayerManager* manager = AppContext().layerManager;
  if (auto* gallery = manager ? dynamic_cast<Velmora_ExtraCG*>(manager->FindScreen(kIdExtraCG)) : nullptr)
    gallery->MarkFreshStart();
}

// False unless id names an existing extra screen; the gallery is marked for a fresh start before
// switching.
bool OpenExtraScreen(int id, CScreenLayer* from) {
  CLayerManager* manager = AppContext().layerManager;
  CScreenLayer* screen = manager ? manager->FindScreen(id) : nullptr;
  if (!dynamic_cast<Velmora_ExtraBase*>(screen)) return false;
  if (id == kIdExtraCG) MarkGalleryFreshStart();
  ScreenTransitionRequest request;
  request.from = from;
  request.to = screen;
  request.durationMs = kSwitchMs;
  return StartScreenTransition(request);
}

Velmora_ExtraBase::Velmora_ExtraBase(CFrameLayer* parent, int id, const char* ownFolder, int heading2, int menuButton)
    : CScreenLayer(parent, id), ownFolder_(ownFolder), heading2_(heading2), menuButton_(menuButton) {
  SetName("Velmora_ExtraBase");
}

void Velmora_ExtraBase::BuildRows(const CCsvTable& table, int first, int last) {
  const std::string own = std::string(kFolder) + ownFolder_;
  for (int row = first; row <= last && row <= table.RowCount(); ++row) {
    LayoutCells cells = ReadLayoutCells(table, row);
    // Rows without a picture become push buttons; rows with one become sprites.
    if (cells.picture.empty()) {
      CPushButtonLayer::CreateButtonFromLayout(table, row, this);
    } else {
      auto* sprite = new CSpriteLayer(this, row);
      const bool once = layergfx::IsStartingUp();
      // Tries the screen's own folder first, then the shared folder.
      if (!sprite->LoadImage((own + cells.picture).c_str(), once))
        sprite->LoadImage((kFolder + cells.picture).c_str(), once);
      sprite->SetRectXYWH(cells.x, cells.y, cells.width, cells.height);
      sprite->SetOpacity(255);
      sprite->SetVisible(true);
    }
    // Stored for every row, button or sprite, so Place can restore the layout position after a
    // sprite has been moved or scaled.
    places_[row] = {cells.x, cells.y, cells.x + cells.width, cells.y + cells.height};
  }
}

// Falls back to the child's current rectangle, or an empty rectangle when there is no such child.
LayerRect Velmora_ExtraBase::Place(int id) const {
  auto found = places_.find(id);
  if (found != places_.end()) return found->second;
  LayerRect rect{};
  if (const CFrameLayer* child = FindChild(id)) child->GetRect(rect);
  return rect;
}

CSpriteLayer* Velmora_ExtraBase::Sprite(int id) const { return dynamic_cast<CSpriteLayer*>(FindChild(id)); }

void Velmora_ExtraBase::Pose(int id, int dx, int dy, int opacity, float scale) {
  CSpriteLayer* sprite = Sprite(id);
  if (!sprite) return;
  const LayerRect place = Place(id);
  sprite->SetRectXYWH(place.left + dx, place.top + dy, place.right - place.left, place.bottom - place.top);
  sprite->SetOpacity(std::clamp(opacity, 0, 255));
  sprite->SetMagnification(scale, scale);
}

void Velmora_ExtraBase::ResetBaseLayers() {
  StopAllPhases();
  // The panel and both headings become transparent at their layout places until the phases fade
  // them in.
  for (int id : {kIdPanel, kIdHeading, heading2_}) Pose(id, 0, 0, 0);
  for (int i = 0; i < kItems; ++i) {
    Pose(kIdFirstItem + i, 0, 0, 0);
    if (CFrameLayer* highlight = FindChild(kIdFirstItemHl + i)) highlight->SetVisible(false);
  }
  SetEnable(false);
}

void Velmora_ExtraBase::StartOpening() {
  SetEnable(false);
  StartPhase(kPhaseHeadings);
}

int Velmora_ExtraBase::OnCommand(int code, LayerParam a1, LayerParam a2) {
  switch (code) {
    case kScreenCmdPrepare:
      // Disables the menu button that leads to this same screen.
      if (CFrameLayer* own = FindChild(menuButton_)) own->SetEnable(false);
      OnPrepare();
      return 1;
    case kScreenCmdShown:
      // The flag is cleared before the message is queued, so each transition asks for one cut, and
      // the cut runs from the queue, not inside this command.
      if (cutHistoryOnShown_) {
        cutHistoryOnShown_ = false;
        if (CLayerManager* manager = AppContext().layerManager) manager->QueueMessage(this, kMsgCutHistory, 0, 0);
      }
      OnShown();
      return 1;
    case kScreenCmdLeave:
      return 1;
    default:
      break;
  }
  // Subclass controls get the first chance at each remaining command; only unhandled codes in the
  // button range reach the menu handling below.
  if (OnControl(code, static_cast<int>(a1))) return 1;
  if (code < kIdFirstButton || code > kIdButtonBack) return CScreenLayer::OnCommand(code, a1, a2);
  // Button ids map to highlight ids by the fixed distance between the first button and the first
  // highlight.
  CFrameLayer* highlight = FindChild(code - (kIdFirstButton - kIdFirstItemHl));
  switch (a1) {
    case kButtonEntered:
      if (highlight) {
        highlight->SetOpacity(255);
        highlight->SetVisible(true);
      }
      return 1;
    case kButtonLeft:
      if (highlight) highlight->SetVisible(false);
      return 1;
    case kButtonClicked:
      MenuClick(code);
      return 1;
    default:
      return 0;
  }
}

void Velmora_ExtraBase::MenuClick(int id) {
  switch (id) {
    case kIdButtonCG:
    case kIdButtonScene:
    case kIdButtonMusic:
      // Remembered for EndClosing, which runs once the closing phases finish.
      chosen_ = id == kIdButtonCG ? kIdExtraCG : id == kIdButtonScene ? kIdExtraScene : kIdExtraMusic;
      if (id == kIdButtonCG) MarkGalleryFreshStart();
      // The close goes through OnMessage, which hides the highlights and starts kPhaseClose; input
      // stays off meanwhile.
      SendMessage(kMsgClose, 0, 0);
      SetEnable(false);
      return;
    case kIdButtonExit:
      if (platform::Window* window = AppContext().window) window->PostMessage(platform::WM_CLOSE);
      return;
    case kIdButtonBack: {
      ScreenTransitionRequest request;
      request.from = this;
      request.durationMs = kSwitchMs;
      StartScreenTransition(request);
      return;
    }
    default:
      return;  // 18 has no action
  }
}

int Velmora_ExtraBase::OnMessage(int code, LayerParam a1, LayerParam a2) {
  switch (code) {
    case kMsgClose:
      for (int i = 0; i < kItems; ++i) {
        if (CFrameLayer* highlight = FindChild(kIdFirstItemHl + i)) highlight->SetVisible(false);
      }
      StartPhase(kPhaseClose);
      return 1;
    case kMsgCutHistory:
      CutHistoryToTitle();
      return 1;
    default:
      return CScreenLayer::OnMessage(code, a1, a2);
  }
}

void Velmora_ExtraBase::HeadingsStep(uint32_t t) {
  // Clamped at 500 ms, so late frames repeat the end state.
  const float tf = static_cast<float>(std::min<uint32_t>(t, 500));
  CSpriteLayer* first = Sprite(kIdHeading);
  CSpriteLayer* second = Sprite(heading2_);
  float scale = 0;
  int opacity = 0;
  // In both styles the scale reaches 1.5 at 500 ms. The music style fades linearly from 255 to 0;
  // the other fades in and back out, peaking at 255 around 250 ms.
  if (MusicHeadings()) {
    scale = 0.5f + std::sin(tf * kPi / 1000);
    opacity = static_cast<int>(255 - 255 * tf / 500);
  } else {
    const float s = std::sin(tf * kPi / 1000);
    scale = 0.5f + s * s;
    opacity = static_cast<int>(255 * std::sin(tf * kPi / 500));
  }
  if (first) {
    const LayerRect place = Place(kIdHeading);
    const int w = place.right - place.left, h = place.bottom - place.top;
    // Centred on screen using the layout size; the layout position is ignored here.
    first->SetRectXYWH((kScreenWidth - w) / 2, (kScreenHeight - h) / 2, w, h);
    first->SetMagnification(scale, scale);
    first->SetOpacity(std::clamp(opacity, 0, 255));
  }
  if (second) {
    const LayerRect place = Place(heading2_);
    const int w = place.right - place.left, h = place.bottom - place.top;
    // Slides from 13 px right of centre to 12 px left of it over 500 ms.
    const int left = (kScreenWidth - w) / 2 + 13 - static_cast<int>(25 * tf / 500);
    second->SetRectXYWH(left, (kScreenHeight - h) / 2, w, h);
    second->SetMagnification(1, 1);
    second->SetOpacity(std::clamp(opacity, 0, 255));
  }
}

int Velmora_ExtraBase::OnPhase(CLayerPhase& phase) {
  // Every phase derives its step from the elapsed milliseconds, not from frame counts.
  const int64_t t = static_cast<int64_t>(GetTimeMs() - phase.startTime);
  switch (phase.id) {
    case kPhaseHeadings:
      if (t < 500) {
        HeadingsStep(static_cast<uint32_t>(t));
        return 1;
      }
      // After 500 ms the headings go transparent at their layout places, and three phases start
      // together.
      StopPhase(kPhaseHeadings);
      Pose(kIdHeading, 0, 0, 0);
      Pose(heading2_, 0, 0, 0);
      StartPhase(kPhaseItemsIn);
      StartPhase(kPhasePanelIn);
      StartPhase(kPhaseMenuIn);
      return 1;
    case kPhaseItemsIn: {
      // The headings fade back in over 750 ms while the subclass moves its items; t=375 gives
      // opacity 127.
      const int opacity = static_cast<int>(255 * Part(t, 750));
      Pose(kIdHeading, 0, 0, opacity);
      Pose(heading2_, 0, 0, opacity);
      ItemsIn(static_cast<uint32_t>(std::min<int64_t>(t, 750)));
      if (t >= 750) {
        StopPhase(kPhaseItemsIn);
        SetEnable(true);
      }
      return 1;
    }
    case kPhaseClose: {
      // The subclass sets the length; a length of 0 or less ends the close on its first step.
      const int length = ClosingLength();
      const int opacity = static_cast<int>(255 - 255 * Part(t, length));
      Pose(kIdHeading, 0, 0, opacity);
      Pose(heading2_, 0, 0, opacity);
      ItemsOut(static_cast<uint32_t>(std::min<int64_t>(t, length)));
      if (t >= length) {
        StopPhase(kPhaseClose);
        StartPhase(kPhasePanelOut);
        StartPhase(kPhaseMenuOut);
      }
      return 1;
    }
    case kPhasePanelIn:
    case kPhasePanelOut: {
      const float tf = static_cast<float>(std::min<int64_t>(t, 500));
      const bool in = phase.id == kPhasePanelIn;
      // Panel in shrinks from 1.5 to 1 while fading in; panel out grows from 1 to 1.5 while fading
      // out.
      const float scale = in ? 1 + 0.5f * (1 - std::sin(tf * kPi / 1000)) : 1 + 0.5f * std::sin(tf * kPi / 1000);
      const int opacity = static_cast<int>(in ? 255 * tf / 500 : 255 - 255 * tf / 500);
      Pose(kIdPanel, 0, 0, opacity, scale);
      if (t >= 500) StopPhase(phase.id);
      return 1;
    }
    case kPhaseMenuIn:
    case kPhaseMenuOut: {
      const bool in = phase.id == kPhaseMenuIn;
      for (int i = 0; i < kItems; ++i) {
        // Item i starts 100*i ms late and moves for 300 ms, so item 5 ends at 800 ms, before the
        // stop at 900.
        const int64_t ti = t - 100 * i;
        if (ti < 0) continue;
        const float e = SineEase(Part(ti, 300));
        // Coming in, an item drops from a 100 px offset to 0; going out, it moves from 0 to 100
        // px. It stays fully opaque throughout.
        Pose(kIdFirstItem + i, 0, static_cast<int>(std::lround(in ? 100 * (1 - e) : 100 * e)), 255);
      }
      if (t >= 900) {
        StopPhase(phase.id);
        // Only the end of menu-out finishes the close; panel-out runs alongside and is not
        // awaited.
        if (!in) EndClosing();
      }
      return 1;
    }
    default:
      return CScreenLayer::OnPhase(phase);
  }
}

void Velmora_ExtraBase::EndClosing() {
  CLayerManager* manager = AppContext().layerManager;
  // Nothing happens when the screen picked in MenuClick is not an extra screen.
  auto* target = manager ? dynamic_cast<Velmora_ExtraBase*>(manager->FindScreen(chosen_)) : nullptr;
  if (!target) return;
  target->cutHistoryOnShown_ = true;
  ScreenTransitionRequest request;
  request.from = this;
  request.to = target;
  request.durationMs = kSwitchMs;
  // The flag is reset when the transition fails, so a later showing of that screen does not cut
  // the history.
  if (!StartScreenTransition(request)) target->cutHistoryOnShown_ = false;
}

}  // namespace velmora
