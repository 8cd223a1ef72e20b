// CLayerPhase: one running timed task of a layer.
//
// A layer starts a phase with StartPhase(id) and gets OnPhase(record) once per
// frame-thread iteration until the phase is stopped. Handlers measure time as
// GetTimeMs() - startTime (the tick count counts loop iterations, not frames).
// The record is owned by its layer and freed by the next PurgeStoppedPhases
// after it was stopped.
#pragma once

#include <cstdint>

namespace velmora {

class CFrameLayer;

struct CLayerPhase {
  CFrameLayer* owner = nullptr;
  bool stopped = false;
  int id = 0;
  int tickCount = 0;  // increased by one before each OnPhase call
  int user = 0;       // free for the owner
  uint32_t startTime = 0;
};

}  // namespace velmora
