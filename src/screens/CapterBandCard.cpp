#include "screens/CapterBandCard.h"

#include <algorithm>

#include "layer/FillLayer.h"
#include "layer/SpriteLayer.h"
#include "screens/ScreenMotion.h"

namespace velmora {

using namespace screenmotion;

Velmora_CapterBandCard::Velmora_CapterBandCard(CFrameLayer* parent, int id, const char* name, const char* folder,
                                               uint32_t fill, int musicFadeMs)
    : Velmora_CapterCard(parent, id, name, folder, fill, 8, musicFadeMs, 5, kBarColour) {
  // Keeps the bar's full layout rectangle, because phase 0 resizes child 5 from it each frame
  // rather than from the bar's current size.
  bar_ = LayoutRect(folder_, 5);
}

bool Velmora_CapterBandCard::OnCardPhase(CLayerPhase& phase, uint32_t t, bool skip) {
  switch (phase.id) {
    case 0: {
      const uint32_t c = std::min<uint32_t>(t, 2000);
      const double s = SineIn(c, 2000);
      if (CSpriteLayer* ring = SpriteAt(3)) ring->SetRotation(static_cast<float>(s * 360));
      Fade(3, c, 2000);
      if (CFrameLayer* bar = FindChild(5)) {
        // The bar grows evenly about its middle row. With a 40 px tall rectangle and s = 0.5, half
        // is 10, so the bar spans middle - 10 to middle + 10.
        const int middle = (bar_.top + bar_.bottom) / 2;
        const int half = static_cast<int>(s * bar_.Height() / 2);
        bar->SetRect({bar_.left, middle - half, bar_.right, middle + half});
      }
      Fade(5, c, 2000);
      if (t >= 2000) {
        StopPhase(0);
        StartPhase(1);
        StartPhase(5);
      }
      return true;
    }
    case 1: {
      const uint32_t c = skip ? 1000 : std::min<uint32_t>(t, 1000);
      const int d = static_cast<int>(100 - SineIn(c, 1000) * 100);
      // Sprites 4 and 7 move by d in opposite directions, so they come in from opposite sides
      // toward their recorded positions.
      MoveX(4, d);
      MoveX(7, -d);
      Fade(4, c, 1000);
      Fade(7, c, 1000);
      if (c >= 1000) {
        StopPhase(1);
        StartPhase(2);
      }
      return true;
    }
    case 2: {
      const uint32_t c = skip ? 2000 : std::min<uint32_t>(t, 2000);
      const double e = 1 - SineIn(c, 2000);
      if (CSpriteLayer* star = SpriteAt(8)) {
        star->SetRotation(static_cast<float>(e * 360));
        star->SetMagnification(static_cast<float>(1 + e), static_cast<float>(1 + e));
      }
      Fade(8, c, 2000);
      MoveX(6, -static_cast<int>(100 * e));
      // Sprite 6 starts transparent like every card sprite; it fades in with
      // its slide, or it would never be seen.
      Fade(6, c, 2000);
      if (c >= 2000) StopPhase(2);
      return true;
    }
    case 5: {
      const uint32_t c = skip ? 3000 : std::min<uint32_t>(t, 3000);
      // A linear slide from 200 px left of the base position: at c = 1500 the offset is -100, and
      // at c = 3000 it is 0.
      MoveX(2, -200 + static_cast<int>(c * 200 / 3000));
      Fade(2, c, 3000);
      if (c >= 3000) {
        StopPhase(5);
        StartPhase(kPhaseReturn);
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace velmora
