// CWaveStream: RIFF/WAVE files, delivering the stored sample bytes.
//
// The "fmt " and "data" chunks are found by scanning for their names; the
// format record is the first (at most 18) bytes of the "fmt " chunk with
// cbSize set to 18. A "data" chunk that claims more than the file holds is
// cut to what is there, so a truncated file plays what it has and ends.
#pragma once

#include "sound/SoundStream.h"

namespace velmora {

class CWaveStream final : public ISoundStream {
 public:
  CWaveStream();
  ~CWaveStream() override;

  bool Open(std::string_view path) override;
  int Read(void* buffer, uint32_t length) override;
  bool Seek(uint32_t sample) override;

 private:
  uint32_t dataStart_ = 0;  // offset of the first sample byte in the file
};

}  // namespace velmora
