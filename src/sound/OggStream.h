// COggStream: Ogg Vorbis files through libvorbisfile, delivering 16-bit
// signed little-endian PCM.
//
// The decoder reads the file through callbacks over the stream's
// CResourceStream, so members of .pak archives decode in place. A damaged
// stretch of the file is skipped; an error the decoder cannot get past, or
// a chained part in another format, ends the sound there.
#pragma once

#include "sound/SoundStream.h"

namespace velmora {

class COggStream final : public ISoundStream {
 public:
  COggStream();
  ~COggStream() override;

  bool Open(std::string_view path) override;
  int Read(void* buffer, uint32_t length) override;
  bool Seek(uint32_t sample) override;

 private:
  void CloseDecoder();

  void* decoder_ = nullptr;  // OggVorbis_File, allocated with malloc
};

}  // namespace velmora
