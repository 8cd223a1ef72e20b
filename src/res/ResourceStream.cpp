/*
 * Turns resource paths into byte streams. Open splits a pipe path at its first separator, has
 * PakReader find the member's offset and size inside the archive, and takes over the reader's
 * file; a plain path opens the game file itself. Read, GetByte and Fill then read at base_ +
 * position_, serving small requests from the buffer and large ones straight from the file.
 * FindMarker and ReadRest are built on Read. The free functions split, create and join paths using
 * the Shift-JIS-aware FindPathSeparator.
 */
#include "res/ResourceStream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/Files.h"
#include "platform/TextEncoding.h"
#include "res/PakReader.h"

namespace velmora {

size_t FindPathSeparator(std::string_view text, char separator, size_t from) {
  for (size_t i = from; i < text.size(); ++i) {
    // A lead byte followed by a trail byte is one character, and both bytes are skipped, so a '\'
    // or '|' in second place is never a separator. A lead byte at the end, or before a non-trail
    // byte, is tested on its own.
    uint8_t c = static_cast<uint8_t>(text[i]);
    if (platform::IsSjisLeadByte(c) && i + 1 < text.size() &&
        platform::IsSjisTrailByte(static_cast<uint8_t>(text[i + 1]))) {
      ++i;
      continue;
    }
    if (text[i] == separator) return i;
  }
  return std::string_view::npos;
}

bool IsPipePath(std::string_view path) {
  return path.find(".pak") != std::string_view::npos && FindPathSeparator(path, '|') != std::string_view::npos;
}

namespace {

constexpr size_t kBufferSize = 4096;

}  // namespace

CResourceStream::CResourceStream(CResourceStream&& other) noexcept
    : file_(std::move(other.file_)),
      size_(std::exchange(other.size_, 0)),
      base_(std::exchange(other.base_, 0)),
      position_(std::exchange(other.position_, 0)),
      buffer_(std::move(other.buffer_)),
      bufferStart_(std::exchange(other.bufferStart_, 0)) {
  // A moved-from vector is only valid but unspecified, so it is cleared to match the moved-from
  // stream's zeroed counters.
  other.buffer_.clear();
}

CResourceStream& CResourceStream::operator=(CResourceStream&& other) noexcept {
  if (this != &other) {
    // Releases this stream's own file before taking the other's.
    Close();
    file_ = std::move(other.file_);
    size_ = std::exchange(other.size_, 0);
    base_ = std::exchange(other.base_, 0);
    position_ = std::exchange(other.position_, 0);
    buffer_ = std::move(other.buffer_);
    other.buffer_.clear();
    bufferStart_ = std::exchange(other.bufferStart_, 0);
  }
  return *this;
}

bool CResourceStream::Open(std::string_view path, const char* /*mode*/) {
  Close();
  if (IsPipePath(path)) {
    // Everything before the first separator is the archive's path; the rest is the member's path
    // inside it.
    size_t bar = FindPathSeparator(path, '|');
    PakReader reader;
    uint32_t base = 0, size = 0;
    if (!reader.Open(path.substr(0, bar)) || !reader.Locate(path.substr(bar + 1), base, size)) return false;
    // The reader's file passes to the stream, and base_ offsets every later read into the archive.
    file_ = reader.Release();
    base_ = base;
    size_ = size;
    return true;
  }
  if (!file_.OpenGamePath(path)) return false;
  // Sizes and positions are 32-bit, so a larger plain file is seen as its first UINT32_MAX bytes.
  size_ = file_.Size() > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(file_.Size());
  return true;
}

bool CResourceStream::Close() {
  bool wasOpen = file_.IsOpen();
  file_.Close();
  size_ = base_ = position_ = 0;
  buffer_.clear();
  bufferStart_ = 0;
  return wasOpen;
}

bool CResourceStream::Fill() {
  // At most 4 KiB and never past the member's end. A short read shrinks the buffer to what
  // arrived, and an error or zero bytes empties it.
  uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(kBufferSize, size_ - position_));
  buffer_.resize(want);
  bufferStart_ = position_;
  int64_t got = want ? file_.ReadAt(uint64_t{base_} + position_, buffer_.data(), want) : 0;
  buffer_.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return !buffer_.empty();
}

int CResourceStream::Read(void* buffer, uint32_t length) {
  if (!file_.IsOpen()) return -1;
  // Because length is cut to what remains, the loop ends at the member's end.
  if (length > size_ - position_) length = size_ - position_;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < length) {
    // First whatever the buffer holds at the position.
    if (position_ >= bufferStart_ && position_ < bufferStart_ + buffer_.size()) {
      uint32_t n = std::min<uint32_t>(length - done, static_cast<uint32_t>(bufferStart_ + buffer_.size() - position_));
      std::memcpy(out + done, buffer_.data() + (position_ - bufferStart_), n);
      done += n;
      position_ += n;
      continue;
    }
    // Big reads go straight to the caller; small ones refill the buffer.
    if (length - done >= kBufferSize) {
      int64_t got = file_.ReadAt(uint64_t{base_} + position_, out + done, length - done);
      // A failed or empty read stops the loop, and the count so far is returned.
      if (got <= 0) break;
      done += static_cast<uint32_t>(got);
      position_ += static_cast<uint32_t>(got);
      continue;
    }
    if (!Fill()) break;
  }
  return static_cast<int>(done);
}

int CResourceStream::Seek(int64_t offset, int origin) {
  if (!file_.IsOpen()) return 0;
  int64_t target;
  switch (origin) {
    case kSeekSet:
      target = offset;
      break;
    case kSeekCur:
      target = static_cast<int64_t>(position_) + offset;
      break;
    case kSeekEnd:
      target = static_cast<int64_t>(size_) + offset;
      break;
    default:
      return -1;
  }
  if (target < 0 || target > static_cast<int64_t>(size_)) return 0;
  // The buffer stays valid across seeks because Read and GetByte test whether the position lies
  // inside it.
  position_ = static_cast<uint32_t>(target);
  return 0;
}

int CResourceStream::GetByte() {
  if (!file_.IsOpen() || position_ >= size_) return -1;
  // Refills when the position is outside the buffered bytes; the earlier size check keeps Fill
  // from returning empty here except on a read error.
  if (!(position_ >= bufferStart_ && position_ < bufferStart_ + buffer_.size()) && !Fill()) return -1;
  return buffer_[position_++ - bufferStart_];
}

bool CResourceStream::FindMarker(const void* marker) {
  if (!file_.IsOpen()) return false;
  const uint8_t* m = static_cast<const uint8_t*>(marker);
  const uint32_t start = position_;
  // Searching blocks in memory finds the same first occurrence as testing
  // every candidate byte, with far fewer reads.
  std::vector<uint8_t> window;
  uint32_t windowStart = start;
  // Read blocks of 64 KiB on the stack, each appended to the window.
  uint8_t block[65536];
  for (;;) {
    int n = Read(block, sizeof block);
    if (n <= 0) break;
    window.insert(window.end(), block, block + n);
    for (size_t i = 0; i + 4 <= window.size(); ++i) {
      if (window[i] == m[0] && window[i + 1] == m[1] && window[i + 2] == m[2] && window[i + 3] == m[3]) {
        // window[0] lies at member offset windowStart, so a match at i ends at windowStart + i +
        // 4. The explicit Seek sets the position there, since Read has moved it to the end of the
        // block.
        Seek(static_cast<int64_t>(windowStart) + static_cast<int64_t>(i) + 4, kSeekSet);
        return true;
      }
    }
    // Keep the last three bytes: a marker may straddle two blocks.
    if (window.size() > 3) {
      size_t drop = window.size() - 3;
      window.erase(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(drop));
      // After the first full block, 65533 bytes are dropped and windowStart advances by as many.
      windowStart += static_cast<uint32_t>(drop);
    }
  }
  // The reads moved the position, so it is restored to where the scan began.
  Seek(start, kSeekSet);
  return false;
}

bool CResourceStream::ReadRest(std::vector<uint8_t>& out) {
  if (!file_.IsOpen()) return false;
  uint32_t want = size_ - position_;
  out.resize(want);
  // With nothing left, the result is an empty vector and true.
  int got = want ? Read(out.data(), want) : 0;
  if (got < 0 || static_cast<uint32_t>(got) != want) {
    // On a short read, out keeps the bytes that did arrive.
    out.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return false;
  }
  return true;
}

std::optional<std::vector<uint8_t>> ReadResource(std::string_view path) {
  CResourceStream stream;
  std::vector<uint8_t> bytes;
  if (!stream.Open(path, "rb") || !stream.ReadRest(bytes)) return std::nullopt;
  return bytes;
}

bool ResourceFileExists(std::string_view path) {
  if (IsPipePath(path)) {
    CResourceStream stream;
    // The member exists when the archive opens and the member can be located; the stream closes
    // when it leaves scope.
    return stream.Open(path, "rb");
  }
  return platform::FileExists(platform::ResolveGamePath(path));
}

bool ResourceDirExists(std::string_view path) {
  if (IsPipePath(path)) {
    CResourceStream stream;
    return stream.Open(path, "rb");
  }
  return platform::DirectoryExists(platform::ResolveGamePath(path));
}

bool MakeDirectories(std::string_view path) {
  if (path.empty()) return false;
  // A leading '/' marks a host path, whose backslashes are turned into '/'; other paths are
  // resolved as game paths.
  const bool native = path[0] == '/';
  bool created = false;
  size_t pos = 0;
  for (;;) {
    size_t backslash = FindPathSeparator(path, '\\', pos);
    size_t slash = path.find('/', pos);
    // The next separator is whichever comes first: the '\' search skips Shift-JIS trail bytes,
    // while '/' is found plainly.
    size_t next = std::min(backslash, slash);
    std::string_view prefix = path.substr(0, next == std::string_view::npos ? path.size() : next);
    bool last = next == std::string_view::npos;
    // Each prefix up to a separator is one folder, e.g. "save\slot1" creates "save", then
    // "save\slot1". Empty components are skipped, such as the one before the first '/' of "/home"
    // or between doubled separators.
    if (!prefix.empty() && (next == std::string_view::npos || next > pos)) {
      std::string target;
      if (native) {
        target = std::string(prefix);
        for (char& c : target) {
          if (c == '\\') c = '/';
        }
      } else {
        target = platform::ResolveGamePath(prefix);
      }
      if (!platform::DirectoryExists(target)) {
        if (::mkdir(target.c_str(), 0755) == 0) {
          created = true;
        } else if (errno != EEXIST || !platform::DirectoryExists(target)) {
          return false;
        }
      }
    }
    if (last) break;
    pos = next + 1;
    // A trailing separator ends the walk without an empty last component.
    if (pos >= path.size()) break;
  }
  return created;
}

void AppendPathComponent(std::string& path, std::string_view component) {
  if (path.empty()) {
    path.assign(component);
    return;
  }
  if (path.back() != '|') path += '|';
  std::string converted(component);
  for (size_t i = FindPathSeparator(converted, '\\'); i != std::string::npos;
       i = FindPathSeparator(converted, '\\', i + 1)) {
    converted[i] = '|';
  }
  std::string_view rest(converted);
  // Example: ".\Screen.pak" plus "\Title\x.csv" gives ".\Screen.pak|Title|x.csv".
  if (!rest.empty() && rest[0] == '|') rest.remove_prefix(1);
  path.append(rest);
}

}  // namespace velmora
