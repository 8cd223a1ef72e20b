// Velmora_Capter_OP (id 1024): the opening chapter card, white.
//
// Phases: 0 (2000 ms) turns sprite 2 in and fades 2 and 8 in; it leads to
// 3 (3000 ms: the letters 4-7 rise from 300 px below, 500 ms apart,
// overshoot and settle), which leads to the return (100), and to 1
// (1000 ms: 3 slides in), which leads to 2 (2000 ms: 9 turns and shrinks
// in). Every step ends at once under fast-forward.
//
// Frame thread only.
#pragma once

#include "screens/CapterCard.h"

namespace velmora {

class Velmora_Capter_OP : public Velmora_CapterCard {
 public:
  static constexpr int kId = 1024;
  static constexpr const char* kFolder = ".\\Screen.pak|Capter|op|";

  explicit Velmora_Capter_OP(CFrameLayer* parent, int id = kId);

 protected:
  bool OnCardPhase(CLayerPhase& phase, uint32_t t, bool skip) override;
};

}  // namespace velmora
