// velmora-tool movie: makes the game's movie files and plays them through
// the game's own player.
//
//   movie encode IN OUT [--size WxH] [--fps N]
//       IN: any movie or picture sequence the decoder libraries read; OUT
//       ".mpg" or ".lmf" (the same stream with every byte negated).
//   movie decode MOVIE OUTDIR
//       plays MOVIE on a manual clock with the silent output and writes
//       frame-NNNNN.png (each picture as shown) and sound.wav (the movie's
//       sound as mixed, from ms 0); prints
//         MOVIE<TAB>w<TAB>h<TAB>tw<TAB>th
//         FRAME<TAB>n<TAB>ms     when picture n first shows
//         END<TAB>ms or ABORT<TAB>ms
// Exit status: 0 done (END), 1 refused or aborted, 2 bad arguments.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/AppContext.h"
#include "movie/MovieFileStream.h"
#include "movie/MoviePlayer.h"
#include "platform/AudioDeviceNull.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/HeadlessSnapshot.h"
#include "platform/MovieEncoder.h"
#include "platform/TextEncoding.h"
#include "sound/SoundDevice.h"
#include "sound/Thread.h"
#include "tools/ToolCommand.h"

namespace velmora::tools {

namespace {

constexpr const char* kUsage = "encode IN OUT.lmf|OUT.mpg [--size WxH] [--fps N] | decode MOVIE OUTDIR";
// A movie that neither ends nor aborts within this much clock is cut off.
constexpr uint32_t kMaxDecodeMs = 4u * 60u * 60u * 1000u;

// Accepts digits, 'x' or 'X', digits and nothing after, each side 1 to 4095; e.g. "320x240" sets
// 320 and 240, while "320x" or "0x240" fails and leaves w and h untouched.
bool ParseSize(const char* text, int* w, int* h) {
  char* end = nullptr;
  const long a = std::strtol(text, &end, 10);
  if (end == text || (*end != 'x' && *end != 'X')) return false;
  const char* second = end + 1;
  const long b = std::strtol(second, &end, 10);
  if (end == second || *end != '\0' || a <= 0 || b <= 0 || a > 4095 || b > 4095) return false;
  *w = static_cast<int>(a);
  *h = static_cast<int>(b);
  return true;
}

// argv[1] is the verb, so IN and OUT are argv[2] and argv[3] and options start at argv[4]; an
// option given without a value falls through to the unknown-argument error.
int MovieEncode(int argc, char** argv) {
  if (argc < 4) return ToolError(2, std::string("usage: movie ") + kUsage);
  const std::string in = argv[2], outPath = argv[3];
  platform::MovieEncodeOptions options;
  for (int i = 4; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--size" && i + 1 < argc) {
      if (!ParseSize(argv[++i], &options.width, &options.height))
        return ToolError(2, "movie encode: --size wants WxH, e.g. 320x240");
    } else if (a == "--fps" && i + 1 < argc) {
      char* end = nullptr;
      const long fps = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || !platform::IsMpeg1Rate(static_cast<int>(fps)))
        return ToolError(2, "movie encode: --fps wants 24, 25, 30, 50 or 60");
      options.fps = static_cast<int>(fps);
    } else {
      return ToolError(2, "movie encode: unknown argument '" + a + "'");
    }
  }
  // The output kind comes from OUT's name alone; for .lmf the encoded bytes are negated in place
  // before they are written.
  const MovieKind kind = CMovieFileStream::KindFromPath(outPath);
  if (kind != kMovieKindMpg && kind != kMovieKindLmf) return ToolError(2, "movie encode: OUT must end in .mpg or .lmf");
  std::vector<uint8_t> bytes;
  std::string error;
  if (!platform::EncodeMovie(in, options, &bytes, &error)) return ToolError(1, "movie encode: '" + in + "': " + error);
  if (kind == kMovieKindLmf) CMovieFileStream::NegateBytes(bytes.data(), bytes.size());
  platform::AtomicFileWriter writer;
  // A failure at Open, Write or Commit is reported as the same write error.
  if (!writer.Open(outPath) || !writer.Write(bytes.data(), bytes.size()) || !writer.Commit())
    return ToolError(1, "movie encode: cannot write '" + outPath + "'");
  return 0;
}

int MovieDecode(int argc, char** argv) {
  if (argc != 4) return ToolError(2, std::string("usage: movie ") + kUsage);
  std::string path = argv[2];
  const std::string outDir = argv[3];
  // The game opens Shift-JIS paths; a name that cannot be converted is tried as given.
  if (auto sjis = platform::Utf8ToSjis(path)) path = *sjis;
  if (!platform::MakeDirectories(outDir)) return ToolError(1, "movie decode: cannot make '" + outDir + "'");

  // From here the program clock is this manual clock at 0, so player and sound threads move on
  // only when the loop below advances it.
  platform::ManualClock clock(0);
  platform::ScopedClock scope(clock);
  CSoundDevice device;
  if (!device.Create("null")) return ToolError(1, "movie decode: no sound output");
  auto* output = static_cast<platform::NullAudioDevice*>(device.Output());
  // The player finds the sound device through AppContext; Leave clears it on every return from
  // here on, early errors included.
  AppContext().soundDevice = &device;
  struct Leave {
    ~Leave() { AppContext().soundDevice = nullptr; }
  } leave;

  std::unique_ptr<CMoviePlayer> player = CMoviePlayer::OpenMovie(path.c_str(), nullptr, false, nullptr);
  if (!player->IsPlayable()) return ToolError(1, "movie decode: cannot play '" + std::string(argv[2]) + "'");
  CMovieTexture* texture = player->GetTexture();
  std::printf("MOVIE\t%d\t%d\t%d\t%d\n", texture->VideoWidth(), texture->VideoHeight(), texture->TextureWidth(),
              texture->TextureHeight());
  // Capture begins before the player runs, so sound.wav starts at ms 0.
  output->StartCapture(outDir + "/sound.wav");
  player->SetRunning(true);
  player->Run();
  int status = 1;
  bool writeFailed = false;
  // Each pass is one millisecond of clock: it reports what is due at ms, then advances the clock,
  // lets the null output mix, and waits for the sound threads to finish the work due at the new
  // time before looking again.
  for (uint32_t ms = 0;; ++ms) {
    if (auto picture = player->TakePicture()) {
      char name[32];
      std::snprintf(name, sizeof(name), "/frame-%05d.png", picture->index);
      // A failed PNG write does not stop decoding; it only turns the exit status into a write
      // error at the end.
      if (!platform::WriteSnapshotPng(outDir + name, texture->VideoWidth(), texture->VideoHeight(),
                                      picture->argb.data()))
        writeFailed = true;
      std::printf("FRAME\t%d\t%u\n", picture->index, ms);
    }
    if (player->TakeNotice()) {
      // Only a completion event counts as END; any other event handled after a notice is an abort
      // with status 1.
      const int event = player->HandleMovieEvents();
      if (event == kMovieEventComplete) {
        std::printf("END\t%u\n", ms);
        status = 0;
      } else {
        std::printf("ABORT\t%u\n", ms);
        std::fprintf(stderr, "velmora-tool: movie decode: reading or decoding failed at %u ms\n", ms);
      }
      break;
    }
    // Checked before advancing, so the cut-off comes at ms 14,400,000, after that many passes.
    if (ms >= kMaxDecodeMs) {
      std::printf("ABORT\t%u\n", ms);
      std::fprintf(stderr, "velmora-tool: movie decode: no end within %u ms\n", ms);
      break;
    }
    clock.Advance(1);
    output->Pump();
    CThread::WaitForIdleThreads();
  }
  // The movie is closed before the capture is finished, and a failed finish or stdout flush is
  // also counted as a write error.
  player->CloseMovie();
  if (!output->FinishCapture()) writeFailed = true;
  if (std::fflush(stdout) != 0) writeFailed = true;
  // A write error wins over END, so the exit status is 1 even for a movie that completed.
  if (writeFailed) return ToolError(1, "movie decode: cannot write into '" + outDir + "'");
  return status;
}

int RunMovie(int argc, char** argv) {
  // With no verb the empty string matches neither branch and the usage error follows.
  const std::string verb = argc >= 2 ? argv[1] : "";
  if (verb == "encode") return MovieEncode(argc, argv);
  if (verb == "decode") return MovieDecode(argc, argv);
  return ToolError(2, std::string("usage: movie ") + kUsage);
}

ToolRegistration reg{"movie", kUsage, "makes movie files and plays them through the game's player", &RunMovie};

}  // namespace

}  // namespace velmora::tools
