/*
 * Runs the opening card's steps on the shared card base, which builds the white fill and sprites 2
 * to 9 with no bar. Phase 0 branches into phases 3 and 1. Phase 3 ends in the return phase, while
 * phase 1 chains to 2 and nothing waits on either of those.
 */
#include "screens/CapterOP.h"

#include <algorithm>

#include "layer/SpriteLayer.h"
#include "screens/ScreenMotion.h"

namespace velmora {

using namespace screenmotion;

Velmora_Capter_OP::Velmora_Capter_OP(CFrameLayer* parent, int id)
    : Velmora_CapterCard(parent, id, "Velmora_Capter_OP", kFolder, 0xFFFFFF, 9, 500) {}

bool Velmora_Capter_OP::OnCardPhase(CLayerPhase& phase, uint32_t t, bool skip) {
  switch (phase.id) {
    case 0: {
      const uint32_t c = skip ? 2000 : std::min<uint32_t>(t, 2000);
      if (CSpriteLayer* ring = SpriteAt(2)) ring->SetRotation(static_cast<float>(SineIn(c, 2000) * 360));
      Fade(2, c, 2000);
      Fade(8, c, 2000);
      if (c >= 2000) {
        StopPhase(0);
        StartPhase(3);
        // Phase 1 (and after it 2) shows sprites 3 and 9; nothing else
        // starts it, and they would stay transparent.
        StartPhase(1);
      }
      return true;
    }
    case 3: {
      const uint32_t c = skip ? 3000 : std::min<uint32_t>(t, 3000);
      for (int i = 0; i < 4; ++i) {
        // Letter i starts 500 ms after the one before it. Before its start a letter is left alone,
        // unless the phase is ending; then all four snap to their base.
        const int64_t ti = static_cast<int64_t>(c) - 500 * i;
        if (ti < 0 && c < 3000) continue;
        // u falls from 1 to 0 over 1500 ms. The offset -400u + 700u² gives 300 px below at u = 1,
        // 25 px above at u = 0.5, and 0 at u = 0.
        const double u = ti >= 1500 || c >= 3000 ? 0.0 : 1.0 - static_cast<double>(ti) / 1500;
        MoveXY(4 + i, 0, static_cast<int>(-400 * u + 700 * u * u));
        // Each letter becomes fully opaque on its first move, so it appears already 300 px below
        // its place.
        if (CFrameLayer* letter = FindChild(4 + i)) letter->SetOpacity(255);
      }
      if (c >= 3000) {
        StopPhase(3);
        StartPhase(kPhaseReturn);
      }
      return true;
    }
    case 1: {
      const uint32_t c = skip ? 1000 : std::min<uint32_t>(t, 1000);
      MoveX(3, static_cast<int>(100 - SineIn(c, 1000) * 100));
      Fade(3, c, 1000);
      if (c >= 1000) {
        StopPhase(1);
        StartPhase(2);
      }
      return true;
    }
    case 2: {
      const uint32_t c = skip ? 2000 : std::min<uint32_t>(t, 2000);
      const double e = 1 - SineIn(c, 2000);
      if (CSpriteLayer* star = SpriteAt(9)) {
        star->SetRotation(static_cast<float>(e * 360));
        star->SetMagnification(static_cast<float>(1 + e), static_cast<float>(1 + e));
      }
      Fade(9, c, 2000);
      if (c >= 2000) StopPhase(2);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace velmora
