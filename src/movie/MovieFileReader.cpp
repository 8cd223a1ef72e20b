/*
 * Passes the decoder's reads and seeks through to the movie stream, turning its error codes into
 * -1 and false.
 */
#include "movie/MovieFileReader.h"

namespace velmora {

int CMovieFileReader::Read(uint8_t* buffer, int size) {
  if (size <= 0) return 0;
  uint32_t read = 0;
  // A failed stream read gives -1; a read cut short at the end just returns fewer bytes.
  if (stream_->Read(buffer, static_cast<uint32_t>(size), &read) != 0) return -1;
  return static_cast<int>(read);
}

bool CMovieFileReader::SetPointer(int64_t position) {
  return position >= 0 && stream_->SetPointer(static_cast<uint64_t>(position)) == 0;
}

}  // namespace velmora
