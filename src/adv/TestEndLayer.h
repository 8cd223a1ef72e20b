// CTestEndLayer: the end layer (id 996), shown while the program closes.
//
// Black. When the closing transition to it has ended (0x10002) it waits
// half a second and then asks the main window to destroy itself (window
// message 0x404), which ends the program.
//
// Frame thread only.
#pragma once

#include <cstdint>

#include "layer/LayerIds.h"
#include "layer/ScreenLayer.h"

namespace velmora {

class CTestEndLayer : public CScreenLayer {
 public:
  static constexpr int kPhaseClose = 256;
  // The main window's "destroy the window" message.
  static constexpr uint32_t kMsgDestroyWindow = 0x404;

  // `id` is for a screen factory's signature; the layer is always kIdEndLayer.
  explicit CTestEndLayer(CFrameLayer* parent, int id = kIdEndLayer);

  int OnCommand(int code, LayerParam a1, LayerParam a2) override;
  int OnPhase(CLayerPhase& phase) override;
};

}  // namespace velmora
