// Velmora_Capter_1st (id 1025) and Velmora_Capter_2nd (id 1026): the chapter
// cards with a bar (child 5, 0xFF8300, the rectangle of layout line 5) that
// opens from its middle. The two differ in their fill colour, folder and
// music fade-in.
//
// Phases: 0 (2000 ms) turns sprite 3 in and opens the bar; then 1 (1000 ms)
// slides 4 and 7 in and leads to 2 (2000 ms: 8 turns and shrinks in, 6
// slides in), while 5 (3000 ms) slides 2 in and leads to the return (100).
// All but phase 0 end at once under fast-forward.
//
// Frame thread only.
#pragma once

#include "screens/CapterCard.h"

namespace velmora {

class Velmora_CapterBandCard : public Velmora_CapterCard {
 public:
  static constexpr uint32_t kBarColour = 0xFF8300;

 protected:
  Velmora_CapterBandCard(CFrameLayer* parent, int id, const char* name, const char* folder, uint32_t fill,
                         int musicFadeMs);
  bool OnCardPhase(CLayerPhase& phase, uint32_t t, bool skip) override;

 private:
  LayerRect bar_{};
};

class Velmora_Capter_1st : public Velmora_CapterBandCard {
 public:
  static constexpr int kId = 1025;
  explicit Velmora_Capter_1st(CFrameLayer* parent, int id = kId)
      : Velmora_CapterBandCard(parent, id, "Velmora_Capter_1st", ".\\Screen.pak|Capter|1st|", 0xFBFF00, 2000) {}
};

class Velmora_Capter_2nd : public Velmora_CapterBandCard {
 public:
  static constexpr int kId = 1026;
  explicit Velmora_Capter_2nd(CFrameLayer* parent, int id = kId)
      : Velmora_CapterBandCard(parent, id, "Velmora_Capter_2nd", ".\\Screen.pak|Capter|2nd|", 0xFF7934, 500) {}
};

}  // namespace velmora
