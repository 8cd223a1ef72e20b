// Single instance: an advisory lock on a file in the user's runtime folder
// ($XDG_RUNTIME_DIR, else the temporary folder). A second process cannot take
// it while the first holds it, and the system releases it when the holder
// ends, however it ends.
#pragma once

#include <string>

namespace velmora::platform {

class SingleInstanceLock {
 public:
  SingleInstanceLock() = default;
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;
  ~SingleInstanceLock() { Release(); }

  // True when this process now holds the lock named `name`; false when
  // another process holds it (or the lock file cannot be made).
  bool Acquire(const std::string& name);
  void Release();
  bool Held() const { return fd_ >= 0; }

  // Where the lock file for `name` lives.
  static std::string LockPath(const std::string& name);

 private:
  int fd_ = -1;
};

}  // namespace velmora::platform
