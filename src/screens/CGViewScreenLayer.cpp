/*
 * Shows a list of event pictures one at a time. Names arrive by kMsgAdd, and the prepare command
 * loads the first. A click or Return cross-fades to the next picture, and passing the last one
 * closes the screen. Two sprites take turns: front_ picks the one on show, while the other
 * receives the incoming picture and fades in over it in kPhaseFade. Pictures taller than the
 * screen follow the pointer vertically in kPhaseScroll.
 */
#include "screens/CGViewScreenLayer.h"

#include <algorithm>
#include <cmath>

#include "adv/InfoLayer.h"
#include "adv/ScreenTransition.h"
#include "base/AppTime.h"
#include "input/Input.h"
#include "layer/SpriteLayer.h"
#include "platform/KeyCodes.h"
#include "screens/ExtraBase.h"
#include "screens/ScreenMotion.h"

namespace velmora {

Quenvik_CCGViewScreenLayer::Quenvik_CCGViewScreenLayer(CFrameLayer* parent, int id) : CScreenLayer(parent, id) {
  SetName("Quenvik_CCGViewScreenLayer");
  for (int i = 0; i < 2; ++i) {
    sprites_[i] = new CSpriteLayer(this, i);
    sprites_[i]->SetZOrder(i);
    sprites_[i]->SetOpacity(0);
    sprites_[i]->SetVisible(true);
  }
}

void Quenvik_CCGViewScreenLayer::Load(CSpriteLayer* sprite, const std::string& name) {
  sprite->ClearImage();
  sprite->LoadImage((std::string(kEventFolder) + name + ".png").c_str(), false);
  sprite->Move(0, 0);
}

int Quenvik_CCGViewScreenLayer::OnCommand(int code, LayerParam a1, LayerParam a2) {
  switch (code) {
    // Resets to the first name, with sprite 0 opaque below an empty, transparent sprite 1. Effect
    // skip is read from the settings layer; without that layer the fades run in full.
    case kScreenCmdPrepare: {
      StopAllPhases();
      // The cross-fades follow the settings' effect skip.
      const auto* info = dynamic_cast<const CInfoLayer*>(screenmotion::FindScreen(kIdInfoLayer));
      skip_ = info && info->Settings().effectSkip == 1;
      index_ = 0;
      front_ = 0;
      sprites_[0]->SetZOrder(0);
      sprites_[1]->SetZOrder(1);
      SortChildren(CompareZOrder);
      sprites_[1]->ClearImage();
      sprites_[1]->SetOpacity(0);
      sprites_[0]->ClearImage();
      if (!names_.empty()) Load(sprites_[0], names_.front());
      sprites_[0]->SetOpacity(255);
      return 1;
    }
    case kScreenCmdShown:
      TakeKeyFocus();
      return 1;
    default:
      return CScreenLayer::OnCommand(code, a1, a2);
  }
}

int Quenvik_CCGViewScreenLayer::OnMessage(int code, LayerParam a1, LayerParam a2) {
  switch (code) {
    case kMsgAdd:
      // a2 is taken as a C string and copied; a null a2 adds nothing.
      if (a2) names_.emplace_back(reinterpret_cast<const char*>(a2));
      return 1;
    case kMsgClose: {
      // With the list empty, later clicks do nothing while the transition back runs.
      names_.clear();
      ScreenTransitionRequest request;
      request.from = this;
      request.durationMs = kBackMs;
      StartScreenTransition(request);
      return 1;
    }
    default:
      return CScreenLayer::OnMessage(code, a1, a2);
  }
}

void Quenvik_CCGViewScreenLayer::Next() {
  // A click during a fade first completes the fade; only the next click advances.
  if (CLayerPhase* fade = FindPhase(kPhaseFade); fade && !fade->stopped) {
    EndFade();
    return;
  }
  if (names_.empty()) return;
  ++index_;
  // Past the last name the screen closes instead of wrapping round.
  if (index_ >= static_cast<int>(names_.size())) {
    SendMessage(kMsgClose, 0, 0);
    return;
  }
  StopPhase(kPhaseScroll);
  CSpriteLayer* back = Back();
  Load(back, names_[static_cast<size_t>(index_)]);
  back->SetOpacity(0);
  // The incoming picture is drawn over the one it replaces.
  Front()->SetZOrder(0);
  back->SetZOrder(1);
  SortChildren(CompareZOrder);
  StartPhase(kPhaseFade);
}

void Quenvik_CCGViewScreenLayer::EndFade() {
  StopPhase(kPhaseFade);
  CSpriteLayer* old = Front();
  Back()->SetOpacity(255);
  // Flipping front_ makes the sprite that just faded in the one on show. The old sprite is made
  // transparent and emptied for the next picture.
  front_ = 1 - front_;
  old->SetOpacity(0);
  old->ClearImage();
}

void Quenvik_CCGViewScreenLayer::ScrollTowards(int pointerY) {
  CSpriteLayer* front = Front();
  const int height = front->GetHeight();
  if (height <= kScreenHeight) return;
  // Pointer rows 100 to 476 map onto the whole scroll range. For a picture 400 rows taller than
  // the screen, y = 288 gives k = 188 and a target of -400 * 188 / 376 = -200, the middle. A y of
  // 100 or less shows the top, and 476 or more the bottom.
  const int k = std::clamp(pointerY - 100, 0, 376);
  LayerPoint pos{};
  front->GetPos(pos);
  scrollStart_ = pos.y;
  scrollTarget_ = (kScreenHeight - height) * k / 376;
  StartPhase(kPhaseScroll);
}

int Quenvik_CCGViewScreenLayer::OnPhase(CLayerPhase& phase) {
  const int64_t t = static_cast<int64_t>(GetTimeMs() - phase.startTime);
  switch (phase.id) {
    case kPhaseFade:
      // Effect skip or a held fast-forward ends the fade at once. Otherwise opacity rises linearly
      // as 255 * t / kFadeMs, so halfway through the fade it is 127.
      if (skip_ || IsFastForwardHeld() || t >= kFadeMs) {
        EndFade();
      } else {
        Back()->SetOpacity(static_cast<int>(255 * t / kFadeMs));
      }
      return 1;
    case kPhaseScroll: {
      const float e = SineEase(Part(t, kScrollMs));
      Front()->Move(0, scrollStart_ + static_cast<int>(std::lround((scrollTarget_ - scrollStart_) * e)));
      if (t >= kScrollMs) StopPhase(kPhaseScroll);
      return 1;
    }
    default:
      return CScreenLayer::OnPhase(phase);
  }
}

int Quenvik_CCGViewScreenLayer::OnMouse(int code, LayerParam a1, int x, int y) {
  switch (code) {
    case kMouseMove:
      ScrollTowards(y);
      return 1;
    case kMouseLeftUp:
      Next();
      return 1;
    case kMouseRightUp:
      SendMessage(kMsgClose, 0, 0);
      return 1;
    default:
      return CScreenLayer::OnMouse(code, a1, x, y);
  }
}

int Quenvik_CCGViewScreenLayer::OnKey(int code, LayerParam wParam, LayerParam lParam) {
  if (code == kInputKeyDown && wParam == platform::VK_RETURN) {
    Next();
    return 1;
  }
  return CScreenLayer::OnKey(code, wParam, lParam);
}

}  // namespace velmora
