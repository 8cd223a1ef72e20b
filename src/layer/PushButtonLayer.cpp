/*
 * Implements an invisible hit area that turns mouse events into notifications to its parent.
 * OnMouse tracks hover and press in state_ bits. Notify sends each report as the parent's command,
 * carrying the button's id and a pointer to the button. CreateButtonFromLayout makes a visible,
 * enabled button from a layout row, with id and tab index both equal to the row.
 */
#include "layer/PushButtonLayer.h"

#include "layer/LayerHost.h"
#include "layer/LayoutCells.h"

namespace velmora {

CPushButtonLayer::CPushButtonLayer(CFrameLayer* parent, int id) : CFrameLayer(parent, id) {
  tabIndex_ = id;
  SetName("CPushButtonLayer");
}

CPushButtonLayer::~CPushButtonLayer() = default;

int CPushButtonLayer::OnCommand(int code, LayerParam, LayerParam) {
  // The reset clears every state bit, including the silent and hit-everywhere bits, and the
  // command is still reported as unhandled.
  if (code == kButtonCmdReset) state_ = 0;
  return 0;
}

bool CPushButtonLayer::HitTest(int x, int y) const {
  if (state_ & kButtonStateHitEverywhere) return true;
  // Edges are inclusive.
  return absRect_.left <= x && x <= absRect_.right && absRect_.top <= y && y <= absRect_.bottom;
}

void CPushButtonLayer::Notify(int notification) {
  if (parent_) parent_->SendCommand(id_, notification, reinterpret_cast<LayerParam>(this));
}

int CPushButtonLayer::OnMouse(int code, LayerParam, int x, int y) {
  bool inside = HitTest(x, y);
  bool silent = (state_ & kButtonStateSilent) != 0;
  switch (code) {
    case kMouseMove:
      if (inside) {
        // Only the first move inside plays the sound, claims the active child and reports Entered;
        // every move inside reports Moved.
        bool entered = !(state_ & kButtonStateHovered);
        if (entered) {
          if (!silent) PlaySystemSound(kHoverSound);
          if (parent_) parent_->SetActiveChildId(id_);
          Notify(kButtonEntered);
          state_ |= kButtonStateHovered;
        }
        Notify(kButtonMoved);
        // Returns 0 only for a non-silent entry and 1 for every other move inside.
        return entered && !silent ? 0 : 1;
      }
      if (state_ & kButtonStateHovered) {
        if (parent_) parent_->SetActiveChildId(-1);
        Notify(kButtonLeft);
        Notify(kButtonReleased);
        state_ &= ~(kButtonStatePressed | kButtonStateHovered);
      }
      return 0;
    case kMouseWheel:
      if (!inside) return 0;
      Notify(kButtonWheel);
      return 1;
    case kMouseLeftDown:
      if (!inside) return 0;
      Notify(kButtonPressed);
      state_ |= kButtonStatePressed;
      return 1;
    case kMouseLeftUp:
      if (!inside) return 0;
      if (parent_) parent_->SetActiveChildId(-1);
      // A release counts as a click only after a press inside. Down then up inside reports
      // Pressed, then Clicked, Left and Released; clearing Hovered makes the next move inside
      // report Entered again.
      if (state_ & kButtonStatePressed) {
        if (!silent) PlaySystemSound(kClickSound);
        Notify(kButtonClicked);
        Notify(kButtonLeft);
        Notify(kButtonReleased);
        state_ &= ~(kButtonStatePressed | kButtonStateHovered);
      }
      return 1;
    default:
      return 0;
  }
}

CPushButtonLayer* CPushButtonLayer::CreateButtonFromLayout(const CCsvTable& table, int row, CFrameLayer* parent) {
  if (row < 1) return nullptr;
  LayoutCells cells = ReadLayoutCells(table, row);
  auto* button = new CPushButtonLayer(parent, row);
  button->SetRectXYWH(cells.x, cells.y, cells.width, cells.height);
  button->SetOpacity(255);
  button->SetVisible(true);
  button->SetEnable(true);
  button->SetTabIndex(row);
  return button;
}

}  // namespace velmora
