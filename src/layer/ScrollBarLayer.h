// The two sliders: CScrollBarLayer runs horizontally (the thumb moves along
// x), CHScrollBarLayer vertically (along y), despite its name.
//
// A bar has one child, the thumb: a CSpriteLayer with id 0 whose picture
// holds the normal look in its upper half and the pressed look in its lower
// half. Every placement of the thumb reports the position to the parent with
// SendCommand(code = the bar's id, a1 = the position, a2 = the bar). Mouse
// handlers always return 0, so events go on to other layers. While the thumb
// is dragged the bar is the layer manager's capture layer.
//
// A bar whose range is empty (maximum <= minimum) or whose thumb fills the
// track places the thumb at the start and cannot be dragged.
//
// Frame thread only.
#pragma once

#include "layer/FrameLayer.h"

namespace velmora {

class CSpriteLayer;
class CCsvTable;

// The behaviour both bars share; `vertical` chooses the axis.
class CScrollBarBase : public CFrameLayer {
 public:
  int OnMouse(int code, LayerParam a1, int x, int y) override;

  // Clamps to [minimum, maximum], places the thumb; returns the position.
  int SetPosition(int value);
  // Places the thumb from the position and notifies the parent.
  bool UpdateThumb();
  void SetRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
  }
  void SetStep(int step) { step_ = step; }
  int GetPosition() const { return position_; }
  int GetMinimum() const { return minimum_; }
  int GetMaximum() const { return maximum_; }
  int GetStep() const { return step_; }
  bool IsDragging() const { return dragging_; }
  CSpriteLayer* GetThumb() const { return thumb_; }

  // A layer is being destroyed: no bar may hand the capture back to it.
  static void ForgetLayer(const CFrameLayer* layer);

 protected:
  CScrollBarBase(CFrameLayer* parent, int id, const char* thumbPath, bool vertical, CFrameLayer** rememberedCapture);
  int Track() const;
  void DragThumb(int px, int py);

  int minimum_ = 0;
  int maximum_ = 0;
  int position_ = 0;
  int step_ = 1;
  bool dragging_ = false;
  LayerRect normalSource_{};
  LayerRect pressedSource_{};
  CSpriteLayer* thumb_ = nullptr;  // child 0
  bool vertical_;
  CFrameLayer** rememberedCapture_;  // one value per bar class
};

class CScrollBarLayer : public CScrollBarBase {
 public:
  CScrollBarLayer(CFrameLayer* parent, const char* thumbPath, int id, int minimum, int maximum);

  int OnMouse(int code, LayerParam a1, int x, int y) override;
  int OnKey(int code, LayerParam wParam, LayerParam lParam) override;

  // A bar for row n of a layout table: id n, rect from cells 3-6, the step
  // stored, visible and enabled.
  static CScrollBarLayer* CreateFromLayout(const CCsvTable& table, int row, CFrameLayer* parent, int minimum,
                                           int maximum, int step, const char* thumbPath);
};

class CHScrollBarLayer : public CScrollBarBase {
 public:
  explicit CHScrollBarLayer(CFrameLayer* parent);

  int OnKey(int code, LayerParam wParam, LayerParam lParam) override;
};

}  // namespace velmora
