// Resource paths and CResourceStream: the one way every reader of the game
// gets bytes.
//
// A resource path is either a plain game path (".\Scenario.dat", resolved by
// the platform's Windows-path rules) or a pipe path naming one member of a
// .pak archive: the archive's path, then the directory names inside it and
// the member's name, all joined by '|' (".\Screen.pak|Title|layout.csv").
// A path is a pipe path exactly when it contains ".pak" (lower case) and a
// '|'. Names inside an archive are compared without regard to ASCII case;
// other bytes (Shift-JIS) must match exactly. A '|' or '\' that is the second
// byte of a Shift-JIS character never separates components.
//
// CResourceStream presents a member as a file of its own: a size, a position
// in 0..size, reads that stop at the member's end and seeks that refuse to
// leave it. Each open stream owns its own file (a platform::FileReadStream)
// and reads at explicit offsets, so several streams may read members of the same archive
// at once; small reads and GetByte go through a 4 KiB buffer. A stream is
// used by one thread at a time; separate streams share nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileReadStream.h"

namespace velmora {

// True when `path` is a pipe path (see above).
bool IsPipePath(std::string_view path);

class CResourceStream {
 public:
  enum { kSeekSet = 0, kSeekCur = 1, kSeekEnd = 2 };

  CResourceStream() = default;
  ~CResourceStream() { Close(); }
  CResourceStream(const CResourceStream&) = delete;
  CResourceStream& operator=(const CResourceStream&) = delete;
  CResourceStream(CResourceStream&& other) noexcept;
  CResourceStream& operator=(CResourceStream&& other) noexcept;

  // Opens a resource for reading; an open stream is closed first. `mode`
  // ("rb", "rt") is accepted for the callers' sake: a stream only reads, and
  // text is read as it is stored.
  // A member whose data does not lie wholly inside the archive file, or a
  // damaged directory table, fails like a missing member. On failure the
  // stream is closed and the result false; on success the position is 0.
  bool Open(std::string_view path, const char* mode = "rb");
  // True when a file was open.
  bool Close();
  bool IsOpen() const { return file_.IsOpen(); }

  // Reads up to `length` bytes, cut at the member's end. Returns the number
  // of bytes delivered (0 at the end), or -1 when no file is open.
  int Read(void* buffer, uint32_t length);
  // origin kSeekSet, kSeekCur or kSeekEnd. A target outside 0..size changes
  // nothing and returns 0; so does a move inside it. No file: 0. Another
  // origin: -1 and nothing moves.
  int Seek(int64_t offset, int origin);
  uint32_t Tell() const { return position_; }
  uint32_t Size() const { return size_; }
  // The next byte (0..255), or -1 at the end or with no file.
  int GetByte();
  // Scans forward from the position for the four bytes of `marker`. Found:
  // the position is just behind it. Not found: the position is unchanged.
  bool FindMarker(const void* marker);
  // Reads everything from the position to the end of the member. False when
  // no file is open or the file delivered fewer bytes than the member holds.
  bool ReadRest(std::vector<uint8_t>& out);

 private:
  // Fills the buffer from the position; false at the end or on a read error.
  bool Fill();

  platform::FileReadStream file_;
  uint32_t size_ = 0;
  uint32_t base_ = 0;
  uint32_t position_ = 0;
  // Bytes of the member from bufferStart_ on; empty when nothing is buffered.
  std::vector<uint8_t> buffer_;
  uint32_t bufferStart_ = 0;
};

// Spelled as the rest of the game calls it.
inline bool OpenResource(CResourceStream& stream, std::string_view path, const char* mode = "rb") {
  return stream.Open(path, mode);
}

// The whole resource, or nullopt when it cannot be opened or read.
std::optional<std::vector<uint8_t>> ReadResource(std::string_view path);

// Pipe path: the member opens. Plain path: a file (not a folder) exists.
bool ResourceFileExists(std::string_view path);
// Pipe path: the member opens (directories inside an archive are not found).
// Plain path: a folder exists.
bool ResourceDirExists(std::string_view path);

// Creates every missing folder along a path separated by '\' or '/'.
// Absolute paths ("/home/...") are taken as paths on this system; relative
// ones are game paths. True when at least one folder was created; false when
// all were already there or one could not be created.
bool MakeDirectories(std::string_view path);

// Appends `component` to a pipe path: a '|' is added unless `path` is empty
// or already ends in one, every '\' of `component` becomes '|', and one
// leading '|' of `component` is skipped.
void AppendPathComponent(std::string& path, std::string_view component);

// Splits off the first component separator ('|') of a Shift-JIS text, or
// npos; the second byte of a two-byte character is never a separator.
size_t FindPathSeparator(std::string_view text, char separator, size_t from = 0);

}  // namespace velmora
