/*
 * Translates the platform event's wait result into IEvent's codes, turning any unexpected result
 * into kFailed.
 */
#include "sound/Event.h"

namespace velmora {

int CEvent::Wait(uint32_t ms) {
  switch (event_.Wait(ms)) {
    case platform::WaitResult::Signalled:
      return kSignalled;
    case platform::WaitResult::TimedOut:
      return kTimedOut;
    default:
      return kFailed;
  }
}

}  // namespace velmora
