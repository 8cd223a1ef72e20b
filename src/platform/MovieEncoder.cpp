/*
 * Converts a media file into an MPEG program stream with MPEG-1 pictures and, when a decodable
 * sound stream exists, 44.1 kHz stereo MP2, returned as bytes in memory. EncodeMovie reads packets
 * and decodes them. Pictures go to takePicture, which scales each into one YUV frame; emitUntil
 * then repeats that frame at every output time until the next picture arrives. Sound goes to
 * takeSound, which resamples it, pads or trims its start, and queues it in a fifo that feedAudio
 * cuts into encoder-sized blocks. Input and Output own the library contexts and release them on
 * every early return. Decoders are flushed before the encoders, and the trailer is written before
 * the buffer is taken.
 */
#include "platform/MovieEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <memory>

namespace velmora::platform {

namespace {

// The output sound rate. The MP2 encoder, the resampler and the fifo all run at it, and sound
// offsets in microseconds are turned into sample counts with it.
constexpr int kRate = 44100;

// The rates that automatic selection chooses from when options.fps is 0. They are in ascending
// order, so on a tie the earlier, lower rate wins.
const AVRational kMpeg1Rates[] = {{24000, 1001}, {24, 1}, {25, 1},       {30000, 1001},
                                  {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};

// Owns the demuxer and both decoders; the destructor frees whatever was made, and null members are
// fine. An index of -1 means there is no such stream.
struct Input {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  int videoIndex = -1, audioIndex = -1;
  ~Input() {
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_close_input(&format);
  }
};

// Owns the muxer, its in-memory byte buffer and both encoders. If the buffer is still attached at
// destruction (after an early failure), it is closed and its bytes are discarded. The success path
// detaches it first, so it is not closed twice.
struct Output {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  ~Output() {
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    if (format) {
      if (format->pb) {
        uint8_t* rest = nullptr;
        avio_close_dyn_buf(format->pb, &rest);
        av_free(rest);
      }
      avformat_free_context(format);
    }
  }
};

// Opens a single-threaded, bit-exact decoder for the stream. Returns null, freeing the context,
// when the codec is unknown or will not open. The packet time base is set so decoded timestamps
// stay in the stream's units.
AVCodecContext* OpenInputDecoder(AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) return nullptr;
  c->thread_count = 1;
  c->flags |= AV_CODEC_FLAG_BITEXACT;
  if (avcodec_parameters_to_context(c, stream->codecpar) < 0 || avcodec_open2(c, codec, nullptr) < 0) {
    avcodec_free_context(&c);
    return nullptr;
  }
  c->pkt_timebase = stream->time_base;
  return c;
}

// Sends one frame (null: the end) to an encoder and writes every packet it
// gives into the output.
bool EncodeAndWrite(Output& out, AVCodecContext* enc, AVStream* stream, AVFrame* frame) {
  if (avcodec_send_frame(enc, frame) < 0) return false;
  AVPacket* packet = av_packet_alloc();
  if (!packet) return false;
  bool ok = true;
  for (;;) {
    const int r = avcodec_receive_packet(enc, packet);
    // EAGAIN means the encoder wants more input, and EOF means a flush is complete; both end the
    // loop as success.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
    if (r < 0) {
      ok = false;
      break;
    }
    // Packets come out in the encoder's time base. avformat_write_header may have changed the
    // stream's time base, so packets are rescaled before they are written.
    av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
    packet->stream_index = stream->index;
    if (av_interleaved_write_frame(out.format, packet) < 0) {
      ok = false;
      break;
    }
  }
  av_packet_free(&packet);
  return ok;
}

}  // namespace

// Only integer rates are accepted from options; the 1001-denominator rates are reached only by
// automatic selection.
bool IsMpeg1Rate(int fps) { return fps == 24 || fps == 25 || fps == 30 || fps == 50 || fps == 60; }

bool EncodeMovie(const std::string& inPath, const MovieEncodeOptions& options, std::vector<uint8_t>* result,
                 std::string* error) {
  // Silences library logging for the whole process; failures are reported through `error` instead.
  av_log_set_level(AV_LOG_QUIET);
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  Input in;
  if (avformat_open_input(&in.format, inPath.c_str(), nullptr, nullptr) < 0) return fail("cannot read the input");
  if (avformat_find_stream_info(in.format, nullptr) < 0) return fail("cannot read the input's streams");
  in.videoIndex = av_find_best_stream(in.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (in.videoIndex < 0) return fail("the input has no picture");
  AVStream* inVideo = in.format->streams[in.videoIndex];
  in.video = OpenInputDecoder(inVideo);
  if (!in.video) return fail("the input's picture cannot be decoded");
  // Sound is picked relative to the chosen video stream. If its decoder cannot be opened, the
  // movie is encoded without sound rather than failing.
  in.audioIndex = av_find_best_stream(in.format, AVMEDIA_TYPE_AUDIO, -1, in.videoIndex, nullptr, 0);
  if (in.audioIndex >= 0) {
    in.audio = OpenInputDecoder(in.format->streams[in.audioIndex]);
    if (!in.audio) in.audioIndex = -1;
  }

  // The output's picture: size and rate.
  int width = options.width > 0 ? options.width : in.video->width;
  int height = options.height > 0 ? options.height : in.video->height;
  // Odd sizes are rounded up to even because the output is 4:2:0 with half-size chroma planes: 321
  // x 241 becomes 322 x 242.
  width += width & 1;
  height += height & 1;
  if (width <= 0 || height <= 0 || width > 4095 || height > 4095) return fail("the picture size is out of range");
  AVRational rate{options.fps, 1};
  if (options.fps <= 0) {
    AVRational inRate = av_guess_frame_rate(in.format, inVideo, nullptr);
    const double want = inRate.num > 0 && inRate.den > 0 ? av_q2d(inRate) : 25.0;
    // With no fps given, the input rate (or 25 when unknown) is matched to the nearest MPEG-1
    // rate: 23.0 gives 24000/1001, and 29.97 gives 30000/1001.
    rate = kMpeg1Rates[0];
    for (const AVRational& r : kMpeg1Rates) {
      if (std::fabs(av_q2d(r) - want) < std::fabs(av_q2d(rate) - want)) rate = r;
    }
  } else if (!IsMpeg1Rate(options.fps)) {
    return fail("the picture rate is not an MPEG-1 rate");
  }

  Output out;
  if (avformat_alloc_output_context2(&out.format, nullptr, "mpeg", nullptr) < 0 || !out.format)
    return fail("cannot make the output");
  // Bit-exact flags here and on every codec, together with one thread each, keep the output bytes
  // the same for the same input.
  out.format->flags |= AVFMT_FLAG_BITEXACT;
  if (avio_open_dyn_buf(&out.format->pb) < 0) return fail("out of memory");

  const AVCodec* mpeg1 = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
  if (!mpeg1) return fail("this build has no MPEG-1 video encoder");
  out.video = avcodec_alloc_context3(mpeg1);
  if (!out.video) return fail("out of memory");
  out.video->width = width;
  out.video->height = height;
  out.video->pix_fmt = AV_PIX_FMT_YUV420P;
  // One time-base tick per picture, so a picture's pts is simply its output number.
  out.video->time_base = av_inv_q(rate);
  out.video->framerate = rate;
  out.video->gop_size = 12;
  // With no B-pictures, packets leave the encoder in picture order.
  out.video->max_b_frames = 0;
  // Allows 8 bits per pixel per second, with a 400 kbit/s floor: 640 x 480 gives 2,457,600.
  out.video->bit_rate = std::max<int64_t>(400000, static_cast<int64_t>(width) * height * 8);
  out.video->thread_count = 1;
  out.video->flags |= AV_CODEC_FLAG_BITEXACT;
  if (out.format->oformat->flags & AVFMT_GLOBALHEADER) out.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(out.video, mpeg1, nullptr) < 0) return fail("cannot start the MPEG-1 video encoder");
  out.videoStream = avformat_new_stream(out.format, nullptr);
  if (!out.videoStream || avcodec_parameters_from_context(out.videoStream->codecpar, out.video) < 0)
    return fail("cannot make the output");
  out.videoStream->time_base = out.video->time_base;

  SwrContext* swr = nullptr;
  AVAudioFifo* fifo = nullptr;
  // These deleters run on every return; swr and fifo are only made when there is sound.
  std::unique_ptr<SwrContext, void (*)(SwrContext*)> swrOwner(nullptr, [](SwrContext* s) { swr_free(&s); });
  std::unique_ptr<AVAudioFifo, void (*)(AVAudioFifo*)> fifoOwner(nullptr,
                                                                 [](AVAudioFifo* f) { av_audio_fifo_free(f); });
  if (in.audio) {
    const AVCodec* mp2 = avcodec_find_encoder(AV_CODEC_ID_MP2);
    if (!mp2) return fail("this build has no MP2 encoder");
    out.audio = avcodec_alloc_context3(mp2);
    if (!out.audio) return fail("out of memory");
    out.audio->sample_fmt = AV_SAMPLE_FMT_S16;
    out.audio->sample_rate = kRate;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&out.audio->ch_layout, &stereo);
    out.audio->bit_rate = 192000;
    out.audio->time_base = AVRational{1, kRate};
    out.audio->thread_count = 1;
    out.audio->flags |= AV_CODEC_FLAG_BITEXACT;
    if (avcodec_open2(out.audio, mp2, nullptr) < 0) return fail("cannot start the MP2 encoder");
    out.audioStream = avformat_new_stream(out.format, nullptr);
    if (!out.audioStream || avcodec_parameters_from_context(out.audioStream->codecpar, out.audio) < 0)
      return fail("cannot make the output");
    out.audioStream->time_base = out.audio->time_base;

    // An input with an unspecified channel order gets the default layout for its channel count (at
    // least 1), so the resampler can map it to stereo.
    AVChannelLayout inLayout;
    if (in.audio->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
      av_channel_layout_default(&inLayout, std::max(1, in.audio->ch_layout.nb_channels));
    else
      av_channel_layout_copy(&inLayout, &in.audio->ch_layout);
    const int r = swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, kRate, &inLayout, in.audio->sample_fmt,
                                      in.audio->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    swrOwner.reset(swr);
    if (r < 0 || swr_init(swr) < 0) return fail("cannot convert the input's sound");
    // Holds interleaved stereo 16-bit samples; the starting capacity of one second grows as writes
    // need it.
    fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_S16, 2, kRate);
    fifoOwner.reset(fifo);
    if (!fifo) return fail("out of memory");
  }
  // Written only after both streams exist, because it fixes the stream layout and may change the
  // stream time bases.
  if (avformat_write_header(out.format, nullptr) < 0) return fail("cannot write the output");

  // Picture state: the input picture that is shown at the next output time.
  SwsContext* sws = nullptr;
  std::unique_ptr<SwsContext, void (*)(SwsContext*)> swsOwner(nullptr, [](SwsContext* s) { sws_freeContext(s); });
  // yuv holds the picture being repeated, decoded is reused for every decoded frame, and chunk
  // carries each encoder-sized block of sound.
  AVFrame* yuv = av_frame_alloc();
  AVFrame* decoded = av_frame_alloc();
  AVFrame* chunk = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> yuvOwner(yuv, [](AVFrame* f) { av_frame_free(&f); });
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> decodedOwner(decoded, [](AVFrame* f) { av_frame_free(&f); });
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> chunkOwner(chunk, [](AVFrame* f) { av_frame_free(&f); });
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packetOwner(packet, [](AVPacket* p) { av_packet_free(&p); });
  if (!yuv || !decoded || !chunk || !packet) return fail("out of memory");
  yuv->format = AV_PIX_FMT_YUV420P;
  yuv->width = width;
  yuv->height = height;
  if (av_frame_get_buffer(yuv, 0) < 0) return fail("out of memory");

  bool havePicture = false;
  int64_t nextOut = 0;  // output picture number
  // The first picture's time in microseconds. Every picture time is taken relative to it, so
  // output picture 0 shows the first input picture.
  int64_t firstVideoUs = AV_NOPTS_VALUE;
  int64_t lastInputEndUs = 0;  // where the input's last picture ends
  // Duration of an input picture that carries none: one period of the input rate, or 40000 µs when
  // the rate is unknown. For example, 30000/1001 gives 33367.
  const int64_t inFrameUs = [&] {
    AVRational r = av_guess_frame_rate(in.format, inVideo, nullptr);
    return r.num > 0 && r.den > 0 ? av_rescale(1000000, r.den, r.num) : 40000;
  }();
  // Writes output pictures up to (not including) time `untilUs` with the
  // current picture.
  auto emitUntil = [&](int64_t untilUs) -> bool {
    while (havePicture) {
      // Output picture n's time in microseconds. At 30000/1001, picture 3 falls at
      // 3·1001·10^6/30000 = 100100.
      const int64_t t = av_rescale(nextOut, 1000000LL * rate.den, rate.num);
      // Stops before untilUs. For example, untilUs 100000 at 25 per second emits the pictures at
      // 0, 40000 and 80000, leaving nextOut at 3.
      if (t >= untilUs) break;
      if (av_frame_make_writable(yuv) < 0) return false;
      yuv->pts = nextOut++;
      if (!EncodeAndWrite(out, out.video, out.videoStream, yuv)) return false;
    }
    return true;
  };
  auto takePicture = [&](AVFrame* f) -> bool {
    const int64_t pts = f->best_effort_timestamp;
    // A picture without a timestamp is placed where the previous one ended.
    int64_t us = pts == AV_NOPTS_VALUE ? lastInputEndUs : av_rescale_q(pts, inVideo->time_base, AV_TIME_BASE_Q);
    if (firstVideoUs == AV_NOPTS_VALUE) firstVideoUs = us;
    us -= firstVideoUs;
    // Output pictures before this one's time show the previous picture.
    if (!emitUntil(us)) return false;
    // The context is reused while the source size and format stay the same, and replaced when they
    // change.
    sws = sws_getCachedContext(sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), width, height,
                               AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_BITEXACT | SWS_ACCURATE_RND, nullptr, nullptr,
                               nullptr);
    // sws_getCachedContext frees the old context when it makes a new one. The owner therefore lets
    // go of the old pointer without freeing it, then takes the returned one, so nothing is freed
    // twice.
    swsOwner.release();
    swsOwner.reset(sws);
    // The encoder may still hold a reference to yuv's buffer; making it writable gives a private
    // copy before sws_scale overwrites it.
    if (!sws || av_frame_make_writable(yuv) < 0) return false;
    sws_scale(sws, f->data, f->linesize, 0, f->height, yuv->data, yuv->linesize);
    havePicture = true;
    const int64_t d =
        f->pkt_duration > 0 ? av_rescale_q(f->pkt_duration, inVideo->time_base, AV_TIME_BASE_Q) : inFrameUs;
    // Keeps the latest end of any input picture. After the input ends, output pictures are written
    // up to this time.
    lastInputEndUs = std::max(lastInputEndUs, us + d);
    return true;
  };

  // Sound: resampled into the fifo, then encoded in whole codec frames (the
  // encoder marks its own delay in the timestamps).
  int64_t audioOut = 0;  // samples sent to the encoder
  // Input sound samples still to drop, so that sound leading the picture loses its lead. It can
  // span several calls.
  int64_t toSkip = 0;
  bool audioStarted = false;
  auto feedAudio = [&](bool flush) -> bool {
    const int size = out.audio->frame_size;
    // Sends only full blocks, except when flushing, when the remainder goes out as well.
    while (av_audio_fifo_size(fifo) >= size || (flush && av_audio_fifo_size(fifo) > 0)) {
      const int n = std::min(size, av_audio_fifo_size(fifo));
      av_frame_unref(chunk);
      chunk->format = AV_SAMPLE_FMT_S16;
      chunk->sample_rate = kRate;
      av_channel_layout_copy(&chunk->ch_layout, &out.audio->ch_layout);
      // Every block is full size. When fewer samples remain (the last block of a flush), the rest
      // keeps the zeros from fill_n: 500 left of a 1152-sample frame gives 652 samples of silence.
      chunk->nb_samples = size;
      if (av_frame_get_buffer(chunk, 0) < 0) return false;
      std::fill_n(reinterpret_cast<int16_t*>(chunk->data[0]), size * 2, int16_t{0});
      if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(chunk->data), n) != n) return false;
      // Counts samples including padding, in the encoder's 1/44100 time base.
      chunk->pts = audioOut;
      audioOut += size;
      if (!EncodeAndWrite(out, out.audio, out.audioStream, chunk)) return false;
    }
    return true;
  };
  auto pushSamples = [&](const uint8_t* const* data, int count) -> bool {
    if (count <= 0) return true;
    const int16_t* s = reinterpret_cast<const int16_t*>(data[0]);
    if (toSkip > 0) {
      const int skip = static_cast<int>(std::min<int64_t>(toSkip, count));
      toSkip -= skip;
      // Each stereo frame is two int16 values, so skipping one frame moves the pointer by 2.
      s += skip * 2;
      count -= skip;
      if (count == 0) return true;
    }
    void* planes[1] = {const_cast<int16_t*>(s)};
    return av_audio_fifo_write(fifo, planes, count) == count && feedAudio(false);
  };
  std::vector<int16_t> converted;
  auto takeSound = [&](AVFrame* f) -> bool {
    if (!audioStarted) {
      audioStarted = true;
      // Sound that starts after the picture is moved there with silence;
      // sound that starts before it loses its lead.
      const AVStream* st = in.format->streams[in.audioIndex];
      // Start time of the first sound frame in microseconds, or 0 when it has no timestamp.
      int64_t startUs = f->best_effort_timestamp == AV_NOPTS_VALUE
                            ? 0
                            : av_rescale_q(f->best_effort_timestamp, st->time_base, AV_TIME_BASE_Q);
      // When no picture has been decoded yet, the video stream's start time stands in for the
      // first picture's time.
      const int64_t videoStart = firstVideoUs == AV_NOPTS_VALUE
                                     ? (inVideo->start_time != AV_NOPTS_VALUE
                                            ? av_rescale_q(inVideo->start_time, inVideo->time_base, AV_TIME_BASE_Q)
                                            : 0)
                                     : firstVideoUs;
      // Sound at 1.2 s with the picture at 1.0 s gives 8820 frames of silence. Sound at 0.9 s
      // gives -4410, so the next 4410 frames are dropped.
      const int64_t offset = av_rescale(startUs - videoStart, kRate, 1000000);
      if (offset > 0) {
        std::vector<int16_t> silence(static_cast<size_t>(offset) * 2, 0);
        const uint8_t* planes[1] = {reinterpret_cast<const uint8_t*>(silence.data())};
        if (!pushSamples(planes, static_cast<int>(offset))) return false;
      } else {
        toSkip -= offset;
      }
    }
    // An upper bound on output frames that includes samples buffered in the resampler; the buffer
    // is sized to it.
    const int capacity = swr_get_out_samples(swr, f->nb_samples);
    converted.resize(static_cast<size_t>(std::max(capacity, 0)) * 2);
    uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(converted.data())};
    const int got = swr_convert(swr, planes, capacity, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    if (got < 0) return false;
    return pushSamples(planes, got);
  };

  // Pulls every frame the decoder has ready and passes each to the picture or sound path; EAGAIN
  // and EOF end the loop normally.
  auto drain = [&](AVCodecContext* dec, bool video) -> bool {
    for (;;) {
      const int r = avcodec_receive_frame(dec, decoded);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      const bool ok = video ? takePicture(decoded) : takeSound(decoded);
      av_frame_unref(decoded);
      if (!ok) return false;
    }
  };

  // Packets of other streams are dropped, and a packet a decoder refuses is passed over without
  // stopping.
  while (av_read_frame(in.format, packet) >= 0) {
    bool ok = true;
    if (packet->stream_index == in.videoIndex) {
      if (avcodec_send_packet(in.video, packet) >= 0) ok = drain(in.video, true);
    } else if (packet->stream_index == in.audioIndex) {
      if (avcodec_send_packet(in.audio, packet) >= 0) ok = drain(in.audio, false);
    }
    av_packet_unref(packet);
    if (!ok) return fail("cannot encode the movie");
  }
  // A null packet flushes the decoder, so its delayed frames still come out.
  avcodec_send_packet(in.video, nullptr);
  if (!drain(in.video, true)) return fail("cannot encode the movie");
  if (in.audio) {
    avcodec_send_packet(in.audio, nullptr);
    if (!drain(in.audio, false)) return fail("cannot encode the movie");
  }
  if (!havePicture) return fail("the input has no picture");
  // Fills the output to where the last input picture ends. A last picture at 4.96 s lasting 40 ms,
  // at 25 per second, ends with picture number 124, 125 pictures in all.
  if (!emitUntil(lastInputEndUs)) return fail("cannot encode the movie");
  // A null frame flushes the video encoder's remaining packets.
  if (!EncodeAndWrite(out, out.video, out.videoStream, nullptr)) return fail("cannot encode the movie");
  if (out.audio) {
    // The resampler's tail.
    const int capacity = swr_get_out_samples(swr, 0);
    if (capacity > 0) {
      converted.resize(static_cast<size_t>(capacity) * 2);
      uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(converted.data())};
      // A null input drains what the resampler still holds.
      const int got = swr_convert(swr, planes, capacity, nullptr, 0);
      if (got > 0 && !pushSamples(planes, got)) return fail("cannot encode the movie");
    }
    // feedAudio(true) sends the last partial block padded with silence, and then the encoder is
    // flushed.
    if (!feedAudio(true) || !EncodeAndWrite(out, out.audio, out.audioStream, nullptr))
      return fail("cannot encode the movie");
  }
  if (av_write_trailer(out.format) < 0) return fail("cannot write the output");
  uint8_t* bytes = nullptr;
  const int size = avio_close_dyn_buf(out.format->pb, &bytes);
  // Detached so Output's destructor does not close the buffer again; a negative size leaves the
  // result empty.
  out.format->pb = nullptr;
  result->assign(bytes, bytes + std::max(size, 0));
  av_free(bytes);
  return true;
}

}  // namespace velmora::platform
