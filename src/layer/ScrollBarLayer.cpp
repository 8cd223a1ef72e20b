/*
 * Implements the two sliders on a shared base. SetPosition and DragThumb set position_, and
 * UpdateThumb places the thumb and reports to the parent. The mouse handler drives dragging while
 * holding the layer manager's capture. The capture held before a drag is saved in a per-class
 * global so it can be handed back on release, and ForgetLayer clears those globals.
 */
#include "layer/ScrollBarLayer.h"

#include <algorithm>

#include "base/AppContext.h"
#include "layer/LayerManager.h"
#include "layer/LayoutCells.h"
#include "layer/ScreenLayer.h"
#include "layer/SpriteLayer.h"
#include "platform/KeyCodes.h"

namespace velmora {

namespace {
// Shared by every CScrollBarLayer; g_hScrollBarCapture plays the same part for every
// CHScrollBarLayer.
CFrameLayer* g_scrollBarCapture = nullptr;
CFrameLayer* g_hScrollBarCapture = nullptr;
}  // namespace

CScrollBarBase::CScrollBarBase(CFrameLayer* parent, int id, const char* thumbPath, bool vertical,
                               CFrameLayer** rememberedCapture)
    : CFrameLayer(parent, id), vertical_(vertical), rememberedCapture_(rememberedCapture) {
  thumb_ = new CSpriteLayer(this, 0);
  thumb_->LoadImage(thumbPath, true);
  const layergfx::LayerImage* picture = thumb_->GetImage();
  int w = picture ? picture->Width() : 0;
  int h = picture ? picture->Height() : 0;
  // Integer halving drops an odd last row: a 41-pixel-tall picture gives {0, 0, w, 20} and {0, 20,
  // w, 40}. Without a picture, both rects are empty.
  normalSource_ = {0, 0, w, h / 2};
  pressedSource_ = {0, h / 2, w, 2 * (h / 2)};
  thumb_->SetRect({0, 0, w, h / 2});
  thumb_->SetSourceRect(normalSource_);
  thumb_->SetVisible(true);
}

void CScrollBarBase::ForgetLayer(const CFrameLayer* layer) {
  if (g_scrollBarCapture == layer) g_scrollBarCapture = nullptr;
  if (g_hScrollBarCapture == layer) g_hScrollBarCapture = nullptr;
}

int CScrollBarBase::Track() const {
  // The length the thumb can travel: a 200-pixel bar with a 20-pixel thumb has a track of 180.
  return vertical_ ? GetHeight() - thumb_->GetHeight() : GetWidth() - thumb_->GetWidth();
}

bool CScrollBarBase::UpdateThumb() {
  int track = Track();
  int range = maximum_ - minimum_;
  int offset = 0;
  if (range > 0 && track > 0) {
    // The 64-bit product avoids overflow. With track 180, range 0-100 and position 50, the offset
    // is 180 * 50 / 100 = 90. An empty range or track leaves the thumb at 0.
    offset = static_cast<int>(static_cast<long long>(track) * (position_ - minimum_) / range);
  }
  if (vertical_) {
    thumb_->Move(0, offset);
  } else {
    thumb_->Move(offset, 0);
  }
  // The parent is told on every placement, even when the position did not change.
  if (parent_) parent_->SendCommand(id_, position_, reinterpret_cast<LayerParam>(this));
  return true;
}

int CScrollBarBase::SetPosition(int value) {
  // max() keeps the upper bound at least minimum, so an inverted range pins the position to
  // minimum.
  position_ = std::clamp(value, minimum_, std::max(minimum_, maximum_));
  UpdateThumb();
  return position_;
}

void CScrollBarBase::DragThumb(int px, int py) {
  int track = Track();
  if (track <= 0 || maximum_ <= minimum_) return;
  int along = vertical_ ? py : px;
  int length = vertical_ ? thumb_->GetHeight() : thumb_->GetWidth();
  // Centres the thumb on the pointer. Pointer 100 with a 20-pixel thumb gives offset 90, clamped
  // to [0, track]; with track 180 and range 0-100, the position becomes 90 * 100 / 180 = 50.
  int offset = std::clamp(along - length / 2, 0, track);
  position_ = static_cast<int>(static_cast<long long>(offset) * (maximum_ - minimum_) / track) + minimum_;
  UpdateThumb();
}

int CScrollBarBase::OnMouse(int code, LayerParam, int x, int y) {
  CLayerManager* manager = AppContext().layerManager;
  switch (code) {
    case kMouseLeftDown: {
      if (dragging_) return 0;
      LayerRect r;
      thumb_->GetAbsRect(r);
      // A press starts a drag only on the thumb itself, edges included.
      if (x < r.left || x > r.right || y < r.top || y > r.bottom) return 0;
      dragging_ = true;
      thumb_->SetSourceRect(pressedSource_);
      if (manager) {
        *rememberedCapture_ = manager->GetCaptureLayer();
        manager->SetCaptureLayer(this);
      }
      return 0;
    }
    case kMouseMove:
      if (dragging_) {
        LayerPoint p;
        GetPos(p);
        DragThumb(x - p.x, y - p.y);
      }
      return 0;
    case kMouseLeftUp:
      dragging_ = false;
      thumb_->SetSourceRect(normalSource_);
      if (manager) {
        // The remembered layer may have gone meanwhile; never restore a stale one.
        CFrameLayer* previous = *rememberedCapture_;
        manager->SetCaptureLayer(previous == this ? nullptr : previous);
        *rememberedCapture_ = nullptr;
      }
      return 0;
    default:
      return 0;
  }
}

CScrollBarLayer::CScrollBarLayer(CFrameLayer* parent, const char* thumbPath, int id, int minimum, int maximum)
    : CScrollBarBase(parent, id, thumbPath, false, &g_scrollBarCapture) {
  minimum_ = minimum;
  maximum_ = maximum;
  SetName("CScrollBarLayer");
}

int CScrollBarLayer::OnMouse(int code, LayerParam a1, int x, int y) {
  if (code == kMouseWheel) {
    // Only the sign of the wheel delta in the high 16 bits counts, so each event moves by one step
    // whatever its size.
    auto delta = static_cast<int16_t>(static_cast<uint32_t>(a1) >> 16);
    position_ += delta < 0 ? -step_ : step_;
    return 0;
  }
  return CScrollBarBase::OnMouse(code, a1, x, y);
}

int CScrollBarLayer::OnKey(int code, LayerParam wParam, LayerParam) {
  if (code != kInputKeyDown) return 0;
  int key = static_cast<int>(wParam);
  // Keys move the position by 1, not by step_.
  if (key == platform::VK_PRIOR || key == platform::VK_LEFT) --position_;
  if (key == platform::VK_NEXT || key == platform::VK_RIGHT) ++position_;
  return 0;
}

CScrollBarLayer* CScrollBarLayer::CreateFromLayout(const CCsvTable& table, int row, CFrameLayer* parent, int minimum,
                                                   int maximum, int step, const char* thumbPath) {
  LayoutCells cells = ReadLayoutCells(table, row);
  // The layout row doubles as the bar's id.
  auto* bar = new CScrollBarLayer(parent, thumbPath, row, minimum, maximum);
  bar->SetRectXYWH(cells.x, cells.y, cells.width, cells.height);
  bar->SetStep(step);
  bar->SetVisible(true);
  bar->SetEnable(true);
  return bar;
}

CHScrollBarLayer::CHScrollBarLayer(CFrameLayer* parent)
    : CScrollBarBase(parent, 10, ".\\Screen.pak|LogScreen|ScrollBar3.png", true, &g_hScrollBarCapture) {
  tabIndex_ = 10;
  SetName("CHScrollBarLayer");
}

int CHScrollBarLayer::OnKey(int code, LayerParam wParam, LayerParam) {
  if (code != kInputKeyDown) return 0;
  int key = static_cast<int>(wParam);
  if (key == platform::VK_PRIOR || key == platform::VK_UP) --position_;
  if (key == platform::VK_NEXT || key == platform::VK_DOWN) ++position_;
  return 0;
}

}  // namespace velmora
