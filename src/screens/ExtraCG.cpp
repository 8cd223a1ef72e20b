/*
 * Runs the CG gallery. ShowTab fills up to twenty entry places from the list rows of one tab,
 * loading thumbnails and enabling only unlocked entries. OnControl turns hovers into highlights
 * and clicks into tab switches or OpenEntry, which either hands the unlocked pictures to the
 * viewer screen and switches to it, or, on the last tab, builds a chip overlay of extra child
 * layers that phases 512-514 fade in, step through and fade out. The fresh-start flag alone
 * decides whether a showing rebuilds the tab and plays the opening, so coming back from the viewer
 * keeps the page as it was.
 */
#include "screens/ExtraCG.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "adv/ScreenTransition.h"
#include "base/AppContext.h"
#include "base/AppTime.h"
#include "base/NameMap.h"
#include "input/Input.h"
#include "layer/FillLayer.h"
#include "layer/LayerManager.h"
#include "layer/PushButtonLayer.h"
#include "layer/SpriteLayer.h"
#include "scenario/GameData.h"
#include "scenario/ScenarioContext.h"
#include "scenario/ScenarioHost.h"
#include "screens/ExtraTexts.h"

namespace velmora {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kChipFadeMs = 250;
constexpr int kViewerSwitchMs = 250;
constexpr int kChipCentreX = 512;
constexpr int kChipCentreY = 250;

// Tabs below kHeroineCount use the heroine's code; past them, tab 4 is "ot" and every other tab is
// "sd".
std::string TabKey(int tab) {
  if (tab < static_cast<int>(kHeroineCount)) return std::string(Heroine(static_cast<size_t>(tab)).code);
  return tab == 4 ? "ot" : "sd";
}

}  // namespace

Velmora_ExtraCG::Velmora_ExtraCG(CFrameLayer* parent, int id)
    : Velmora_ExtraBase(parent, id, "CG|", kIdHeading2, kIdButtonCG) {
  SetName("Velmora_ExtraCG");
  CCsvTable layout(kLayoutPath);
  // Rows 1-20 are the shared panel, headings, items and menu buttons; 21-105 hold heading 2, the
  // frames, entry highlights, tabs and their highlights, marks and buttons, and the entry buttons;
  // the thumbnails sit apart at ids 512-531.
  BuildRows(layout, 1, 20);
  BuildRows(layout, 21, 105);
  BuildRows(layout, kIdFirstThumb, kIdFirstThumb + kPlaces - 1);
  for (int i = 0; i < kTabs; ++i) {
    if (CFrameLayer* highlight = FindChild(kIdFirstTabHl + i)) highlight->SetVisible(false);
  }
  for (int k = 0; k < kPlaces; ++k) {
    if (CFrameLayer* highlight = FindChild(kIdFirstEntryHl + k)) highlight->SetVisible(false);
  }
  for (int i = 0; i < 6; ++i) {
    if (CFrameLayer* highlight = FindChild(kIdFirstItemHl + i)) highlight->SetVisible(false);
  }
}

std::vector<std::string> Velmora_ExtraCG::Names(int row) const {
  std::vector<std::string> names;
  // Cell 0 holds the tab key, so picture names start at cell 1; an empty cell ends the list even
  // if later cells have text.
  for (int cell = 1; cell < list_.CellCount(row); ++cell) {
    std::string_view name = list_.CellText(row, cell);
    if (name.empty()) break;
    names.emplace_back(name);
  }
  return names;
}

bool Velmora_ExtraCG::Unlocked(const std::string& name) const {
  const CScenarioContext* context = AppContext().scriptContext;
  // With no scenario context every picture counts as locked.
  return context && context->IsCgUnlocked(name);
}

int Velmora_ExtraCG::EntryRow(int place) const {
  return place >= 0 && place < static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(place)] : -1;
}

void Velmora_ExtraCG::ShowTab(int tab) {
  // An out-of-range tab is ignored and leaves tab_ and the page as they were.
  if (tab < 0 || tab >= kTabs) return;
  tab_ = tab;
  for (int k = 0; k < kPlaces; ++k) {
    if (CSpriteLayer* thumb = Sprite(kIdFirstThumb + k)) thumb->ClearImage();
  }
  // The list is reloaded on every tab change, so rows_ always indexes the table just read.
  list_.Load(kListPath);
  rows_.clear();
  const std::string key = TabKey(tab);
  // Only the first kPlaces matching rows are kept; a tab with 25 rows shows rows 1-20 of them.
  for (int row = 0; row < list_.RowCount() && static_cast<int>(rows_.size()) < kPlaces; ++row) {
    if (NameEquals(list_.CellText(row, 0), key)) rows_.push_back(row);
  }
  for (int k = 0; k < kPlaces; ++k) {
    CFrameLayer* frame = FindChild(kIdFirstFrame + k);
    CSpriteLayer* thumb = Sprite(kIdFirstThumb + k);
    CFrameLayer* button = FindChild(kIdFirstEntryButton + k);
    if (CFrameLayer* highlight = FindChild(kIdFirstEntryHl + k)) highlight->SetVisible(false);
    const int row = EntryRow(k);
    // An empty place hides its frame and thumbnail and disables its button, so EntryRow's -1 never
    // reaches OpenEntry through a click.
    if (row < 0) {
      if (frame) frame->SetVisible(false);
      if (thumb) thumb->SetVisible(false);
      if (button) button->SetEnable(false);
      continue;
    }
    std::vector<std::string> names = Names(row);
    // An entry counts as unlocked if any one of its pictures is, yet the thumbnail is always named
    // after the first picture.
    const bool unlocked = std::any_of(names.begin(), names.end(), [this](const std::string& n) { return Unlocked(n); });
    if (unlocked && thumb && !names.empty()) {
      char path[512];
      std::snprintf(path, sizeof path, kThumbFormat, names.front().c_str());
      if (thumb->LoadImage(path, false)) {
        // Thumbnails take their own size, centred on their frame.
        const LayerRect frameRect = Place(kIdFirstFrame + k);
        const int w = thumb->GetWidth(), h = thumb->GetHeight();
        // Example: a frame {100,50,300,200} and a 120x90 thumbnail give x = (100+300-120)/2 = 140
        // and y = (50+200-90)/2 = 80; storing this as the place makes later Pose calls scale
        // around the thumbnail's own centre.
        const int x = (frameRect.left + frameRect.right - w) / 2, y = (frameRect.top + frameRect.bottom - h) / 2;
        SetPlace(kIdFirstThumb + k, {x, y, x + w, y + h});
        thumb->SetRectXYWH(x, y, w, h);
      } else {
        char text[600];
        std::snprintf(text, sizeof text, kFileNotFoundFormat, path);
        ShowScenarioMessageBox("mbyes", text);
      }
    }
    // Locked entries still show their frame and an empty thumbnail; only their button stays
    // disabled.
    if (frame) frame->SetVisible(true);
    if (thumb) thumb->SetVisible(true);
    if (button) button->SetEnable(unlocked);
  }
  for (int i = 0; i < kTabs; ++i) {
    // Only the current tab's mark stays visible.
    if (CFrameLayer* mark = FindChild(kIdFirstTabMark + i)) mark->SetVisible(i == tab);
  }
}

void Velmora_ExtraCG::ResetForOpening() {
  // Everything starts transparent at its place, so ItemsIn brings it in from nothing.
  ResetBaseLayers();
  for (int i = 0; i < kTabs; ++i) {
    Pose(kIdFirstTab + i, 0, 0, 0);
    Pose(kIdFirstTabMark + i, 0, 0, 0);
    if (CFrameLayer* highlight = FindChild(kIdFirstTabHl + i)) highlight->SetVisible(false);
  }
  for (int k = 0; k < kPlaces; ++k) {
    Pose(kIdFirstFrame + k, 0, 0, 0);
    Pose(kIdFirstThumb + k, 0, 0, 0);
  }
}

void Velmora_ExtraCG::OnPrepare() {
  // OnPrepare runs before OnShown, so both see the flag before OnShown clears it.
  if (!freshStart_) return;
  ShowTab(tab_);
  ResetForOpening();
}

void Velmora_ExtraCG::OnShown() {
  if (!freshStart_) return;
  freshStart_ = false;
  StartOpening();
}

int Velmora_ExtraCG::OnControl(int id, int notification) {
  // Tab buttons handle enter, leave and click; every notification in these ranges is consumed, and
  // ids outside them return 0.
  if (id >= kIdFirstTabButton && id < kIdFirstTabButton + kTabs) {
    const int i = id - kIdFirstTabButton;
    CFrameLayer* highlight = FindChild(kIdFirstTabHl + i);
    if (notification == kButtonEntered && highlight) {
      highlight->SetOpacity(255);
      highlight->SetVisible(true);
    } else if (notification == kButtonLeft && highlight) {
      highlight->SetVisible(false);
    } else if (notification == kButtonClicked) {
      ShowTab(i);
    }
    return 1;
  }
  if (id >= kIdFirstEntryButton && id < kIdFirstEntryButton + kPlaces) {
    const int k = id - kIdFirstEntryButton;
    CFrameLayer* highlight = FindChild(kIdFirstEntryHl + k);
    if (notification == kButtonEntered && highlight) {
      highlight->SetOpacity(255);
      highlight->SetVisible(true);
    } else if (notification == kButtonLeft && highlight) {
      highlight->SetVisible(false);
    } else if (notification == kButtonClicked) {
      OpenEntry(k);
    }
    return 1;
  }
  if (id == kIdChipButton) {
    if (notification == kButtonClicked) NextChip();
    return 1;
  }
  return 0;
}

void Velmora_ExtraCG::OpenEntry(int place) {
  const int row = EntryRow(place);
  // While the chip overlay is open its full-screen button covers the page, and this check also
  // blocks a second overlay.
  if (row < 0 || chipOpen_) return;
  // The last tab ("sd") shows chips over the gallery instead of opening the viewer.
  if (tab_ == kTabs - 1) {
    OpenChips(row);
    return;
  }
  CLayerManager* manager = AppContext().layerManager;
  CScreenLayer* viewer = manager ? manager->FindScreen(kIdCGView) : nullptr;
  if (!viewer) return;
  bool any = false;
  // Names(row) is a temporary that lives through the loop, so each c_str() pointer is valid while
  // SendMessage runs; locked pictures are not sent.
  for (const std::string& name : Names(row)) {
    if (!Unlocked(name)) continue;
    viewer->SendMessage(kViewerMsgAdd, 0, reinterpret_cast<LayerParam>(name.c_str()));
    any = true;
  }
  // Without any unlocked picture the screen stays where it is.
  if (!any) return;
  ScreenTransitionRequest request;
  request.from = this;
  request.to = viewer;
  request.durationMs = kViewerSwitchMs;
  StartScreenTransition(request);
}

void Velmora_ExtraCG::OpenChips(int row) {
  std::vector<std::string> names = Names(row);
  // A black full-screen fill fades in to half opacity (see PoseChips) behind the chips.
  auto* fill = new CFillLayer(this, kIdChipFill);
  fill->SetColour(0x000000);
  fill->SetRectXYWH(0, 0, kScreenWidth, kScreenHeight);
  fill->SetOpacity(0);
  fill->SetVisible(true);
  chipCell_ = -1;
  for (size_t i = 0; i < names.size(); ++i) {
    if (!Unlocked(names[i])) continue;
    // Chip ids follow the name's cell (index + 1), so locked names leave gaps: with names a, b, c
    // and b locked, chips are 1010 and 1012.
    const int cell = static_cast<int>(i) + 1;
    auto* chip = new CSpriteLayer(this, kIdFirstChip + cell);
    char path[512];
    std::snprintf(path, sizeof path, kChipFormat, names[i].c_str());
    chip->LoadImage(path, false);
    const int w = chip->GetWidth(), h = chip->GetHeight();
    chip->SetRectXYWH(kChipCentreX - w / 2, kChipCentreY - h / 2, w, h);
    chip->SetOpacity(0);
    chip->SetVisible(true);
    // The first unlocked cell is the chip shown first.
    if (chipCell_ < 0) chipCell_ = cell;
  }
  // A full-screen button takes every click while the overlay is open and sends it to NextChip.
  auto* button = new CPushButtonLayer(this, kIdChipButton);
  button->SetRectXYWH(0, 0, kScreenWidth, kScreenHeight);
  button->SetVisible(true);
  button->SetEnable(true);
  // chipOpen_ is set before the fade-in so OpenEntry rejects clicks from the start.
  chipOpen_ = true;
  StartPhase(kPhaseChipIn);
}

void Velmora_ExtraCG::PoseChips(float fill, float chip) {
  // The fill peaks at 128 of 255, half-dark, while the chip reaches full opacity.
  if (CFrameLayer* layer = FindChild(kIdChipFill)) layer->SetOpacity(static_cast<int>(128 * fill));
  if (CFrameLayer* layer = FindChild(kIdFirstChip + chipCell_)) layer->SetOpacity(static_cast<int>(255 * chip));
}

// The next cell that has a sprite; a locked variant in between is passed
// over rather than ending the view.
void Velmora_ExtraCG::NextChip() {
  auto running = [this](int id) {
    const CLayerPhase* phase = FindPhase(id);
    return phase && !phase->stopped;
  };
  // Clicks during the fade-in or fade-out are dropped; kPhaseChipNext is not checked because it
  // stops on its first step.
  if (!chipOpen_ || running(kPhaseChipIn) || running(kPhaseChipOut)) return;
  int next = -1;
  // Picks the smallest live chip id above the current one: from cell 1 with chips 1010 and 1012,
  // next is 1012 and chipCell_ becomes 3.
  for (CFrameLayer* child : children_) {
    const int id = child->GetId();
    if (id > kIdFirstChip + chipCell_ && id < kIdFirstChip + 256 && !child->IsMarkedForDeletion() &&
        (next < 0 || id < next))
      next = id;
  }
  if (next >= 0) {
    // Switching is instant: the old chip goes transparent and the new one opaque.
    if (CFrameLayer* old = FindChild(kIdFirstChip + chipCell_)) old->SetOpacity(0);
    chipCell_ = next - kIdFirstChip;
    if (CFrameLayer* chip = FindChild(next)) chip->SetOpacity(255);
    StartPhase(kPhaseChipNext);
    return;
  }
  // After the last chip the whole overlay fades out and is removed.
  StartPhase(kPhaseChipOut);
}

void Velmora_ExtraCG::CloseChips() {
  for (CFrameLayer* child : children_) {
    const int id = child->GetId();
    // Marked layers are skipped by NextChip's IsMarkedForDeletion test until they are deleted.
    if (id == kIdChipFill || id == kIdChipButton || (id > kIdFirstChip && id < kIdFirstChip + 256))
      child->MarkForDeletion();
  }
  chipOpen_ = false;
  chipCell_ = -1;
}

int Velmora_ExtraCG::OnPhase(CLayerPhase& phase) {
  const int64_t t = static_cast<int64_t>(GetTimeMs() - phase.startTime);
  switch (phase.id) {
    case kPhaseChipIn: {
      // Holding fast-forward completes the fade at once.
      const float u = IsFastForwardHeld() ? 1.0f : Part(t, kChipFadeMs);
      PoseChips(u, u);
      if (u >= 1.0f) StopPhase(phase.id);
      return 1;
    }
    case kPhaseChipNext:
      StopPhase(phase.id);
      return 1;
    case kPhaseChipOut: {
      const float u = IsFastForwardHeld() ? 1.0f : Part(t, kChipFadeMs);
      PoseChips(1 - u, 1 - u);
      if (u >= 1.0f) {
        StopPhase(phase.id);
        // The overlay layers are removed only after the fade-out has reached zero.
        CloseChips();
      }
      return 1;
    }
    default:
      // All other phases, including the opening and closing, go to the base class.
      return Velmora_ExtraBase::OnPhase(phase);
  }
}

void Velmora_ExtraCG::ItemsIn(uint32_t t) {
  for (int i = 0; i < kTabs; ++i) {
    // Tab i starts 75 ms after tab i-1 and slides in from 100 px left over 250 ms; at t = 200 tab
    // 1 has ui = 125, dx = -lround(100*(1-sin(pi/4))) = -29 and opacity 127.
    const int64_t ui = static_cast<int64_t>(t) - 75 * i;
    if (ui < 0) continue;
    const float u = static_cast<float>(std::min<int64_t>(ui, 250));
    const int dx = -static_cast<int>(std::lround(100 * (1 - std::sin(u * kPi / 500))));
    const int opacity = static_cast<int>(255 * u / 250);
    Pose(kIdFirstTab + i, dx, 0, opacity);
    Pose(kIdFirstTabMark + i, 0, 0, opacity);
  }
  for (int k = 0; k < kPlaces; ++k) {
    // Thumbnails start 10 ms apart and over 500 ms fade in while shrinking from 1.5x to 1.0x; the
    // last starts at 190 ms and settles at 690 ms.
    const int64_t uk = static_cast<int64_t>(t) - 10 * k;
    if (uk < 0) continue;
    const float u = static_cast<float>(std::min<int64_t>(uk, 500));
    const int opacity = static_cast<int>(255 * u / 500);
    Pose(kIdFirstThumb + k, 0, 0, opacity, 1.5f - 0.5f * std::sin(u * kPi / 1000));
    Pose(kIdFirstFrame + k, 0, 0, opacity);
  }
}

void Velmora_ExtraCG::ItemsOut(uint32_t t) {
  for (int i = 0; i < kTabs; ++i) {
    const int64_t ui = static_cast<int64_t>(t) - 75 * i;
    if (ui < 0) continue;
    const float u = static_cast<float>(std::min<int64_t>(ui, 250));
    // The reverse of ItemsIn: tabs slide 100 px left while fading out, and their highlights fade
    // with them so a hovered tab does not stay lit.
    const int dx = -static_cast<int>(std::lround(100 * std::sin(u * kPi / 500)));
    const int opacity = static_cast<int>(255 - 255 * u / 250);
    Pose(kIdFirstTab + i, dx, 0, opacity);
    Pose(kIdFirstTabMark + i, 0, 0, opacity);
    if (CFrameLayer* highlight = FindChild(kIdFirstTabHl + i)) highlight->SetOpacity(opacity);
  }
  for (int k = 0; k < kPlaces; ++k) {
    const int64_t uk = static_cast<int64_t>(t) - 10 * k;
    if (uk < 0) continue;
    const float u = static_cast<float>(std::min<int64_t>(uk, 500));
    const int opacity = static_cast<int>(255 - 255 * u / 500);
    // Thumbnails grow from 1.0x to 1.5x while fading out.
    Pose(kIdFirstThumb + k, 0, 0, opacity, 1.0f + 0.5f * std::sin(u * kPi / 1000));
    Pose(kIdFirstFrame + k, 0, 0, opacity);
  }
}

}  // namespace velmora
