// CMovieFileStream: the bytes of one movie file, as the decoder reads them.
//
// The kind comes from the path's extension (the text after the last '.',
// case ignored): "mpg" an MPEG-1 program stream, "avi" an AVI file, "lmf" an
// MPEG-1 program stream stored with every byte b as (256 - b) mod 256 (zero
// stays zero), which Read undoes. Plain paths and pipe paths into archives
// both open (background movies are archive members).
//
//   [x] SetPointer refuses a position past the end (result 1)
//   [x] Read reports the bytes it actually read; a short read is the end and
//       a failed one an error, never stale bytes
//   [x] one lock serialises Read, SetPointer and Size
//   [ ] the data rate is always unlimited: Read never waits
//
// Threads: any; the decoder reads on the player thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "res/ResourceStream.h"

namespace velmora {

enum MovieKind { kMovieKindUnknown = -1, kMovieKindMpg = 0, kMovieKindAvi = 1, kMovieKindLmf = 2 };

class CMovieFileStream {
 public:
  // Reads `length` bytes at `offset` of the file into `buffer`; returns the
  // bytes read (fewer only at the end) or -1 when reading failed.
  using ReadAt = std::function<int(uint64_t offset, void* buffer, uint32_t length)>;

  // The kind a path's extension stands for.
  static MovieKind KindFromPath(std::string_view path);
  // The byte transform of "lmf" files; it is its own inverse.
  static void NegateBytes(uint8_t* bytes, size_t count);

  // Null when the resource cannot be opened.
  static std::unique_ptr<CMovieFileStream> Open(std::string_view path, MovieKind kind);
  // Over any reader of `total` bytes (tests, tools).
  CMovieFileStream(ReadAt reader, uint64_t total, MovieKind kind);
  ~CMovieFileStream();
  CMovieFileStream(const CMovieFileStream&) = delete;
  CMovieFileStream& operator=(const CMovieFileStream&) = delete;

  // 0, or 1 (refused, nothing moves) when `position` lies past the end.
  int SetPointer(uint64_t position);
  // Reads up to `count` bytes from the position, cut at the end, and moves
  // past them. `*read` is what was read. Returns 0, or -1 when reading failed
  // (nothing moves then).
  int Read(uint8_t* buffer, uint32_t count, uint32_t* read);
  uint64_t Size();
  uint64_t Position();
  int Alignment() const { return 1; }
  MovieKind Kind() const { return kind_; }

  void Lock() { lock_.lock(); }
  void Unlock() { lock_.unlock(); }

 private:
  std::unique_ptr<CResourceStream> resource_;  // when opened from a path
  ReadAt reader_;
  uint64_t total_ = 0;
  uint64_t position_ = 0;
  int rate_ = -1;  // bytes per millisecond; -1 unlimited
  MovieKind kind_;
  std::recursive_mutex lock_;
};

}  // namespace velmora
