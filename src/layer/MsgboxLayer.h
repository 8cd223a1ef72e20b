// CMsgboxLayer and ShowMessageBox: every question and notice put to the
// player.
//
// ShowMessageBox builds a box from a design table ".\screen.pak|msgbox|" +
// design + ".csv" on top of the calling layer, runs a modal loop on the
// calling thread (a nested message loop on the window thread, a nested frame
// loop on the frame thread) and returns the number of the pressed button:
// 0, 1 or 2. Designs: "mbyes" (one button), "mbyesno" (0 = yes, 1 = no).
//
// Design rows (the row number from 1 is the child's id): 1 background (its
// size is the box's), 2 the message text when one is given (else a picture),
// 4/7/10 highlight pictures of buttons 5/8/11, every other row a picture.
// The box is centred, can be dragged inside the screen and is driven by the
// keyboard navigation of screens.
//
// The box is created and destroyed with the frame thread paused; everything
// else runs on the frame thread or inside the modal loop.
#pragma once

#include "layer/ScreenLayer.h"

namespace velmora {

inline constexpr const char* kMsgboxDesignFolder = ".\\screen.pak|msgbox|";

class CMsgboxLayer : public CScreenLayer {
 public:
  // Text is Shift-JIS or null. A design that cannot be loaded shows a system
  // error message and leaves an empty box.
  CMsgboxLayer(CFrameLayer* parent, const char* design, const char* text);

  bool LoadDesign(const char* design, const char* text);

  int OnCommand(int code, LayerParam a1, LayerParam a2) override;
  int OnMouse(int code, LayerParam a1, int x, int y) override;

  int GetResult() const { return result_; }
  bool IsDesignLoaded() const { return designLoaded_; }
  const LayerRect& GetBoxRect() const { return boxRect_; }
  bool IsDragging() const { return dragging_; }

 private:
  int result_ = -1;
  LayerRect boxRect_{};
  bool dragging_ = false;
  int anchorX_ = 0;
  int anchorY_ = 0;
  bool designLoaded_ = false;
};

// Shows a box modally over `parent` (null = the root) and returns the
// pressed button's number, or -1 when another box is open, the design
// cannot be loaded or there is no layer manager.
int ShowMessageBox(CFrameLayer* parent, const char* design, const char* text);

}  // namespace velmora
