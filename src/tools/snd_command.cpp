// velmora-tool snd: decodes a sound resource through the game's own stream
// decoders.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/TextEncoding.h"
#include "sound/SoundStream.h"
#include "tools/ToolCommand.h"

namespace velmora::tools {

namespace {

constexpr const char* kUsage = "decode RESOURCEPATH OUT.wav";

void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

int SndDecode(const std::string& path, const std::string& outPath) {
  std::string gamePath = path;
  if (auto sjis = platform::Utf8ToSjis(path)) gamePath = *sjis;
  std::unique_ptr<ISoundStream> stream = CreateSoundStream(gamePath);
  if (!stream) return ToolError(1, "snd decode: cannot open or decode '" + path + "' (.wav or .ogg)");
  std::vector<char> pcm;
  std::vector<char> chunk(1 << 16);
  for (int got; (got = stream->Read(chunk.data(), static_cast<uint32_t>(chunk.size()))) > 0;) {
    pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + got);
  }
  // The format as the stream reports it, in a 16-byte "fmt " chunk.
  const WaveFormatEx& f = stream->Format();
  std::string header = "RIFF";
  PutLe(header, static_cast<uint32_t>(36 + pcm.size()), 4);
  header += "WAVEfmt ";
  PutLe(header, 16, 4);
  PutLe(header, f.wFormatTag, 2);
  PutLe(header, f.nChannels, 2);
  PutLe(header, f.nSamplesPerSec, 4);
  PutLe(header, f.nAvgBytesPerSec, 4);
  PutLe(header, f.nBlockAlign, 2);
  PutLe(header, f.wBitsPerSample, 2);
  header += "data";
  PutLe(header, static_cast<uint32_t>(pcm.size()), 4);
  platform::AtomicFileWriter writer;
  if (!writer.Open(outPath) || !writer.Write(header.data(), header.size()) ||
      (!pcm.empty() && !writer.Write(pcm.data(), pcm.size())) || !writer.Commit()) {
    return ToolError(1, "snd decode: cannot write '" + outPath + "'");
  }
  return 0;
}

int RunSnd(int argc, char** argv) {
  const std::string verb = argc > 1 ? argv[1] : "";
  if (verb == "decode" && argc == 4) return SndDecode(argv[2], argv[3]);
  return ToolError(2, std::string("usage: velmora-tool snd ") + kUsage);
}

ToolRegistration registration{"snd", kUsage, "decode a .wav or .ogg resource into a plain PCM WAV file", &RunSnd};

}  // namespace

}  // namespace velmora::tools
