/*
 * Implements FileReadStream on POSIX descriptors. Every open ends in Adopt, which keeps the
 * descriptor only when it names a regular file and records the size at that moment. Reads use
 * pread, so they never move a file position. Moves hand the descriptor over and leave the source
 * closed.
 */
#include "platform/FileReadStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/Files.h"

namespace velmora::platform {

FileReadStream::FileReadStream(FileReadStream&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

FileReadStream& FileReadStream::operator=(FileReadStream&& other) noexcept {
  if (this != &other) {
    // Releases this stream's own descriptor before taking the other one.
    Close();
    fd_ = std::exchange(other.fd_, -1);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

bool FileReadStream::Adopt(int fd) {
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  size_ = static_cast<uint64_t>(st.st_size);
  return true;
}

bool FileReadStream::Open(const std::string& path) {
  Close();
  return Adopt(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

bool FileReadStream::OpenGamePath(std::string_view gamePath) {
  Close();
  bool ascii = true;
  // Only plain ASCII paths are tried exactly as written.
  for (unsigned char c : gamePath) ascii = ascii && c < 0x80;
  if (ascii && !gamePath.empty()) {
    std::string direct(gamePath);
    for (char& c : direct) {
      if (c == '\\') c = '/';
    }
    int fd = ::open(direct.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) return Adopt(fd);
  }
  // A failed open passes -1, which Adopt refuses.
  return Adopt(::open(ResolveGamePath(gamePath).c_str(), O_RDONLY | O_CLOEXEC));
}

void FileReadStream::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

int64_t FileReadStream::ReadAt(uint64_t offset, void* out, size_t size) const {
  if (fd_ < 0) return -1;
  auto* dst = static_cast<uint8_t*>(out);
  size_t done = 0;
  while (done < size) {
    ssize_t got = ::pread(fd_, dst + done, size - done, static_cast<off_t>(offset + done));
    // A read interrupted by a signal is retried from the same place.
    if (got < 0 && errno == EINTR) continue;
    // After a partial read, the count read so far is returned instead of the error.
    if (got < 0) return done ? static_cast<int64_t>(done) : -1;
    // Zero means end of file, so a short count is returned.
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

}  // namespace velmora::platform
