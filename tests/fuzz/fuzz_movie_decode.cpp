// Fuzz target: opening and decoding a movie as the game's player does. The
// first byte picks the kind (odd: the bytes are an ".lmf" file, negated; even:
// an ".mpg" file; a multiple of 4: AVI); the rest is the file. Each input is
// opened and decoded to its end (or a bound), then rewound and decoded a
// little again.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "movie/MovieFileReader.h"
#include "movie/MovieFileStream.h"
#include "platform/MovieDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const velmora::MovieKind kind = data[0] % 4 == 0   ? velmora::kMovieKindAvi
                                  : data[0] % 2 == 1 ? velmora::kMovieKindLmf
                                                     : velmora::kMovieKindMpg;
  auto bytes = std::make_shared<std::string>(reinterpret_cast<const char*>(data + 1), size - 1);
  auto stream = std::make_unique<velmora::CMovieFileStream>(
      [bytes](uint64_t offset, void* buffer, uint32_t length) -> int {
        std::memcpy(buffer, bytes->data() + offset, length);
        return static_cast<int>(length);
      },
      bytes->size(), kind);
  velmora::CMovieFileReader reader(std::move(stream));
  auto decoder = velmora::platform::MovieDecoder::Open(reader, reader.Container());
  if (!decoder) return 0;
  velmora::platform::MoviePicture picture;
  velmora::platform::MovieSound sound;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < (round == 0 ? 2000 : 20); ++i) {
      const auto r = decoder->Next(&picture, &sound);
      if (r == velmora::platform::MovieDecoder::Result::End || r == velmora::platform::MovieDecoder::Result::Error)
        break;
      if (r == velmora::platform::MovieDecoder::Result::Picture &&
          picture.argb.size() != static_cast<size_t>(decoder->Width()) * decoder->Height())
        __builtin_trap();
    }
    if (!decoder->Rewind()) break;
  }
  return 0;
}
