/*
 * Hosts one SD animation inside a framed box. The constructor builds the frame picture from layout
 * row 1 and reads row 2 into the area. StartAnimation deletes any current animation, matches the
 * name without regard to case against SD00 to SD14, then creates the matching subclass, records
 * its base positions and sets its area. Every message the frame receives is forwarded to child 0.
 */
#include "adv/SDFrame.h"

#include <strings.h>

#include <cstdio>

#include "adv/SD00.h"
#include "adv/SD01.h"
#include "adv/SD02.h"
#include "adv/SD03.h"
#include "adv/SD04.h"
#include "adv/SD05.h"
#include "adv/SD06.h"
#include "adv/SD07.h"
#include "adv/SD08.h"
#include "adv/SD09.h"
#include "adv/SD10.h"
#include "adv/SD11.h"
#include "adv/SD12.h"
#include "adv/SD13.h"
#include "adv/SD14.h"
#include "adv/SDBase.h"
#include "layer/LayoutCells.h"
#include "layer/MsgboxLayer.h"
#include "layer/SpriteLayer.h"
#include "res/CsvTable.h"

namespace velmora {

namespace {

// "ＳＤアニメーションの命令に指定" (Shift-JIS).
constexpr const char kUnknownAnimation[] =
    "\x82\x72\x82\x63\x83\x41\x83\x6a\x83\x81\x81\x5b\x83\x56\x83\x87\x83\x93\x82\xcc\x96\xbd\x97\xdf"
    "\x82\xc9\x8e\x77\x92\xe8";

}  // namespace

Velmora_SDFrame::Velmora_SDFrame(CFrameLayer* parent, int id) : CScreenLayer(parent, id) {
  SetName("Velmora_SDFrame");
  CCsvTable table(Velmora_SDBase::kLayoutPath);
  CSpriteLayer::CreateFromLayout(table, kIdFramePicture, this, Velmora_SDBase::kFolder);
  // Missing rows and cells read as 0.
  const LayoutCells cells = ReadLayoutCells(table, 2);
  // The area is built from the corners (x, y) and (x + width, y + height); x 10, y 20, width 300,
  // height 200 gives {10, 20, 310, 220}.
  area_ = {cells.x, cells.y, cells.x + cells.width, cells.y + cells.height};
}

int Velmora_SDFrame::OnMessage(int code, LayerParam a1, LayerParam a2) {
  // The frame returns 0 whatever the animation answers.
  SendLayerMessage(FindChild(kIdAnimation), code, a1, a2);
  return 0;
}

Velmora_SDBase* Velmora_SDFrame::CreateAnimation(int number) {
  switch (number) {
    case 0:
      return new Velmora_SD00(this);
    case 1:
      return new Velmora_SD01(this);
    case 2:
      return new Velmora_SD02(this);
    case 3:
      return new Velmora_SD03(this);
    case 4:
      return new Velmora_SD04(this);
    case 5:
      return new Velmora_SD05(this);
    case 6:
      return new Velmora_SD06(this);
    case 7:
      return new Velmora_SD07(this);
    case 8:
      return new Velmora_SD08(this);
    case 9:
      return new Velmora_SD09(this);
    case 10:
      return new Velmora_SD10(this);
    case 11:
      return new Velmora_SD11(this);
    case 12:
      return new Velmora_SD12(this);
    case 13:
      return new Velmora_SD13(this);
    case 14:
      return new Velmora_SD14(this);
    default:
      return nullptr;
  }
}

bool Velmora_SDFrame::StartAnimation(const char* name) {
  if (animation_) {
    delete animation_;  // its destructor leaves the child list; its phases go with it
    animation_ = nullptr;
  }
  int number = -1;
  // The loop does not stop at the first match. A null name skips the loop and leaves number at -1.
  for (int n = 0; n < kAnimationCount && name; ++n) {
    char expected[8];
    std::snprintf(expected, sizeof expected, "SD%02d", n);
    if (strcasecmp(name, expected) == 0) number = n;
  }
  if (number < 0) {
    // Over the root: the frame itself is still hidden and would hide the box.
    ShowMessageBox(nullptr, "mbyes", kUnknownAnimation);
    return false;
  }
  animation_ = CreateAnimation(number);
  // Bases are recorded only after the constructor has built every sprite, and before any action
  // can move one. CreateAnimation cannot return null here because number is 0-14.
  animation_->RecordBasePositions();
  animation_->SetArea(area_);
  return true;
}

}  // namespace velmora
