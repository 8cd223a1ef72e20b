// CTestStartLayer: the start layer (id 991), the first current screen.
//
// Black. Start-up posts it message 0 once; it then waits at least until its
// second tick and more than 99 ms (or fast-forward) and hands over to the
// logo with a 1000 ms fade.
//
// Frame thread only.
#pragma once

#include "layer/LayerIds.h"
#include "layer/ScreenLayer.h"

namespace velmora {

class CTestStartLayer : public CScreenLayer {
 public:
  // The screen the run begins with (the logo).
  static constexpr int kHandOverScreenId = 4;
  static constexpr int kHandOverMs = 1000;

  // `id` is for a screen factory's signature; the layer is always kIdStartLayer.
  explicit CTestStartLayer(CFrameLayer* parent, int id = kIdStartLayer);

  int OnMessage(int code, LayerParam a1, LayerParam a2) override;
  int OnPhase(CLayerPhase& phase) override;

 private:
  bool firstTickSeen_ = false;
};

}  // namespace velmora
