/*
 * Implements the screen page layer. It starts enabled but hidden and turns its own visibility
 * changes into a broadcast to its subtree. Tab, Up and Down move the system cursor across the
 * tab-indexed children, and Enter or Space click the active child. RenderContent draws the whole
 * subtree on demand.
 */
#include "layer/ScreenLayer.h"

#include <algorithm>
#include <vector>

#include "base/AppContext.h"
#include "layer/LayerGraphics.h"
#include "layer/LayerHost.h"
#include "platform/KeyCodes.h"

namespace velmora {

CScreenLayer::CScreenLayer(CFrameLayer* parent, int id) : CFrameLayer(parent, id) {
  flags_ |= kLayerEnabled;
  flags_ &= ~kLayerVisible;
  activeChildId_ = -1;
  SetName("CScreenLayer");
}

int CScreenLayer::OnVisibleChanged(bool visible) {
  Broadcast(visible ? kBroadcastShown : kBroadcastHidden, 0, reinterpret_cast<LayerParam>(this));
  return 0;
}

int CScreenLayer::OnKey(int code, LayerParam wParam, LayerParam) {
  if (code != kInputKeyDown) return 0;
  int key = static_cast<int>(wParam);
  if (key == platform::VK_TAB || key == platform::VK_UP || key == platform::VK_DOWN) {
    std::vector<CFrameLayer*> candidates;
    for (int i = 0; i < GetChildCount(); ++i) {
      CFrameLayer* child = GetChildAt(i);
      // Only enabled, visible children with a tab index of 0 or more take part, and stable_sort
      // keeps child order among equal tab indices.
      if (child->IsEnabled() && child->IsVisible() && child->GetTabIndex() >= 0) candidates.push_back(child);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const CFrameLayer* a, const CFrameLayer* b) { return a->GetTabIndex() < b->GetTabIndex(); });
    bool backwards = key == platform::VK_UP;
    if (key == platform::VK_TAB) {
      ILayerHost* host = AppContext().layerHost;
      backwards = host && host->IsKeyHeld(platform::VK_SHIFT);
    }
    CFrameLayer* found = nullptr;
    if (!candidates.empty()) {
      int n = static_cast<int>(candidates.size());
      int current = -1;
      if (CFrameLayer* active = activeChildId_ >= 0 ? FindChild(activeChildId_) : nullptr) {
        for (int i = 0; i < n; ++i) {
          if (candidates[i]->GetTabIndex() == active->GetTabIndex()) {
            current = i;
            break;
          }
        }
      }
      if (current >= 0) {
        // Adding n - 1 modulo n steps back by one. With 3 candidates, going backwards from 0 gives
        // (0 + 2) % 3 = 2, and going forwards from 2 gives (2 + 1) % 3 = 0, wrapping round.
        found = candidates[(current + (backwards ? n - 1 : 1)) % n];
      } else {
        found = backwards ? candidates.back() : candidates.front();
      }
    }
    if (found) {
      LayerRect r;
      found->GetAbsRect(r);
      // Only the cursor moves, to the centre of the child's absolute rect; activeChildId_ is not
      // set here.
      if (ILayerHost* host = AppContext().layerHost) host->SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    } else {
      activeChildId_ = -1;
    }
    return 1;
  }
  if (key == platform::VK_RETURN || key == platform::VK_SPACE) {
    int activeId = activeChildId_;
    if (activeId < 0 || !FindChild(activeId)) return 0;
    PlaySystemSound(".\\Screen.pak|SystemSE|Click.wav");
    LayerParam self = reinterpret_cast<LayerParam>(this);
    // The four notifications go to the active child in this fixed order, each with a2 = this
    // screen.
    for (int notification : {0x102, 0x108, 0x103, 0x107}) SendCommand(activeId, notification, self);
    // The notifications may have removed the child; look it up again.
    if (CFrameLayer* child = FindChild(activeId)) child->SendCommand(0x10, 0, self);
    activeChildId_ = -1;
    return 1;
  }
  return 0;
}

void CScreenLayer::RenderContent() {
  DrawContext context;
  // Squaring the opacity over 255 weakens partial opacity: 128 gives 128 * 128 / 255 = 64, while
  // 255 stays 255.
  context.opacity = opacity_ * opacity_ / 255;
  context.bounds = rect_;
  bool clip = (flags_ & kLayerClip) != 0;
  context.clip = clip ? IntersectRect(rect_, kScreenRect) : rect_;
  if (clip) layergfx::SetClipRect(&context.clip);
  for (int i = 0; i < GetChildCount(); ++i) GetChildAt(i)->DrawTree(context);
  // The screen's own Draw runs after its children, so it lands on top of them.
  Draw(context);
  if (clip) layergfx::SetClipRect(nullptr);
}

}  // namespace velmora
