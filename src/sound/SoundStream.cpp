/*
 * Selects a decoder by the extension after the last dot, dot included, and opens it; the base
 * constructor records the type name and kind.
 */
#include "sound/SoundStream.h"

#include <cstring>

#include "base/NameMap.h"
#include "sound/OggStream.h"
#include "sound/WaveStream.h"

namespace velmora {

ISoundStream::ISoundStream(const char* typeName, Kind kind) : kind_(kind) {
  // At most 15 characters are copied; the last byte stays zero from the initializer, so the name
  // is always terminated.
  std::strncpy(typeName_, typeName, sizeof typeName_ - 1);
}

std::unique_ptr<ISoundStream> CreateSoundStream(std::string_view path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return nullptr;
  const std::string_view extension = path.substr(dot);
  std::unique_ptr<ISoundStream> stream;
  if (NameEquals(extension, ".wav")) {
    stream = std::make_unique<CWaveStream>();
  } else if (NameEquals(extension, ".ogg")) {
    stream = std::make_unique<COggStream>();
  } else {
    return nullptr;
  }
  if (!stream->Open(path)) return nullptr;
  return stream;
}

}  // namespace velmora
