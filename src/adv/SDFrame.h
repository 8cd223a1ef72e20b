// Velmora_SDFrame: the framed box in which one SD animation plays, created
// by the story stage's outside layer as an animation chip.
//
// Child 1 is the frame picture (layout row 1 of
// ".\ADV\Picture.pak|sd_anime|layout.csv"); row 2 gives the area (x, y,
// width, height; missing cells 0) in which the animation, child 0, is
// placed and clipped. StartAnimation replaces the animation at once; every
// message the frame gets goes on to the animation. The frame never takes
// the key focus.
//
// Frame thread only.
#pragma once

#include "layer/ScreenLayer.h"

namespace velmora {

class Velmora_SDBase;

class Velmora_SDFrame : public CScreenLayer {
 public:
  static constexpr int kIdAnimation = 0;
  static constexpr int kIdFramePicture = 1;
  static constexpr int kAnimationCount = 15;

  Velmora_SDFrame(CFrameLayer* parent, int id);

  int OnMessage(int code, LayerParam a1, LayerParam a2) override;

  // Drops the current animation, then starts "SD00" ... "SD14" (any case).
  // Another name shows a message box and leaves the frame empty (false).
  bool StartAnimation(const char* name);

  Velmora_SDBase* GetAnimation() const { return animation_; }
  const LayerRect& GetArea() const { return area_; }

 private:
  // The animation of that number (0-14) as child 0 of this frame.
  Velmora_SDBase* CreateAnimation(int number);

  Velmora_SDBase* animation_ = nullptr;
  LayerRect area_{};
};

}  // namespace velmora
