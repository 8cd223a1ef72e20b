// CScreenLayer: one whole page of the game (title, story, save/load, ...).
//
// Every screen is a direct child of the root, created once at start-up with
// a fixed id, hidden, and afterwards only shown and hidden through screen
// transitions. A screen starts enabled and invisible. When it becomes
// visible it broadcasts code 0 (a2 = itself) into its own subtree, and code 1
// when it becomes hidden, so that its pictures load and unload with it.
//
// Keyboard navigation (OnKey): Tab / Up / Down move the system cursor over
// the children with a tab index of 0 or more; Enter or Space click the
// active child (the hovered control). The screen does not take key focus by
// itself; screens that want keys call TakeKeyFocus when shown.
//
// Frame thread only.
#pragma once

#include "layer/FrameLayer.h"

namespace velmora {

// Screen commands of a transition: leave, prepare to show, shown.
inline constexpr int kScreenCmdLeave = 0x10000;
inline constexpr int kScreenCmdPrepare = 0x10001;
inline constexpr int kScreenCmdShown = 0x10002;

class CScreenLayer : public CFrameLayer {
 public:
  CScreenLayer(CFrameLayer* parent, int id);

  int OnKey(int code, LayerParam wParam, LayerParam lParam) override;
  int OnVisibleChanged(bool visible) override;

  // Draws this screen's subtree as if it were the whole screen, visible or
  // not (captures for transitions).
  virtual void RenderContent();
};

}  // namespace velmora
