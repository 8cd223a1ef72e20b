/*
 * Builds and runs the modal message box. ShowMessageBox claims the manager's single box flag and
 * constructs a CMsgboxLayer, whose constructor loads the design table and hides the box. It then
 * shows the box and runs a modal loop until a button press sets the result and ends the loop, then
 * hides and deletes the box. OnCommand maps button ids 5, 8 and 11 to results 0, 1 and 2, and
 * OnMouse drags the box inside the screen using mouse capture.
 */
#include "layer/MsgboxLayer.h"

#include <algorithm>
#include <string>

#include "base/AppContext.h"
#include "layer/LayerHost.h"
#include "layer/LayerIds.h"
#include "layer/LayerManager.h"
#include "layer/PushButtonLayer.h"
#include "layer/SpriteLayer.h"
#include "layer/StringLayer.h"
#include "res/CsvTable.h"

namespace velmora {

namespace {

// "デザインファイルロード失敗" in Shift-JIS.
constexpr const char kDesignLoadFailed[] =
    "\x83\x66\x83\x55\x83\x43\x83\x93\x83\x74\x83\x40\x83\x43\x83\x8b\x83\x8d\x81\x5b\x83\x68\x8e\xb8\x94\x73";

}  // namespace

CMsgboxLayer::CMsgboxLayer(CFrameLayer* parent, const char* design, const char* text)
    : CScreenLayer(parent, kIdMsgbox) {
  result_ = -1;
  dragging_ = false;
  SetRect(kScreenRect);
  OnResize(kScreenWidth, kScreenHeight);
  // On failure LoadDesign has already deleted the children, so the layer keeps the full-screen
  // rectangle set just above and has no buttons.
  designLoaded_ = LoadDesign(design, text);
  if (!designLoaded_) ShowSystemMessage(kDesignLoadFailed, "CMsgboxLayer : Error");
  // The box starts hidden by clearing the flag and calling the handler directly; ShowMessageBox
  // makes it visible after sorting.
  if (IsVisible()) {
    flags_ &= ~kLayerVisible;
    OnVisibleChanged(false);
  }
  SetName("CMsgboxLayer");
}

bool CMsgboxLayer::LoadDesign(const char* design, const char* text) {
  std::string path = std::string(kMsgboxDesignFolder) + (design ? design : "") + ".csv";
  CCsvTable table(path);
  // Earlier children go first, so loading a design again replaces the box's contents instead of
  // adding to them.
  DeleteAllChildren();
  // Without row 5 (the first button) nothing could ever answer the box.
  if (table.GetKind() == CCsvTable::kNotFound || table.RowCount() < 5) return false;
  CFrameLayer* background = nullptr;
  for (int n = 1; n <= table.RowCount(); ++n) {
    CFrameLayer* child = nullptr;
    // Row 2 becomes the text only when text is given; with null text it falls through to the
    // picture branch below.
    if (n == 2 && text) {
      CStringLayer* message = CStringLayer::CreateFromLayout(table, n, this);
      message->SetCellSize(10, 20);
      message->SetAlignment(kStringCentreX | kStringCentreY);
      message->SetStyle(kStringShadow | kStringTwoColourFill);
      message->SetShadowColour(0x000000);
      message->SetUpperColour(0xFFFFFF);
      message->SetLowerColour(12909823);
      message->SetText(text);
      child = message;
    } else if (n == 5 || n == 8 || n == 11) {
      child = CPushButtonLayer::CreateButtonFromLayout(table, n, this);
    } else {
      child = CSpriteLayer::CreateFromLayout(table, n, this, kMsgboxDesignFolder);
      // Highlights start hidden; OnCommand shows each one while the pointer is over its button,
      // whose id is one higher.
      if (n == 4 || n == 7 || n == 10) child->SetVisible(false);
    }
    if (n == 1) background = child;
  }
  LayerRect r;
  background->GetRect(r);
  int w = r.right - r.left;
  int h = r.bottom - r.top;
  // The box is centred from the background's size: a background 400 wide on a screen W wide starts
  // at left (W - 400) / 2, and right is left + 400.
  boxRect_ = {(kScreenWidth - w) / 2, (kScreenHeight - h) / 2, 0, 0};
  boxRect_.right = boxRect_.left + w;
  boxRect_.bottom = boxRect_.top + h;
  SetRect(boxRect_);
  return true;
}

int CMsgboxLayer::OnCommand(int code, LayerParam a1, LayerParam) {
  int button;
  switch (code) {
    case 5:
      button = 0;
      break;
    case 8:
      button = 1;
      break;
    case 11:
      button = 2;
      break;
    default:
      return 0;
  }
  CFrameLayer* highlight = FindChild(code - 1);
  switch (a1) {
    // The result is taken on the press (left button down), not on the click, and the modal loop
    // ends at once.
    case kButtonPressed:
      result_ = button;
      EndModalLoop();
      return 1;
    case kButtonEntered:
      if (highlight) highlight->SetVisible(true);
      return 1;
    case kButtonLeft:
      if (highlight) highlight->SetVisible(false);
      return 1;
    default:
      return 0;
  }
}

int CMsgboxLayer::OnMouse(int code, LayerParam, int x, int y) {
  CLayerManager* manager = AppContext().layerManager;
  switch (code) {
    case kMouseLeftDown:
      // Edges count as inside; a press outside the box is left unhandled and starts no drag.
      if (x < boxRect_.left || x > boxRect_.right || y < boxRect_.top || y > boxRect_.bottom) return 0;
      dragging_ = true;
      anchorX_ = x;
      anchorY_ = y;
      // Capture sends later moves and the release to this box even when the pointer leaves it.
      if (manager) manager->SetCaptureLayer(this);
      return 1;
    case kMouseLeftUp:
      if (!dragging_) return 0;
      dragging_ = false;
      if (manager && manager->GetCaptureLayer() == this) manager->SetCaptureLayer(nullptr);
      // boxRect_ keeps the drag's starting position during moves and is refreshed only here, so
      // every move is measured from the same origin.
      GetRect(boxRect_);
      return 1;
    case kMouseMove: {
      if (!dragging_) return 0;
      int w = boxRect_.Width();
      int h = boxRect_.Height();
      // The new left is the start left plus the pointer's travel: start left 100, anchor 150,
      // pointer at 170 gives 120, then kept between 0 and screen width minus box width; max(0,
      // ...) keeps that range valid when the box is wider than the screen.
      int left = std::clamp(x + boxRect_.left - anchorX_, 0, std::max(0, kScreenWidth - w));
      int top = std::clamp(y + boxRect_.top - anchorY_, 0, std::max(0, kScreenHeight - h));
      Move(left, top);
      return 1;
    }
    default:
      return 0;
  }
}

int ShowMessageBox(CFrameLayer* parent, const char* design, const char* text) {
  CLayerManager* manager = AppContext().layerManager;
  // The box is claimed before anything is made, so a second opener on
  // another thread turns away instead of stacking a second box.
  if (!manager || !manager->TryOpenMsgbox()) return -1;
  if (!parent) parent = manager->GetRootLayer();
  PostLayerMessage(BroadcastTarget(), kBroadcastMsgboxOpening, 0, 0);
  CMsgboxLayer* box;
  {
    ScopedFramePause pause;
    box = new CMsgboxLayer(parent, design, text);
  }
  int result = -1;
  // A box without its design has no button to answer it; never wait on one.
  if (box->IsDesignLoaded()) {
    // Showing the box loads its pictures and sorting touches the tree: on
    // the window thread that must not overlap a frame being drawn.
    {
      ScopedFramePause pause;
      parent->SortChildren(nullptr);
      box->SetVisible(true);
    }
    // Blocks until a button press calls EndModalLoop.
    RunModalLoop(box);
    // This pause lasts to the end of the if block, covering both hiding the box and reading its
    // result.
    ScopedFramePause pause;
    box->SetVisible(false);
    result = box->GetResult();
  }
  {
    ScopedFramePause pause;
    delete box;
  }
  // The flag is released only after the box is deleted, so no new box can be claimed while this
  // one still exists.
  manager->CloseMsgbox();
  return result;
}

}  // namespace velmora
