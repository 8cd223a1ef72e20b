// FileReadStream: a regular file opened for reading at explicit offsets.
//
// Reads never move a shared file position, so one open file can serve
// several readers in turn, and a reader keeps its own position. The size is
// taken when the file opens. A folder never opens. Move-only; the stream owns
// its descriptor and closes it when destroyed. A stream is used by one thread
// at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::platform {

class FileReadStream {
 public:
  FileReadStream() = default;
  ~FileReadStream() { Close(); }
  FileReadStream(const FileReadStream&) = delete;
  FileReadStream& operator=(const FileReadStream&) = delete;
  FileReadStream(FileReadStream&& other) noexcept;
  FileReadStream& operator=(FileReadStream&& other) noexcept;

  // Opens a file by a path of this system; an open stream is closed first.
  // False (and closed) when it does not exist, cannot be read or is no
  // regular file.
  bool Open(const std::string& path);
  // Opens a game path (Files.h). A plain ASCII path that exists exactly as
  // written (after '\' becomes '/') opens at once, which is what the path
  // resolution would choose too; other paths go through ResolveGamePath.
  bool OpenGamePath(std::string_view gamePath);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  uint64_t Size() const { return size_; }

  // Reads up to `size` bytes at `offset`. The count read: fewer than asked
  // only at the end of the file or on an error, 0 at or past the end, -1 on
  // an error before anything was read or when no file is open.
  int64_t ReadAt(uint64_t offset, void* out, size_t size) const;

 private:
  bool Adopt(int fd);

  int fd_ = -1;
  uint64_t size_ = 0;
};

}  // namespace velmora::platform
