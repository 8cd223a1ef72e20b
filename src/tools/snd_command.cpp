// velmora-tool snd: decodes a sound resource through the game's own stream
// decoders.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/AppTime.h"
#include "platform/AudioDeviceNull.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/TextEncoding.h"
#include "sound/SoundDevice.h"
#include "sound/SoundInstance.h"
#include "sound/SoundStream.h"
#include "sound/Thread.h"
#include "tools/ToolCommand.h"

namespace velmora::tools {

namespace {

constexpr const char* kUsage =
    "decode RESOURCEPATH OUT.wav | info RESOURCEPATH... | play RESOURCEPATH OUT.wav MS [LOOPSTART LOOPEND]";

// Decodes the whole resource at `path` (UTF-8) as the game's streams do.
std::unique_ptr<ISoundStream> DecodeAll(const std::string& path, std::vector<char>& pcm) {
  std::string gamePath = path;
  // A path that cannot be converted to Shift-JIS is tried unchanged.
  if (auto sjis = platform::Utf8ToSjis(path)) gamePath = *sjis;
  std::unique_ptr<ISoundStream> stream = CreateSoundStream(gamePath);
  if (!stream) return nullptr;
  // The stream is read in 64 KiB chunks until Read returns zero or a negative count; only positive
  // counts are appended.
  std::vector<char> chunk(1 << 16);
  for (int got; (got = stream->Read(chunk.data(), static_cast<uint32_t>(chunk.size()))) > 0;) {
    pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + got);
  }
  // The stream is returned so that callers can read its Format; on failure pcm is left untouched.
  return stream;
}

int SndDecode(const std::string& path, const std::string& outPath) {
  std::vector<char> pcm;
  std::unique_ptr<ISoundStream> stream = DecodeAll(path, pcm);
  if (!stream) return ToolError(1, "snd decode: cannot open or decode '" + path + "' (.wav or .ogg)");
  // The format as the stream reports it, in a 16-byte "fmt " chunk.
  const WaveFormatEx& f = stream->Format();
  std::string header = "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for
  // the data header make 36. For 1000 bytes of PCM it is 1036.
  platform::PutField(header, static_cast<uint32_t>(36 + pcm.size()), 4);
  header += "WAVEfmt ";
  // The fmt chunk is 16 bytes long and carries no extra size field.
  platform::PutField(header, 16, 4);
  platform::PutField(header, f.wFormatTag, 2);
  platform::PutField(header, f.nChannels, 2);
  platform::PutField(header, f.nSamplesPerSec, 4);
  platform::PutField(header, f.nAvgBytesPerSec, 4);
  platform::PutField(header, f.nBlockAlign, 2);
  platform::PutField(header, f.wBitsPerSample, 2);
  header += "data";
  platform::PutField(header, static_cast<uint32_t>(pcm.size()), 4);
  platform::AtomicFileWriter writer;
  // An empty pcm skips the second write; a failing Open, Write or Commit gives status 1.
  if (!writer.Open(outPath) || !writer.Write(header.data(), header.size()) ||
      (!pcm.empty() && !writer.Write(pcm.data(), pcm.size())) || !writer.Commit()) {
    return ToolError(1, "snd decode: cannot write '" + outPath + "'");
  }
  return 0;
}

// Decodes each resource whole and prints its length in sample frames, rate,
// channels and bits per sample; stops at the first that does not decode.
int SndInfo(int argc, char** argv) {
  for (int i = 2; i < argc; ++i) {
    std::vector<char> pcm;
    std::unique_ptr<ISoundStream> stream = DecodeAll(argv[i], pcm);
    if (!stream) return ToolError(1, std::string("snd info: cannot open or decode '") + argv[i] + "' (.wav or .ogg)");
    const WaveFormatEx& f = stream->Format();
    // Frames are bytes divided by block align: 176400 bytes of 16-bit stereo (block align 4) give
    // 44100. A block align of zero prints 0 instead of dividing by zero.
    const size_t frames = f.nBlockAlign ? pcm.size() / f.nBlockAlign : 0;
    std::printf("%zu\t%u\t%u\t%u\t%s\n", frames, static_cast<unsigned>(f.nSamplesPerSec),
                static_cast<unsigned>(f.nChannels), static_cast<unsigned>(f.wBitsPerSample), argv[i]);
  }
  return std::fflush(stdout) == 0 ? 0 : ToolError(1, "snd info: write failed");
}

bool ParseCount(const char* text, uint32_t* value) {
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  // strtoull accepts a leading minus and wraps the value, so a leading '-' is rejected here along
  // with empty text, trailing characters and values above 32 bits.
  if (!*text || *end || v > 0xFFFFFFFFull || text[0] == '-') return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

// Plays the sound as the game does (a sound instance: its ring, streaming
// thread and loop points) on the null output for `ms` milliseconds of a
// manual clock, and writes the 44.1 kHz stereo mix.
int SndPlay(const std::string& path, const std::string& outPath, uint32_t ms, bool loop, uint32_t loopStart,
            uint32_t loopEnd) {
  std::string gamePath = path;
  if (auto sjis = platform::Utf8ToSjis(path)) gamePath = *sjis;
  // Time moves only through clock.Advance below, so the captured mix depends on ms and not on how
  // fast the tool runs.
  platform::ManualClock clock(1);
  platform::ScopedClock scope(clock);
  CSoundDevice device;
  device.Create("null");
  // The cast depends on the device having been created with the "null" output on the line above.
  auto* output = static_cast<platform::NullAudioDevice*>(device.Output());
  // The registry is created before the sound and destroyed on every path out of this function.
  CreateSoundInstanceRegistry();
  CSoundInstance* sound = CSoundInstance::Create(gamePath);
  if (!sound) {
    DestroySoundInstanceRegistry();
    return ToolError(1, "snd play: cannot open or play '" + path + "' (.wav or .ogg)");
  }
  // Loop points are set even without looping, as 0 and 0.
  sound->SetLoopPoints(loopStart, loopEnd);
  // Capture starts before Play so the mix is recorded from its first sample.
  output->StartCapture(outPath);
  sound->Play(loop);
  // Each step waits until the streaming threads are idle before advancing 1 ms, so every run gives
  // the same output; ms 2000 means 2000 steps.
  for (uint32_t i = 0; i < ms; ++i) {
    CThread::WaitForIdleThreads();
    clock.Advance(1);
  }
  // A final wait lets the last step's work reach the output before the capture is closed.
  CThread::WaitForIdleThreads();
  const bool written = output->FinishCapture();
  sound->Release();
  DestroySoundInstanceRegistry();
  return written ? 0 : ToolError(1, "snd play: cannot write '" + outPath + "'");
}

int RunSnd(int argc, char** argv) {
  const std::string verb = argc > 1 ? argv[1] : "";
  if (verb == "decode" && argc == 4) return SndDecode(argv[2], argv[3]);
  if (verb == "info" && argc >= 3) return SndInfo(argc, argv);
  uint32_t ms = 0, loopStart = 0, loopEnd = 0;
  // Three arguments after the verb play once; five add looping with the two loop points. Any count
  // that fails ParseCount falls to the usage message.
  if (verb == "play" && argc == 5 && ParseCount(argv[4], &ms)) return SndPlay(argv[2], argv[3], ms, false, 0, 0);
  if (verb == "play" && argc == 7 && ParseCount(argv[4], &ms) && ParseCount(argv[5], &loopStart) &&
      ParseCount(argv[6], &loopEnd)) {
    return SndPlay(argv[2], argv[3], ms, true, loopStart, loopEnd);
  }
  return ToolError(2, std::string("usage: velmora-tool snd ") + kUsage);
}

ToolRegistration registration{"snd", kUsage, "decode a sound resource, or play it as the game does into a WAV file",
                              &RunSnd};

}  // namespace

}  // namespace velmora::tools
