/*
 * Provides the machinery shared by the chapter cards. The constructor builds the children from the
 * layout and records where each one starts. The prepare command makes the sprites transparent, and
 * the shown command starts phase 0 and the music. OnPhase hands every phase except 100 to the
 * subclass's OnCardPhase. The helpers move children relative to their recorded start and set
 * opacity from the elapsed time.
 */
#include "screens/CapterCard.h"

#include <algorithm>

#include "input/Input.h"
#include "layer/SpriteLayer.h"
#include "platform/ScreenSize.h"
#include "screens/ScreenMotion.h"

namespace velmora {

using namespace screenmotion;

Velmora_CapterCard::Velmora_CapterCard(CFrameLayer* parent, int id, const char* name, const std::string& folder,
                                       uint32_t fill, int lastChild, int musicFadeMs, int barLine, uint32_t barColour)
    : CScreenLayer(parent, id), folder_(folder), lastChild_(lastChild), musicFadeMs_(musicFadeMs) {
  SetName(name);
  AddFill(this, 1, fill, {0, 0, kScreenWidth, kScreenHeight});
  for (int line = 2; line <= lastChild_; ++line) {
    if (line == barLine) {
      AddFill(this, line, barColour, LayoutRect(folder_, line));
    } else {
      AddSprites(this, folder_, line, line);
    }
  }
  // MoveX and MoveXY add their offsets to these recorded positions. Calling them every frame with
  // a new offset therefore never accumulates.
  for (int i = 1; i <= lastChild_ && i < static_cast<int>(base_.size()); ++i) base_[i] = BasePos(FindChild(i));
}

CSpriteLayer* Velmora_CapterCard::SpriteAt(int id) const { return Sprite(this, id); }

void Velmora_CapterCard::Fade(int id, uint32_t t, uint32_t length) {
  if (CFrameLayer* child = FindChild(id))
    child->SetOpacity(static_cast<int>(std::min(t, length) * 255 / std::max<uint32_t>(length, 1)));
}

void Velmora_CapterCard::MoveX(int id, int dx) { MoveXY(id, dx, 0); }

void Velmora_CapterCard::MoveXY(int id, int dx, int dy) {
  if (CFrameLayer* child = FindChild(id)) child->Move(BaseX(id) + dx, BaseY(id) + dy);
}

int Velmora_CapterCard::OnCommand(int code, LayerParam, LayerParam) {
  if (code == kScreenCmdPrepare) {
    for (int id = 2; id <= lastChild_; ++id) {
      if (CFrameLayer* child = FindChild(id)) {
        // Only children 2 and up are touched; the fill (child 1) keeps its opacity from the start.
        child->SetOpacity(0);
        child->SetVisible(true);
      }
    }
    return 1;
  }
  if (code == kScreenCmdShown) {
    StartPhase(0);
    PlayMusic(kMusic, musicFadeMs_);
    return 1;
  }
  return 0;
}

int Velmora_CapterCard::OnPhase(CLayerPhase& phase) {
  const uint32_t t = PhaseTime(phase);
  if (phase.id == kPhaseReturn) {
    // Holds the finished card for 4000 ms before the music fade and the switch back.
    if (t < kReturnWaitMs) return 0;
    StopPhase(kPhaseReturn);
    FadeOutMusic(500);
    Switch(nullptr, nullptr, 1000, 6, kReturnMask);
    return 0;
  }
  // Fast-forward is read anew on every frame, so holding it midway ends the running steps at once.
  OnCardPhase(phase, t, IsFastForwardHeld());
  return 0;
}

}  // namespace velmora
