/*
 * Serves a movie file's bytes to the decoder through a random-access reader, keeping a read
 * position behind one lock. Open builds the reader over a resource stream that the object owns,
 * and the constructor also accepts any other reader. Read cuts each request at the known size and
 * decodes "lmf" bytes in place.
 */
#include "movie/MovieFileStream.h"

#include <strings.h>

namespace velmora {

MovieKind CMovieFileStream::KindFromPath(std::string_view path) {
  // Only the text after the last dot counts: "Movie.MPG" is mpg, "a.pak|bg.lmf" is lmf, and a path
  // without a dot is unknown.
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return kMovieKindUnknown;
  const std::string ext(path.substr(dot + 1));
  if (strcasecmp(ext.c_str(), "mpg") == 0) return kMovieKindMpg;
  if (strcasecmp(ext.c_str(), "avi") == 0) return kMovieKindAvi;
  if (strcasecmp(ext.c_str(), "lmf") == 0) return kMovieKindLmf;
  return kMovieKindUnknown;
}

void CMovieFileStream::NegateBytes(uint8_t* bytes, size_t count) {
  // Each byte becomes its negation mod 256: 1 becomes 255, 255 becomes 1, and both 0 and 128 stay
  // as they are.
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(-bytes[i]);
}

std::unique_ptr<CMovieFileStream> CMovieFileStream::Open(std::string_view path, MovieKind kind) {
  auto resource = std::make_unique<CResourceStream>();
  if (!resource->Open(path)) return nullptr;
  CResourceStream* r = resource.get();
  // The reader holds a raw pointer to the resource, which lives as long as the stream through
  // `resource_`. It seeks only when the position differs, and it checks the position again after
  // seeking.
  auto reader = [r](uint64_t offset, void* buffer, uint32_t length) -> int {
    if (offset > r->Size()) return -1;
    if (r->Tell() != offset && r->Seek(static_cast<int64_t>(offset), CResourceStream::kSeekSet) != 0) return -1;
    if (r->Tell() != offset) return -1;
    return r->Read(buffer, length);
  };
  auto stream = std::make_unique<CMovieFileStream>(reader, r->Size(), kind);
  stream->resource_ = std::move(resource);
  return stream;
}

CMovieFileStream::CMovieFileStream(ReadAt reader, uint64_t total, MovieKind kind)
    : reader_(std::move(reader)), total_(total), kind_(kind) {}

CMovieFileStream::~CMovieFileStream() {
  std::lock_guard guard(lock_);
  // The reader is dropped before the resource it points into, and both happen under the lock, so a
  // Read on another thread either finishes first or finds no reader.
  reader_ = nullptr;
  resource_.reset();
}

int CMovieFileStream::SetPointer(uint64_t position) {
  std::lock_guard guard(lock_);
  if (position > total_) return 1;
  position_ = position;
  return 0;
}

int CMovieFileStream::Read(uint8_t* buffer, uint32_t count, uint32_t* read) {
  std::lock_guard guard(lock_);
  *read = 0;
  // Requests are cut at the end: with a size of 100, position 90 and 32 bytes asked, only 10 are
  // read. At the end itself nothing is read and the result is 0.
  if (position_ + count > total_) count = static_cast<uint32_t>(total_ - position_);
  if (count == 0) return 0;
  if (!reader_) return -1;
  const int got = reader_(position_, buffer, count);
  if (got < 0 || static_cast<uint32_t>(got) > count) return -1;
  // A file that ends before its size said is damaged: the bytes it gave are
  // good, the rest is an error rather than whatever the buffer held.
  if (static_cast<uint32_t>(got) < count && got == 0) return -1;
  // Only the bytes actually read are decoded, and this happens before the position moves past
  // them.
  if (kind_ == kMovieKindLmf) NegateBytes(buffer, static_cast<size_t>(got));
  position_ += static_cast<uint32_t>(got);
  *read = static_cast<uint32_t>(got);
  return 0;
}

uint64_t CMovieFileStream::Size() {
  std::lock_guard guard(lock_);
  return total_;
}

uint64_t CMovieFileStream::Position() {
  std::lock_guard guard(lock_);
  return position_;
}

}  // namespace velmora
