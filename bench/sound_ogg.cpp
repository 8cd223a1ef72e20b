// COggStream::Read against plain ov_read on the same 60 s stereo file, in the
// same run. The file is encoded with oggenc (vorbis-tools) at start-up.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sound/SoundStream.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kSeconds = 60;
// At 44.1 kHz with 4 bytes per stereo 16-bit frame, 44100 x 4 / 10 = 17640 bytes.
constexpr uint32_t kChunk = 17640;  // what a sound's ring takes per 100 ms

// Writes the low bytes of value, least significant first: 0x1234 with 2 gives 0x34, 0x12.
void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Makes the 60 s file once; empty when oggenc is missing.
const std::string& OggFile() {
  static std::string path;
  // Only the first call builds the file; later calls return the same path, or the empty one after
  // any failure, with no retry.
  static bool tried = false;
  if (tried) return path;
  tried = true;
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/velmora_bench_" + std::to_string(getpid());
  std::string wav = "RIFF";
  // 44100 x 60 x 4 = 10,584,000 data bytes; the RIFF size adds the 36 header bytes that follow it.
  const uint32_t bytes = kRate * kSeconds * 4;
  PutLe(wav, 36 + bytes, 4);
  wav += "WAVEfmt ";
  // After the fmt size of 16 come PCM format 1, two channels, the rate, a byte rate of rate x 4, a
  // block of 4 and 16 bits.
  for (uint32_t v : {16u}) PutLe(wav, v, 4);
  PutLe(wav, 1, 2);
  PutLe(wav, 2, 2);
  PutLe(wav, kRate, 4);
  PutLe(wav, kRate * 4, 4);
  PutLe(wav, 4, 2);
  PutLe(wav, 16, 2);
  wav += "data";
  PutLe(wav, bytes, 4);
  for (uint32_t i = 0; i < kRate * kSeconds; ++i) {
    // A chord that drifts, so the encoder has real work.
    const double t = static_cast<double>(i) / kRate;
    // The left tone drifts between 200 and 240 Hz; an amplitude of 8000 stays inside int16.
    PutLe(wav, static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(2 * M_PI * (220 + 20 * std::sin(t)) * t))),
          2);
    PutLe(wav, static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(2 * M_PI * 331 * t))), 2);
  }
  const std::string wavPath = base + ".wav", oggPath = base + ".ogg";
  FILE* f = std::fopen(wavPath.c_str(), "wb");
  if (!f) return path;
  std::fwrite(wav.data(), 1, wav.size(), f);
  std::fclose(f);
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("oggenc", "oggenc", "-Q", "-o", oggPath.c_str(), wavPath.c_str(), static_cast<char*>(nullptr));
    // If exec fails, the child exits with 127, so the parent sees a nonzero status and path stays
    // empty.
    _exit(127);
  }
  int status = 0;
  // When fork fails, pid is negative, nothing is waited for and the file is not used.
  if (pid > 0) waitpid(pid, &status, 0);
  std::remove(wavPath.c_str());
  if (pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    path = oggPath;
    // path already exists when the handler is registered, so the handler runs before path is
    // destroyed.
    std::atexit([] { std::remove(path.c_str()); });
  }
  return path;
}

void BM_OggStreamRead(benchmark::State& state) {
  if (OggFile().empty()) return state.SkipWithError("oggenc is not installed");
  std::vector<char> buffer(kChunk);
  for (auto _ : state) {
    // A fresh stream each iteration puts the opening in the timing, and the loop reads until Read
    // returns 0 or less.
    auto stream = velmora::CreateSoundStream(OggFile());
    uint64_t total = 0;
    for (int got; (got = stream->Read(buffer.data(), kChunk)) > 0;) total += static_cast<uint64_t>(got);
    benchmark::DoNotOptimize(total);
  }
  state.SetLabel("60 s stereo, whole file per iteration");
}
BENCHMARK(BM_OggStreamRead)->Unit(benchmark::kMillisecond);

void BM_PlainOvRead(benchmark::State& state) {
  if (OggFile().empty()) return state.SkipWithError("oggenc is not installed");
  std::vector<char> buffer(kChunk);
  for (auto _ : state) {
    OggVorbis_File vf;
    if (ov_fopen(OggFile().c_str(), &vf) != 0) return state.SkipWithError("ov_fopen failed");
    uint64_t total = 0;
    int section = 0;
    // The arguments ask for little-endian (0), 2-byte (2), signed (1) samples.
    for (long got; (got = ov_read(&vf, buffer.data(), kChunk, 0, 2, 1, &section)) > 0;) {
      total += static_cast<uint64_t>(got);
    }
    ov_clear(&vf);
    benchmark::DoNotOptimize(total);
  }
  state.SetLabel("60 s stereo, whole file per iteration");
}
BENCHMARK(BM_PlainOvRead)->Unit(benchmark::kMillisecond);

}  // namespace
