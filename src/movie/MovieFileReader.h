// CMovieFileReader: the source the decoder reads, over a CMovieFileStream.
//
// It offers the stream's bytes with their container: an MPEG program stream
// for "mpg" and "lmf" files, AVI for "avi" files. The container is never
// guessed from the bytes.
#pragma once

#include <memory>

#include "movie/MovieFileStream.h"
#include "platform/MovieDecoder.h"

namespace velmora {

class CMovieFileReader final : public platform::MovieByteSource {
 public:
  explicit CMovieFileReader(std::unique_ptr<CMovieFileStream> stream) : stream_(std::move(stream)) {}

  platform::MovieContainer Container() const {
    return stream_->Kind() == kMovieKindAvi ? platform::MovieContainer::Avi : platform::MovieContainer::MpegProgram;
  }
  CMovieFileStream& Stream() { return *stream_; }

  int Read(uint8_t* buffer, int size) override;
  bool SetPointer(int64_t position) override;
  int64_t Size() override { return static_cast<int64_t>(stream_->Size()); }

 private:
  std::unique_ptr<CMovieFileStream> stream_;
};

}  // namespace velmora
