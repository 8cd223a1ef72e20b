// Single instance: an advisory lock on a file. A second process cannot take
// it while the first holds it, and the system releases it when the holder
// ends, however it ends.
//
// The lock file lies in the user's runtime folder ($XDG_RUNTIME_DIR) when
// that folder exists, else in the user data folder (made when missing); every
// copy of the program looks in the same order, so they all meet at the same
// file.
#pragma once

#include <string>
#include <vector>

namespace velmora::platform {

class SingleInstanceLock {
 public:
  enum class Result {
    Acquired,       // this process holds the lock now
    HeldElsewhere,  // another process holds it
    Unavailable,    // no lock file could be made or locked; see `why`
  };

  SingleInstanceLock() = default;
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;
  ~SingleInstanceLock() { Release(); }

  // Takes the lock named `name`. For Unavailable, `why` (when given) says
  // which files were tried and what the system answered.
  Result Take(const std::string& name, std::string* why = nullptr);
  // True when this process now holds the lock.
  bool Acquire(const std::string& name) { return Take(name) == Result::Acquired; }
  void Release();
  bool Held() const { return fd_ >= 0; }

  // The folders the lock file may lie in, first choice first.
  static std::vector<std::string> LockFolders();

 private:
  int fd_ = -1;
};

}  // namespace velmora::platform
