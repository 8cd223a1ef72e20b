/*
 * Holds the plumbing the configuration frames share: looking up top-level screens, handing the key
 * focus over as a frame is shown and hidden, routing control commands to the OnBar, OnClick and
 * HighlightOf hooks each frame overrides, and building children from layout table rows.
 */
#include "screens/BaseConfigFrame.h"

#include "adv/InfoLayer.h"
#include "base/AppContext.h"
#include "layer/LayerIds.h"
#include "layer/LayerManager.h"
#include "layer/PushButtonLayer.h"
#include "layer/ScrollBarLayer.h"
#include "layer/SpriteLayer.h"
#include "res/CsvTable.h"

namespace velmora {

// Asks the layer manager first. Without a manager, or when it finds nothing, this walks up the
// parents to the root and looks for a direct child there; a null layer gives null.
CFrameLayer* FindTopLevelScreen(const CFrameLayer* layer, int id) {
  if (CLayerManager* manager = AppContext().layerManager) {
    if (CFrameLayer* screen = manager->FindScreen(id)) return screen;
  }
  const CFrameLayer* root = layer;
  while (root && root->GetParent()) root = root->GetParent();
  return root ? root->FindChild(id) : nullptr;
}

CInfoLayer* FindInfoLayer(const CFrameLayer* layer) {
  return dynamic_cast<CInfoLayer*>(FindTopLevelScreen(layer, kIdInfoLayer));
}

Velmora_CBaseConfigFrame::Velmora_CBaseConfigFrame(CFrameLayer* parent, int id) : CScreenLayer(parent, id) {
  SetName("Velmora_CBaseConfigFrame");
  SetRectXYWH(0, 0, kScreenWidth, kScreenHeight);
}

CInfoLayer* Velmora_CBaseConfigFrame::Info() const { return FindInfoLayer(this); }

ConfigSettings* Velmora_CBaseConfigFrame::Settings() const {
  CInfoLayer* info = Info();
  return info ? &info->Settings() : nullptr;
}

int Velmora_CBaseConfigFrame::SendToStory(int code, LayerParam a1, LayerParam a2) const {
  return SendLayerMessage(FindTopLevelScreen(this, kIdAdvManager), code, a1, a2);
}

int Velmora_CBaseConfigFrame::OnVisibleChanged(bool visible) {
  CScreenLayer::OnVisibleChanged(visible);
  CLayerManager* manager = AppContext().layerManager;
  // Tabs of a hidden screen (start-up builds it hidden) take no focus.
  const bool onScreen = GetParent() && GetParent()->IsVisible();
  if (visible) {
    HideHighlights();
    if (!onScreen) return 1;
    previousFocus_ = manager ? manager->GetKeyFocus() : nullptr;
    TakeKeyFocus();
  } else if (manager && manager->GetKeyFocus() == this) {
    manager->SetKeyFocus(previousFocus_);
  }
  return 1;
}

bool Velmora_CBaseConfigFrame::Broadcast(int code, LayerParam a1, LayerParam a2) {
  if (code == kBroadcastShown && !IsVisible()) return false;
  return CScreenLayer::Broadcast(code, a1, a2);
}

int Velmora_CBaseConfigFrame::OnMessage(int code, LayerParam a1, LayerParam a2) {
  if (code == kMsgRefresh) {
    Refresh();
    return 1;
  }
  return CScreenLayer::OnMessage(code, a1, a2);
}

int Velmora_CBaseConfigFrame::OnCommand(int code, LayerParam a1, LayerParam a2) {
  // A scroll bar reports itself through a2 and its position through a1. For other controls a1 is
  // the button event and code is the button id; unknown events return 0.
  auto* control = reinterpret_cast<CFrameLayer*>(a2);
  if (control && dynamic_cast<CScrollBarLayer*>(control)) {
    OnBar(code, static_cast<int>(a1));
    return 1;
  }
  switch (a1) {
    case kButtonEntered:
      if (int h = HighlightOf(code)) ShowChild(h, true);
      return 1;
    case kButtonLeft:
      if (int h = HighlightOf(code)) ShowChild(h, false);
      return 1;
    case kButtonClicked:
      OnClick(code);
      return 1;
    default:
      return 0;
  }
}

void Velmora_CBaseConfigFrame::HideHighlights() {
  for (int id : highlights_) ShowChild(id, false);
}

void Velmora_CBaseConfigFrame::BuildSprites(const CCsvTable& table, int first, int last) {
  // Rows past the table's end are skipped, so a last beyond RowCount is cut there.
  for (int n = first; n <= last && n <= table.RowCount(); ++n) CSpriteLayer::CreateFromLayout(table, n, this, kFolder);
}

void Velmora_CBaseConfigFrame::BuildButtons(const CCsvTable& table, int first, int last) {
  for (int n = first; n <= last && n <= table.RowCount(); ++n) CPushButtonLayer::CreateButtonFromLayout(table, n, this);
}

CScrollBarLayer* Velmora_CBaseConfigFrame::BuildBar(const CCsvTable& table, int line, int minimum, int maximum,
                                                    int step, const char* thumb) {
  // A line past the table gives a null bar, and the factory is not called.
  if (line > table.RowCount()) return nullptr;
  return CScrollBarLayer::CreateFromLayout(table, line, this, minimum, maximum, step, thumb);
}

void Velmora_CBaseConfigFrame::ShowChoice(int markerOn, int markerOff) {
  ShowChild(markerOn, true);
  ShowChild(markerOff, false);
}

void Velmora_CBaseConfigFrame::ShowChild(int id, bool shown) const {
  if (CFrameLayer* child = FindChild(id)) child->SetVisible(shown);
}

void Velmora_CBaseConfigFrame::SetBar(int id, int position) {
  // Ids that are missing or are not scroll bars are ignored.
  if (auto* bar = dynamic_cast<CScrollBarLayer*>(FindChild(id))) bar->SetPosition(position);
}

}  // namespace velmora
