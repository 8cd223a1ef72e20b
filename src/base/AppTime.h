// The program clock: every phase, fade and frame-pacing decision reads
// GetTimeMs(). It reads the platform clock, which tests replace.
#pragma once

#include <cstdint>

namespace velmora {

uint32_t GetTimeMs();

}  // namespace velmora
