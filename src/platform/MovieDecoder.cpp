/*
 * Decodes an AVI or MPEG program stream with FFmpeg, reading bytes from a MovieByteSource through
 * custom I/O callbacks. Pictures come out as opaque 32-bit pixels and sound as interleaved 16-bit
 * stereo at kMovieSoundRate. Open builds the decoder and Init sets up the demuxer, the decoders
 * and the resampler. Each later call to Next gives one picture, one sound block, the end or an
 * error: it first takes frames the decoders already hold, video before audio, and reads a new
 * packet only when neither has one. Rewind tears everything down and runs Init again from byte 0.
 */
#include "platform/MovieDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace velmora::platform {

namespace {

// FFmpeg asks the source for bytes in reads of up to this size.
constexpr int kIoBufferSize = 32 * 1024;
// Pictures larger than this are refused before anything is allocated for them.
constexpr int kMaxMovieSide = 8192;
// Undecodable packets in a row that still count as damage to step over; more
// and the stream is broken.
constexpr int kMaxDecodeErrorsInRow = 64;

// The owner of every FFmpeg object of one opened file.
class FfmpegMovieDecoder final : public MovieDecoder {
 public:
  // The source is held by reference, not owned; the I/O callbacks read it for the decoder's whole
  // life.
  FfmpegMovieDecoder(MovieByteSource& source, MovieContainer container) : source_(source), container_(container) {}
  ~FfmpegMovieDecoder() override { Close(); }

  bool Init(std::string* error);

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  bool HasSound() const override { return audio_ != nullptr; }
  int64_t DurationUs() const override { return durationUs_; }
  Result Next(MoviePicture* picture, MovieSound* sound) override;
  bool Rewind() override;

 private:
  static int ReadPacket(void* opaque, uint8_t* buffer, int size);
  static int64_t Seek(void* opaque, int64_t offset, int whence);

  void Close();
  // Counts one undecodable piece; false once there were too many in a row.
  bool StepOverDamage() { return ++decodeErrorsInRow_ <= kMaxDecodeErrorsInRow; }
  AVCodecContext* OpenDecoder(AVStream* stream);
  bool ConvertPicture(AVFrame* frame, MoviePicture* picture);
  bool ConvertSound(AVFrame* frame, MovieSound* sound);
  // Flushes the resampler's tail; false when nothing was left.
  bool FlushSound(MovieSound* sound);

  MovieByteSource& source_;
  MovieContainer container_;
  int64_t position_ = 0;  // the source's position as the I/O callbacks left it
  bool ioFailed_ = false;

  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  int videoIndex_ = -1;
  int audioIndex_ = -1;
  SwsContext* sws_ = nullptr;
  SwrContext* swr_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;

  int width_ = 0, height_ = 0;
  int64_t durationUs_ = -1;
  int64_t startUs_ = 0;
  int64_t frameUs_ = 40000;  // one picture's duration when the stream does not say
  int pictureIndex_ = 0;
  int64_t lastPictureUs_ = -1;
  int64_t soundPosition_ = -1;  // where the next sound block goes; -1 before the first
  // demuxEnded_: no packets are left; the drained flags: that decoder returned end of stream;
  // soundFlushed_: the resampler's tail has been asked for once.
  bool demuxEnded_ = false;
  bool videoDrained_ = false;
  bool audioDrained_ = false;
  bool soundFlushed_ = false;
  // Reset only by a packet the decoder accepts, so scattered damage never adds up to an error.
  int decodeErrorsInRow_ = 0;
};

// A negative read is recorded in ioFailed_, so Init and Next can tell a failed read from the end
// of the data; zero bytes is reported as AVERROR_EOF.
int FfmpegMovieDecoder::ReadPacket(void* opaque, uint8_t* buffer, int size) {
  auto* self = static_cast<FfmpegMovieDecoder*>(opaque);
  const int got = self->source_.Read(buffer, size);
  if (got < 0) {
    self->ioFailed_ = true;
    return AVERROR(EIO);
  }
  if (got == 0) return AVERROR_EOF;
  // SEEK_CUR is computed from position_, so each read and each seek must keep it in step with the
  // source.
  self->position_ += got;
  return got;
}

int64_t FfmpegMovieDecoder::Seek(void* opaque, int64_t offset, int whence) {
  auto* self = static_cast<FfmpegMovieDecoder*>(opaque);
  const int64_t size = self->source_.Size();
  // AVSEEK_FORCE is dropped as a flag; AVSEEK_SIZE asks only for the total size and moves nothing.
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return size;
  int64_t target;
  switch (whence) {
    case SEEK_SET:
      target = offset;
      break;
    case SEEK_CUR:
      target = self->position_ + offset;
      break;
    case SEEK_END:
      target = size + offset;
      break;
    default:
      return AVERROR(EINVAL);
  }
  // Example: SEEK_END with offset -100 on a 1000-byte source moves to 900.
  if (target < 0 || !self->source_.SetPointer(target)) return AVERROR(EINVAL);
  self->position_ = target;
  return target;
}

// The FFmpeg free calls that take a pointer's address null it, and sws_ is nulled by hand, so
// Close can run twice, from Rewind and from the destructor.
void FfmpegMovieDecoder::Close() {
  sws_freeContext(sws_);
  sws_ = nullptr;
  swr_free(&swr_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  avcodec_free_context(&video_);
  avcodec_free_context(&audio_);
  avformat_close_input(&format_);
  if (io_) {
    // The buffer is freed through io_->buffer, since FFmpeg may have replaced the one Init
    // allocated.
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
}

// Returns null when no decoder exists or opening fails; a half-made context is freed first.
AVCodecContext* FfmpegMovieDecoder::OpenDecoder(AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (!context) return nullptr;
  // One thread and exact arithmetic: the same pictures on every machine.
  context->thread_count = 1;
  context->flags |= AV_CODEC_FLAG_BITEXACT;
  if (avcodec_parameters_to_context(context, stream->codecpar) < 0 || avcodec_open2(context, codec, nullptr) < 0) {
    avcodec_free_context(&context);
    return nullptr;
  }
  // Frame timestamps are then in the stream's time base, which ConvertPicture and ConvertSound use
  // to turn them into time.
  context->pkt_timebase = stream->time_base;
  return context;
}

bool FfmpegMovieDecoder::Init(std::string* error) {
  // Each failure records its reason, when a string was given, and frees everything made so far.
  auto fail = [&](const char* why) {
    if (error) *error = why;
    Close();
    return false;
  };
  // Rewinding the source and zeroing position_ keeps the Seek callback's SEEK_CUR arithmetic right
  // from the start.
  if (!source_.SetPointer(0)) return fail("the movie cannot be read from its start");
  position_ = 0;
  ioFailed_ = false;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  if (!buffer) return fail("out of memory");
  // A write flag of 0 and no write callback make the context read-only.
  io_ = avio_alloc_context(buffer, kIoBufferSize, 0, this, &ReadPacket, nullptr, &Seek);
  if (!io_) {
    av_free(buffer);
    return fail("out of memory");
  }
  format_ = avformat_alloc_context();
  if (!format_) return fail("out of memory");
  format_->pb = io_;
  // With custom I/O set, avformat_close_input leaves pb alone; Close frees io_ itself.
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  // The container format is forced from the caller's choice, not probed.
  const AVInputFormat* input = av_find_input_format(container_ == MovieContainer::Avi ? "avi" : "mpeg");
  if (!input) return fail("this build cannot read the container");
  if (avformat_open_input(&format_, nullptr, input, nullptr) < 0) {
    format_ = nullptr;  // freed by the failed open
    return fail("not a movie of this kind");
  }
  // The streams are found from the first half second; the rest is read as
  // the movie plays.
  format_->max_analyze_duration = AV_TIME_BASE / 2;
  // The analysis stops after 64 KiB of bytes even when half a second has not been reached.
  format_->probesize = 64 * 1024;
  if (avformat_find_stream_info(format_, nullptr) < 0) return fail("the movie's streams cannot be read");
  // Stream analysis can succeed on what it read before a read failed, so the callbacks' flag is
  // checked as well.
  if (ioFailed_) return fail("reading the movie failed");

  videoIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (videoIndex_ < 0) return fail("the movie has no picture");
  AVStream* vs = format_->streams[videoIndex_];
  // Program streams hold MPEG-1 video; anything else there is refused.
  if (container_ == MovieContainer::MpegProgram && vs->codecpar->codec_id != AV_CODEC_ID_MPEG1VIDEO)
    return fail("the picture is not MPEG-1 video");
  width_ = vs->codecpar->width;
  height_ = vs->codecpar->height;
  // Checked before any buffer is sized; ConvertPicture scales every frame to this size.
  if (width_ <= 0 || height_ <= 0 || width_ > kMaxMovieSide || height_ > kMaxMovieSide)
    return fail("the picture size is out of range");
  video_ = OpenDecoder(vs);
  if (!video_) return fail("the picture cannot be decoded");

  // Passing the video stream as the related stream prefers the audio that belongs to it.
  audioIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, videoIndex_, nullptr, 0);
  if (audioIndex_ >= 0) {
    audio_ = OpenDecoder(format_->streams[audioIndex_]);
    if (audio_) {
      AVChannelLayout in;
      // An unspecified order or no channel count gets the default layout for the count, or stereo
      // when the count is 0.
      if (audio_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || audio_->ch_layout.nb_channels <= 0)
        av_channel_layout_default(&in, audio_->ch_layout.nb_channels > 0 ? audio_->ch_layout.nb_channels : 2);
      else
        av_channel_layout_copy(&in, &audio_->ch_layout);
      AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
      // A sample rate of 0 cannot be resampled, so such sound is dropped like a failed setup.
      if (audio_->sample_rate <= 0 ||
          swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_S16, kMovieSoundRate, &in, audio_->sample_fmt,
                              audio_->sample_rate, 0, nullptr) < 0 ||
          swr_init(swr_) < 0) {
        // A movie whose sound cannot be converted plays silent.
        swr_free(&swr_);
        avcodec_free_context(&audio_);
      }
      av_channel_layout_uninit(&in);
    }
    // Without a usable decoder the index goes back to -1, so the loop below discards the audio
    // stream too and Next never sends packets to a null decoder.
    if (!audio_) audioIndex_ = -1;
  }
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    if (static_cast<int>(i) != videoIndex_ && static_cast<int>(i) != audioIndex_)
      format_->streams[i]->discard = AVDISCARD_ALL;
  }

  // Both values are in AV_TIME_BASE units (microseconds); picture and sound times are measured
  // from start_time.
  startUs_ = format_->start_time != AV_NOPTS_VALUE ? format_->start_time : 0;
  durationUs_ = format_->duration != AV_NOPTS_VALUE ? format_->duration : -1;
  AVRational rate = av_guess_frame_rate(format_, vs, nullptr);
  // Example: 25/1 gives 1000000 * 1 / 25 = 40000 µs; 30000/1001 gives 33367 µs after rounding.
  if (rate.num > 0 && rate.den > 0) frameUs_ = av_rescale(1000000, rate.den, rate.num);
  packet_ = av_packet_alloc();
  frame_ = av_frame_alloc();
  if (!packet_ || !frame_) return fail("out of memory");
  pictureIndex_ = 0;
  lastPictureUs_ = -1;
  soundPosition_ = -1;
  // These resets make Rewind start clean; with no audio, audioDrained_ starts true so Next never
  // asks a null decoder for frames.
  demuxEnded_ = videoDrained_ = soundFlushed_ = false;
  audioDrained_ = audio_ == nullptr;
  decodeErrorsInRow_ = 0;
  return true;
}

// Every frame is scaled to the size fixed in Init, even if a later frame arrives at another size.
bool FfmpegMovieDecoder::ConvertPicture(AVFrame* frame, MoviePicture* picture) {
  if (frame->width <= 0 || frame->height <= 0) return false;
  // The cached context is reused while the frame's size and format stay the same.
  sws_ = sws_getCachedContext(sws_, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width_,
                              height_, AV_PIX_FMT_BGRA, SWS_BILINEAR | SWS_BITEXACT | SWS_ACCURATE_RND, nullptr,
                              nullptr, nullptr);
  if (!sws_) return false;
  // One 32-bit word per pixel; the row pitch is width_ * 4 bytes.
  picture->argb.resize(static_cast<size_t>(width_) * height_);
  uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(picture->argb.data()), nullptr, nullptr, nullptr};
  int pitches[4] = {width_ * 4, 0, 0, 0};
  // sws_scale returns the number of output rows; anything other than the full height is an error.
  if (sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, planes, pitches) != height_) return false;
  // BGRA in memory is 0xAARRGGBB as a little-endian word; the picture is
  // opaque whatever the source said about alpha.
  for (uint32_t& p : picture->argb) p |= 0xFF000000u;

  const AVRational tb = format_->streams[videoIndex_]->time_base;
  int64_t us;
  if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
    // Example: time base 1/90000 and start 0.5 s give startTicks 45000; a frame stamped 48600
    // gives rel 3600, us 40000 and ms ceil(3600 * 1000 / 90000) = 40.
    const int64_t startTicks = av_rescale_q(startUs_, AV_TIME_BASE_Q, tb);
    const int64_t rel = frame->best_effort_timestamp - startTicks;
    us = av_rescale_q(rel, tb, AV_TIME_BASE_Q);
    picture->ms = rel <= 0 ? 0 : static_cast<uint32_t>(av_rescale_rnd(rel, 1000LL * tb.num, tb.den, AV_ROUND_UP));
  } else {
    // A frame without a timestamp follows the last one by frameUs_, and the first starts at 0; ms
    // rounds up, so 33367 µs gives 34.
    us = lastPictureUs_ < 0 ? 0 : lastPictureUs_ + frameUs_;
    picture->ms = static_cast<uint32_t>((us + 999) / 1000);
  }
  // Clamped only after ms was set; ms is already 0 for times before the start.
  if (us < 0) us = 0;
  const int64_t durationTicks = frame->pkt_duration;
  // Without a packet duration, one picture lasts frameUs_.
  const int64_t duration = durationTicks > 0 ? av_rescale_q(durationTicks, tb, AV_TIME_BASE_Q) : frameUs_;
  picture->us = us;
  picture->endUs = us + duration;
  picture->index = pictureIndex_++;
  lastPictureUs_ = us;
  return true;
}

bool FfmpegMovieDecoder::ConvertSound(AVFrame* frame, MovieSound* sound) {
  // Only the first block takes its place from a timestamp; each later one follows the last sample
  // handed out, so the sound has no gaps. Example: audio stamped 0.5 s after the start begins at
  // kMovieSoundRate / 2.
  if (soundPosition_ < 0) {
    int64_t pos = 0;
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
      const AVRational tb = format_->streams[audioIndex_]->time_base;
      const int64_t startTicks = av_rescale_q(startUs_, AV_TIME_BASE_Q, tb);
      pos = av_rescale_q(frame->best_effort_timestamp - startTicks, tb, AVRational{1, kMovieSoundRate});
    }
    soundPosition_ = pos < 0 ? 0 : pos;
  }
  // An upper bound on the output for this input plus what the resampler already holds.
  const int capacity = swr_get_out_samples(swr_, frame->nb_samples);
  if (capacity < 0) return false;
  sound->samples.resize(static_cast<size_t>(capacity) * kMovieSoundChannels);
  uint8_t* out[1] = {reinterpret_cast<uint8_t*>(sound->samples.data())};
  const int got =
      swr_convert(swr_, out, capacity, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
  if (got < 0) return false;
  // The resampler may keep samples back, so got can be below capacity or 0; Next then carries on
  // without returning the empty block.
  sound->samples.resize(static_cast<size_t>(got) * kMovieSoundChannels);
  sound->position = soundPosition_;
  soundPosition_ += got;
  return true;
}

// soundFlushed_ is set first, so the tail is asked for only once even when it yields nothing; a
// negative soundPosition_ means no sound was ever converted.
bool FfmpegMovieDecoder::FlushSound(MovieSound* sound) {
  soundFlushed_ = true;
  if (!swr_ || soundPosition_ < 0) return false;
  const int capacity = swr_get_out_samples(swr_, 0);
  if (capacity <= 0) return false;
  sound->samples.resize(static_cast<size_t>(capacity) * kMovieSoundChannels);
  uint8_t* out[1] = {reinterpret_cast<uint8_t*>(sound->samples.data())};
  // A null input makes the resampler hand out what it still holds.
  const int got = swr_convert(swr_, out, capacity, nullptr, 0);
  if (got <= 0) return false;
  sound->samples.resize(static_cast<size_t>(got) * kMovieSoundChannels);
  sound->position = soundPosition_;
  soundPosition_ += got;
  return true;
}

MovieDecoder::Result FfmpegMovieDecoder::Next(MoviePicture* picture, MovieSound* sound) {
  if (!format_) return Result::Error;
  for (;;) {
    if (!videoDrained_) {
      // AVERROR(EAGAIN) means the decoder needs more packets before it has another frame.
      const int r = avcodec_receive_frame(video_, frame_);
      if (r == 0) {
        const bool ok = ConvertPicture(frame_, picture);
        av_frame_unref(frame_);
        if (ok) return Result::Picture;
        // A decoded picture that cannot be converted is an error, not damage to step over.
        return Result::Error;
      }
      if (r == AVERROR_EOF)
        videoDrained_ = true;
      else if (r != AVERROR(EAGAIN) && !StepOverDamage())
        return Result::Error;
    }
    if (!audioDrained_) {
      const int r = avcodec_receive_frame(audio_, frame_);
      if (r == 0) {
        const bool ok = ConvertSound(frame_, sound);
        av_frame_unref(frame_);
        if (!ok) return Result::Error;
        if (!sound->samples.empty()) return Result::Sound;
        // An empty block only fed the resampler; the loop looks for more instead of returning it.
        continue;
      }
      if (r == AVERROR_EOF)
        audioDrained_ = true;
      else if (r != AVERROR(EAGAIN) && !StepOverDamage())
        return Result::Error;
    }
    if (demuxEnded_) {
      if (videoDrained_ && audioDrained_) {
        // Once both decoders are drained, the resampler's tail comes out once, and every later
        // call returns End.
        if (!soundFlushed_ && FlushSound(sound)) return Result::Sound;
        return Result::End;
      }
      continue;  // the decoders still hand out what they hold
    }
    const int r = av_read_frame(format_, packet_);
    if (r < 0) {
      if (ioFailed_ || r != AVERROR_EOF) {
        if (ioFailed_) return Result::Error;
      }
      // The end of the bytes (a cut file ends here too): drain the decoders.
      demuxEnded_ = true;
      // A null packet puts each decoder into draining, after which its receive calls end with
      // AVERROR_EOF and set the drained flags.
      avcodec_send_packet(video_, nullptr);
      if (audio_) avcodec_send_packet(audio_, nullptr);
      continue;
    }
    // Packets of any other stream are dropped unread.
    AVCodecContext* target = packet_->stream_index == videoIndex_   ? video_
                             : packet_->stream_index == audioIndex_ ? audio_
                                                                    : nullptr;
    if (target) {
      const int s = avcodec_send_packet(target, packet_);
      // Damaged packets are stepped over, as a player would; a stream of
      // nothing but damage is an error.
      if (s < 0 && s != AVERROR(EAGAIN)) {
        if (!StepOverDamage()) {
          av_packet_unref(packet_);
          return Result::Error;
        }
      } else {
        decodeErrorsInRow_ = 0;
      }
    }
    // The packet is released on every turn so packet_ can be filled again.
    av_packet_unref(packet_);
  }
}

// On failure everything stays closed and format_ is null, so later calls to Next return Error.
bool FfmpegMovieDecoder::Rewind() {
  Close();
  return Init(nullptr);
}

}  // namespace

std::unique_ptr<MovieDecoder> MovieDecoder::Open(MovieByteSource& source, MovieContainer container,
                                                 std::string* error) {
  // Silences FFmpeg's own logging for the whole process on every call; a failure's reason goes to
  // `error` instead.
  av_log_set_level(AV_LOG_QUIET);
  auto decoder = std::make_unique<FfmpegMovieDecoder>(source, container);
  if (!decoder->Init(error)) return nullptr;
  return decoder;
}

}  // namespace velmora::platform
