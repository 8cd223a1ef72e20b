/*
 * Runs a drop-down list built from a background (child 0), a highlight bar (child 1) and one layer
 * per item. OpenList stacks every item layer vertically and starts a 250 ms phase that OnPhase
 * uses to grow the height. CloseList hides the items, shows only the selection and shrinks back
 * the same way. While open, mouse moves select the item under the cursor, and a left-button
 * release anywhere closes the list and sends the parent the selected index.
 */
#include "layer/ComboLayer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/AppTime.h"
#include "layer/FillLayer.h"
#include "layer/SpriteLayer.h"
#include "layer/StringLayer.h"

namespace velmora {

CComboLayer::CComboLayer(CFrameLayer* parent) : CFrameLayer(parent, kComboId) {
  flags_ |= kLayerClip | kLayerEnabled;
  auto* background = new CFillLayer(this, 0);
  background->SetColour(0xFFFFFF);
  background->SetOpacity(255);
  background->SetVisible(true);
  auto* highlight = new CFillLayer(this, 1);
  highlight->SetColour(0x8080FF);
  highlight->SetVisible(false);
  SetName("CComboLayer");
}

int CComboLayer::OnResize(int width, int height) {
  if (CFrameLayer* background = FindChild(0)) background->Resize(width, height);
  return 1;
}

int CComboLayer::OnVisibleChanged(bool shown) {
  Broadcast(shown ? kBroadcastShown : kBroadcastHidden, 0, reinterpret_cast<LayerParam>(this));
  return 1;
}

int CComboLayer::AddItem(const ComboItem* item) {
  if (!item) return -1;
  int id = 16 + static_cast<int>(items_.size());
  if (item->kind == 0) {
    auto* text = new CStringLayer(this, id);
    text->SetStyle(kStringShadow | kStringTwoColourFill);
    text->SetShadowColour(0x000000);
    text->SetUpperColour(0xFFFFFF);
    text->SetLowerColour(0x808080);
    text->SetText(item->text.c_str());
    text->SetOpacity(255);
    text->SetVisible(false);
  } else {
    auto* picture = new CSpriteLayer(this, id);
    picture->LoadImage(item->text.c_str(), false);
    picture->SetOpacity(255);
    picture->SetVisible(true);
  }
  items_.push_back(*item);
  return 1;
}

int CComboLayer::ItemHeight(int index) const {
  CFrameLayer* layer = GetItemLayer(index);
  if (!layer) return 0;
  // The cast follows the kind the layer was created for; a picture without a loaded image counts
  // as 0 high.
  if (items_[index].kind == 0) return static_cast<CStringLayer*>(layer)->GetTextHeight();
  const auto* image = static_cast<CSpriteLayer*>(layer)->GetImage();
  return image ? image->Height() : 0;
}

int CComboLayer::SelectItem(int index) {
  // With three items, 7 becomes 2 and -5 becomes -1; with none, any index becomes -1.
  selected_ = std::clamp(index, -1, GetItemCount() - 1);
  CFrameLayer* highlight = FindChild(1);
  if (selected_ < 0) {
    if (highlight) highlight->SetVisible(false);
    return selected_;
  }
  CFrameLayer* item = GetItemLayer(selected_);
  // When open, only the highlight moves, to the item's row; when closed, only the selected item
  // shows, at the top.
  if (open_) {
    if (highlight && item) {
      LayerRect r;
      item->GetRect(r);
      highlight->SetRectXYWH(0, r.top, GetWidth(), ItemHeight(selected_));
      highlight->SetVisible(true);
    }
  } else {
    for (int i = 0; i < GetItemCount(); ++i) {
      if (CFrameLayer* layer = GetItemLayer(i)) layer->SetVisible(false);
    }
    if (item) {
      item->Move(0, 0);
      item->SetVisible(true);
    }
  }
  return selected_;
}

void CComboLayer::OpenList() {
  closedHeight_ = GetHeight();
  listHeight_ = 0;
  for (int i = 0; i < GetItemCount(); ++i) {
    CFrameLayer* layer = GetItemLayer(i);
    if (!layer) continue;
    int h = ItemHeight(i);
    layer->SetVisible(true);
    layer->SetRectXYWH(0, listHeight_, GetWidth(), h);
    listHeight_ += h;
  }
  // Returns after hiding the highlight, before the closed branch could hide the items just laid
  // out.
  SelectItem(-1);
  StartPhase(kComboPhaseOpen);
}

void CComboLayer::CloseList(bool immediately) {
  for (int i = 0; i < GetItemCount(); ++i) {
    if (CFrameLayer* layer = GetItemLayer(i)) {
      layer->SetVisible(false);
      layer->Move(0, listHeight_);
    }
  }
  if (CFrameLayer* highlight = FindChild(1)) highlight->SetVisible(false);
  open_ = false;
  // No selection falls back to the first item; with no items the clamp turns it into -1.
  SelectItem(selected_ < 0 ? 0 : selected_);
  if (immediately) {
    Resize(GetWidth(), closedHeight_ ? closedHeight_ : GetHeight());
  } else {
    StartPhase(kComboPhaseClose);
  }
  if (parent_) parent_->SendCommand(kComboId, selected_, reinterpret_cast<LayerParam>(this));
}

int CComboLayer::OnPhase(CLayerPhase& phase) {
  uint32_t e = GetTimeMs() - phase.startTime;
  constexpr double kQuarter = std::numbers::pi / 2;
  if (phase.id == kComboPhaseOpen) {
    // Pinning the time at 250 lands the last step exactly on the full height; open_ turns true
    // only here.
    if (e > 249) {
      e = 250;
      StopPhase(kComboPhaseOpen);
      open_ = true;
    }
    // Quarter-sine easing: from 30 to 130 high, at 125 ms the factor is sin(pi/4) ≈ 0.707, giving
    // 30 + 70 = 100.
    Resize(GetWidth(), closedHeight_ + static_cast<int>((listHeight_ - closedHeight_) * std::sin(e * kQuarter / 250)));
  } else if (phase.id == kComboPhaseClose) {
    if (e > 249) {
      e = 250;
      StopPhase(kComboPhaseClose);
    }
    Resize(GetWidth(), closedHeight_ + static_cast<int>((listHeight_ - closedHeight_) * std::cos(e * kQuarter / 250)));
  }
  return 0;
}

int CComboLayer::OnMouse(int code, LayerParam, int x, int y) {
  auto inside = [x, y](const LayerRect& r) { return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom; };
  if (code == kMouseMove) {
    // Moves during the opening animation are ignored, since open_ is still false.
    if (!open_) return 0;
    for (int i = 0; i < GetItemCount(); ++i) {
      CFrameLayer* layer = GetItemLayer(i);
      if (!layer) continue;
      LayerRect r;
      layer->GetAbsRect(r);
      if (inside(r)) {
        SelectItem(i);
        break;
      }
    }
  } else if (code == kMouseLeftUp) {
    // absRect_ of the open list covers the items, so a release on one closes the list with it
    // selected; edges count as inside.
    if (inside(absRect_)) {
      if (open_) {
        CloseList(false);
      } else {
        OpenList();
      }
    } else if (open_) {
      CloseList(false);
    }
  }
  return 0;
}

}  // namespace velmora
