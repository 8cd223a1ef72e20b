// The game's movie path (the ".lmf" byte transform, demuxing, decoding, the
// bit-exact conversion to ARGB and the resampling to 44.1 kHz) against plain
// FFmpeg decoding the same ".mpg" to RGBA and 44.1 kHz, one decoding thread
// each, in the same run. Target: the game's CPU time at most 1.2 times plain.
// The 640x480 movie with sound is made at start-up from ffmpeg's test
// sources with the game's own encoder.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "movie/MovieFileReader.h"
#include "movie/MovieFileStream.h"
#include "platform/MovieDecoder.h"
#include "platform/MovieEncoder.h"

namespace {

// Paths of the two generated files; both stay empty when making the movie fails.
struct Movies {
  std::string mpg, lmf;
};

// Makes the movie once; empty paths when ffmpeg is missing.
const Movies& BenchMovies() {
  // Function-local statics with the tried flag make the movie at most once per process: a later
  // call returns the same paths, or the same empty ones after a failure, without running ffmpeg
  // again.
  static Movies movies;
  static bool tried = false;
  if (tried) return movies;
  tried = true;
  const char* tmp = std::getenv("TMPDIR");
  // The process id in the name keeps parallel runs from writing the same files; an unset or empty
  // TMPDIR falls back to /tmp.
  const std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/velmora_bench_movie_" + std::to_string(getpid());
  const std::string input = base + ".nut";
  // The child runs ffmpeg to write a ten-second 640x480 test picture at 30 frames per second plus
  // a 48 kHz tone, both uncompressed, into the .nut input.
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("ffmpeg", "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=640x480:r=30:d=10",
           "-f", "lavfi", "-i", "sine=f=440:d=10:r=48000", "-c:v", "rawvideo", "-c:a", "pcm_s16le", input.c_str(),
           static_cast<char*>(nullptr));
    // Reached only when execlp fails; _exit ends the child without running the parent's atexit
    // handlers or flushing the stdio buffers it copied.
    _exit(127);
  }
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  // A failed fork (negative pid), a child killed by a signal or any non-zero exit, such as 127
  // from a failed exec, all leave the paths empty so both benchmarks skip.
  if (pid <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return movies;
  std::vector<uint8_t> bytes;
  // The temporary input is removed whether or not encoding succeeded.
  const bool made = velmora::platform::EncodeMovie(input, {}, &bytes, nullptr);
  std::remove(input.c_str());
  if (!made) return movies;
  // Both paths are set only after encoding succeeded, so checking either one for emptiness tells
  // whether the movie exists.
  movies.mpg = base + ".mpg";
  movies.lmf = base + ".lmf";
  FILE* f = std::fopen(movies.mpg.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  // The .mpg keeps the encoded bytes as they are; the same buffer is transformed in place and
  // written as the .lmf, so both files hold one movie.
  velmora::CMovieFileStream::NegateBytes(bytes.data(), bytes.size());
  f = std::fopen(movies.lmf.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  // A lambda with no captures converts to the plain function pointer atexit needs; it can reach
  // movies because that is static. The files are removed only at normal exit.
  std::atexit([] {
    std::remove(movies.mpg.c_str());
    std::remove(movies.lmf.c_str());
  });
  return movies;
}

void BM_GameMoviePath(benchmark::State& state) {
  if (BenchMovies().lmf.empty()) return state.SkipWithError("ffmpeg is not installed");
  int64_t pictures = 0, frames = 0;
  for (auto _ : state) {
    // Opening happens inside the timed loop, so every iteration pays for opening and demuxing as
    // well as decoding, as the plain path does.
    velmora::CMovieFileReader reader(velmora::CMovieFileStream::Open(BenchMovies().lmf, velmora::kMovieKindLmf));
    auto decoder = velmora::platform::MovieDecoder::Open(reader, reader.Container());
    // A movie without sound is rejected, so the sound_frames counter always has something to
    // compare against the plain path.
    if (!decoder || !decoder->HasSound()) return state.SkipWithError("the movie does not open");
    velmora::platform::MoviePicture picture;
    velmora::platform::MovieSound sound;
    for (;;) {
      const auto r = decoder->Next(&picture, &sound);
      if (r == velmora::platform::MovieDecoder::Result::Picture) {
        ++pictures;
      } else if (r == velmora::platform::MovieDecoder::Result::Sound) {
        // Halving the sample count gives frames of two samples each, the unit swr_convert returns
        // for the stereo output in the plain path.
        frames += static_cast<int64_t>(sound.samples.size() / 2);
      } else {
        // Any other result, end of movie or failure alike, ends the iteration.
        break;
      }
    }
    benchmark::DoNotOptimize(picture.argb.data());
  }
  // Averaged per iteration so the two paths can be checked for equal output (same pictures, same
  // sound frames) beside their times.
  state.counters["pictures"] = static_cast<double>(pictures) / static_cast<double>(state.iterations());
  state.counters["sound_frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GameMoviePath)->Unit(benchmark::kMillisecond);

AVCodecContext* OpenDecoder(AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  AVCodecContext* c = avcodec_alloc_context3(codec);
  // Set before avcodec_open2, which is when the decoder reads its threading settings.
  c->thread_count = 1;
  avcodec_parameters_to_context(c, stream->codecpar);
  avcodec_open2(c, codec, nullptr);
  return c;
}

// `scaleFlags`: the game's bit-exact conversion, or swscale's default.
void PlainFfmpeg(benchmark::State& state, int scaleFlags) {
  if (BenchMovies().mpg.empty()) return state.SkipWithError("ffmpeg is not installed");
  // Silences FFmpeg's log so its messages do not disturb the timings or the report.
  av_log_set_level(AV_LOG_QUIET);
  int64_t pictures = 0, frames = 0;
  for (auto _ : state) {
    AVFormatContext* format = nullptr;
    avformat_open_input(&format, BenchMovies().mpg.c_str(), nullptr, nullptr);
    avformat_find_stream_info(format, nullptr);
    const int vi = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // Passing vi as the related stream asks FFmpeg for the audio stream that goes with the chosen
    // video.
    const int ai = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, vi, nullptr, 0);
    AVCodecContext* video = OpenDecoder(format->streams[vi]);
    AVCodecContext* audio = OpenDecoder(format->streams[ai]);
    SwsContext* sws = nullptr;
    SwrContext* swr = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // The output is fixed at stereo 16-bit 44.1 kHz whatever the source has, so the resampling is
    // part of what is timed.
    swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, 44100, &audio->ch_layout, audio->sample_fmt,
                        audio->sample_rate, 0, nullptr);
    swr_init(swr);
    // One buffer, sized from the decoder's dimensions, receives every converted picture; only the
    // last one survives an iteration.
    std::vector<uint8_t> rgba(static_cast<size_t>(video->width) * video->height * 4);
    std::vector<int16_t> pcm;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Takes frames until avcodec_receive_frame stops returning 0, which covers both "needs more
    // input" and end of stream.
    auto drain = [&](AVCodecContext* c) {
      while (avcodec_receive_frame(c, frame) == 0) {
        if (c == video) {
          // The cached context is rebuilt only when the frame's size or format changes, so
          // normally only the first picture pays for creating it.
          sws =
              sws_getCachedContext(sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                   frame->width, frame->height, AV_PIX_FMT_RGBA, scaleFlags, nullptr, nullptr, nullptr);
          uint8_t* planes[4] = {rgba.data(), nullptr, nullptr, nullptr};
          int pitches[4] = {frame->width * 4, 0, 0, 0};
          sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, pitches);
          ++pictures;
        } else {
          // An upper bound on what the next convert can output, buffered samples included; pcm
          // holds two samples per frame for stereo.
          const int capacity = swr_get_out_samples(swr, frame->nb_samples);
          pcm.resize(static_cast<size_t>(capacity) * 2);
          uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pcm.data())};
          // swr_convert returns the frames per channel actually written, which is what is added
          // up.
          frames +=
              swr_convert(swr, out, capacity, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        }
        // Unreferencing before the next receive releases the frame's buffers and avoids leaking
        // one per decoded frame.
        av_frame_unref(frame);
      }
    };
    while (av_read_frame(format, packet) >= 0) {
      // Packets of any other stream are read and dropped.
      AVCodecContext* c = packet->stream_index == vi ? video : packet->stream_index == ai ? audio : nullptr;
      if (c && avcodec_send_packet(c, packet) >= 0) drain(c);
      av_packet_unref(packet);
    }
    // A null packet puts each decoder into draining mode; the drain that follows collects the
    // frames it still held back.
    avcodec_send_packet(video, nullptr);
    drain(video);
    avcodec_send_packet(audio, nullptr);
    drain(audio);
    benchmark::DoNotOptimize(rgba.data());
    // Everything is freed inside the loop, so each iteration pays the full open and close cost, as
    // the game's path does with its reader.
    av_frame_free(&frame);
    av_packet_free(&packet);
    sws_freeContext(sws);
    swr_free(&swr);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_close_input(&format);
  }
  state.counters["pictures"] = static_cast<double>(pictures) / static_cast<double>(state.iterations());
  state.counters["sound_frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}
void BM_PlainFfmpeg(benchmark::State& state) { PlainFfmpeg(state, SWS_BILINEAR | SWS_BITEXACT | SWS_ACCURATE_RND); }
BENCHMARK(BM_PlainFfmpeg)->Unit(benchmark::kMillisecond);

// For comparison only: the conversion without the bit-exact flags (SIMD
// paths, results that differ between machines).
void BM_PlainFfmpegFastConversion(benchmark::State& state) { PlainFfmpeg(state, SWS_BILINEAR); }
BENCHMARK(BM_PlainFfmpegFastConversion)->Unit(benchmark::kMillisecond);

}  // namespace
