/*
 * Enforces one running copy by taking an exclusive, non-blocking flock on "<name>.lock" in each
 * candidate folder in turn. The first descriptor that locks is kept in fd_, and the lock lasts
 * only while that descriptor stays open, so Release and the destructor are the only places it is
 * closed.
 */
#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Files.h"

namespace velmora::platform {

std::vector<std::string> SingleInstanceLock::LockFolders() {
  std::vector<std::string> folders;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Only an absolute path to an existing folder is accepted.
  if (runtime && runtime[0] == '/' && DirectoryExists(runtime)) folders.push_back(runtime);
  folders.push_back(UserDataFolder());
  return folders;
}

SingleInstanceLock::Result SingleInstanceLock::Take(const std::string& name, std::string* why) {
  // Taking the lock again while holding it succeeds without touching any file.
  if (fd_ >= 0) return Result::Acquired;
  std::string reasons;
  for (const std::string& folder : LockFolders()) {
    MakeDirectories(folder);
    const std::string path = folder + "/" + name + ".lock";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      reasons += (reasons.empty() ? "" : "; ") + path + ": " + std::strerror(errno);
      continue;
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return Result::Acquired;
    }
    const int error = errno;
    close(fd);
    // A held lock ends the search: falling back to the next folder would let a second copy lock a
    // different file.
    if (error == EWOULDBLOCK) return Result::HeldElsewhere;
    reasons += (reasons.empty() ? "" : "; ") + path + ": " + std::strerror(error);
  }
  if (why) *why = reasons;
  return Result::Unavailable;
}

void SingleInstanceLock::Release() {
  if (fd_ < 0) return;
  flock(fd_, LOCK_UN);
  close(fd_);
  fd_ = -1;
}

}  // namespace velmora::platform
