/*
 * Reads program time in milliseconds straight from the platform clock.
 */
#include "base/AppTime.h"

#include "platform/Clock.h"

namespace velmora {

uint32_t GetTimeMs() { return platform::NowMs(); }

}  // namespace velmora
