// IEvent / CEvent: a manual-reset event (once set it stays signalled until
// reset). Any thread may set, reset or wait.
#pragma once

#include <cstdint>

#include "platform/Thread.h"

namespace velmora {

class IEvent {
 public:
  enum WaitResult { kSignalled = 0, kTimedOut = 1, kFailed = 2 };
  virtual void Set() = 0;
  virtual void Reset() = 0;
  // Real milliseconds; 0 waits without limit.
  virtual int Wait(uint32_t ms) = 0;
  virtual ~IEvent() = default;
};

class CEvent final : public IEvent {
 public:
  CEvent() = default;
  void Set() override { event_.Set(); }
  void Reset() override { event_.Reset(); }
  int Wait(uint32_t ms) override;
  bool IsSet() const { return event_.IsSet(); }

 private:
  platform::ManualResetEvent event_;
};

}  // namespace velmora
