// Fuzz target: both sound decoders. An input starting with 'O' (as "OggS"
// does) is decoded as Ogg Vorbis, anything else as a wave file. Each input is
// opened, read to the end in uneven pieces, sought back and read again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sound/SoundStream.h"

namespace {

std::string TempPath(const char* extension) {
  static std::string base;
  if (base.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    base = std::string(tmp && *tmp ? tmp : "/tmp") + "/velmora_fuzz_sound_" + std::to_string(getpid());
  }
  return base + extension;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = TempPath(size > 0 && data[0] == 'O' ? ".ogg" : ".wav");
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (auto stream = velmora::CreateSoundStream(path)) {
    std::vector<uint8_t> buffer(8192);
    uint32_t piece = 1;
    uint64_t total = 0;
    for (int got; (got = stream->Read(buffer.data(), piece)) > 0 && total < (64u << 20);) {
      total += static_cast<uint64_t>(got);
      piece = piece * 3 % 8191 + 1;
    }
    stream->Seek(0);
    stream->Read(buffer.data(), static_cast<uint32_t>(buffer.size()));
    stream->Seek(stream->Total());
    stream->Read(buffer.data(), static_cast<uint32_t>(buffer.size()));
  }
  std::remove(path.c_str());
  return 0;
}
