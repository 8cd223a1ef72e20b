// CPushButtonLayer: an invisible rectangular hit area that reports hover,
// press and click to its parent.
//
// Every report is the parent's SendCommand(code = the button's id, a1 = a
// notification below, a2 = the button). The parent shows or hides highlight
// pictures itself; the button draws nothing. Hovering makes the button its
// parent's active child, which keyboard navigation of screens shares.
//
// Frame thread only.
#pragma once

#include <cstdint>

#include "layer/FrameLayer.h"

namespace velmora {

inline constexpr int kButtonMoved = 0x100;
inline constexpr int kButtonWheel = 0x101;
inline constexpr int kButtonPressed = 0x102;
inline constexpr int kButtonReleased = 0x103;
inline constexpr int kButtonEntered = 0x106;
inline constexpr int kButtonLeft = 0x107;
inline constexpr int kButtonClicked = 0x108;

// State bits.
inline constexpr uint32_t kButtonStatePressed = 0x1;
inline constexpr uint32_t kButtonStateHovered = 0x4;
inline constexpr uint32_t kButtonStateSilent = 0x10;
inline constexpr uint32_t kButtonStateHitEverywhere = 0x100;

// Command that resets a button (sent by a screen after a keyboard click).
inline constexpr int kButtonCmdReset = 0x10;

inline constexpr const char* kHoverSound = ".\\Screen.pak|SystemSE|MouseMove.wav";
inline constexpr const char* kClickSound = ".\\Screen.pak|SystemSE|Click.wav";

class CCsvTable;

class CPushButtonLayer : public CFrameLayer {
 public:
  CPushButtonLayer(CFrameLayer* parent, int id);
  ~CPushButtonLayer() override;

  int OnCommand(int code, LayerParam a1, LayerParam a2) override;
  int OnMouse(int code, LayerParam a1, int x, int y) override;

  uint32_t GetState() const { return state_; }
  void SetState(uint32_t state) { state_ = state; }
  bool HitTest(int x, int y) const;

  // A button for row n (from 1) of a layout table: x, y, width, height from
  // cells 3-6; id and tab index n; visible and enabled. Null for n < 1.
  static CPushButtonLayer* CreateButtonFromLayout(const CCsvTable& table, int row, CFrameLayer* parent);

 private:
  void Notify(int notification);
  uint32_t state_ = 0;
};

}  // namespace velmora
