/*
 * Decodes Ogg Vorbis from a resource stream into 16-bit PCM through vorbisfile, which reads,
 * seeks, closes and tells on the owned CResourceStream through the callbacks. Open resets the
 * counters, allocates the decoder, and derives the wave format and the total length in bytes. Read
 * fills the buffer until it is full, the stream ends or the format changes. Seek repositions by
 * sample and recomputes the byte position. delivered_ and total_ are both in bytes, and
 * UpdateAtEnd runs after each change to them while the stream is not yet at its end.
 */
#include "sound/OggStream.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace velmora {

namespace {

// Returns whole items of size bytes. A closed stream or a zero size sets errno to EIO and returns
// 0, which vorbisfile reads as a failed read.
size_t ReadCallback(void* buffer, size_t size, size_t count, void* source) {
  auto* stream = static_cast<CResourceStream*>(source);
  if (!stream->IsOpen() || size == 0) {
    errno = EIO;
    return 0;
  }
  const uint64_t want = static_cast<uint64_t>(size) * count;
  // The read is clamped to the bytes left in the member. For example, a request for 4096 bytes
  // with 1000 left reads 1000, and with size 1 returns 1000.
  const uint32_t left = stream->Size() - stream->Tell();
  const int got = stream->Read(buffer, static_cast<uint32_t>(std::min<uint64_t>(want, left)));
  if (got < 0) {
    errno = EIO;
    return 0;
  }
  // Integer division drops a trailing partial item.
  return static_cast<size_t>(got) / size;
}

int SeekCallback(void* source, ogg_int64_t offset, int origin) {
  auto* stream = static_cast<CResourceStream*>(source);
  int64_t target = offset;
  // SEEK_SET uses the offset as is; SEEK_CUR and SEEK_END add the current position or the size.
  if (origin == SEEK_CUR) target += stream->Tell();
  if (origin == SEEK_END) target += stream->Size();
  // A target outside the member is an error, not a silent no-op.
  if (target < 0 || target > stream->Size()) return -1;
  return stream->Seek(target, CResourceStream::kSeekSet) == 0 ? 0 : -1;
}

int CloseCallback(void* source) {
  static_cast<CResourceStream*>(source)->Close();
  return 1;
}

long TellCallback(void* source) { return static_cast<long>(static_cast<CResourceStream*>(source)->Tell()); }

OggVorbis_File* Vf(void* p) { return static_cast<OggVorbis_File*>(p); }

}  // namespace

COggStream::COggStream() : ISoundStream("ogg", kOgg) {}

COggStream::~COggStream() {
  CloseDecoder();
  stream_.Close();
}

void COggStream::CloseDecoder() {
  if (!decoder_) return;
  ov_clear(Vf(decoder_));
  std::free(decoder_);
  decoder_ = nullptr;
}

bool COggStream::Open(std::string_view path) {
  CloseDecoder();
  stream_.Close();
  delivered_ = 0;
  total_ = 0;
  atEnd_ = false;
  // calloc leaves the decoder struct zeroed before ov_open_callbacks fills it; it is released with
  // free to match.
  decoder_ = std::calloc(1, sizeof(OggVorbis_File));
  if (!decoder_ || !stream_.Open(path, "rb")) {
    std::free(decoder_);
    decoder_ = nullptr;
    return false;
  }
  const ov_callbacks callbacks{&ReadCallback, &SeekCallback, &CloseCallback, &TellCallback};
  if (ov_open_callbacks(&stream_, Vf(decoder_), nullptr, 0, callbacks) < 0) {
    stream_.Close();
    std::free(decoder_);
    decoder_ = nullptr;
    return false;
  }
  const vorbis_info* info = ov_info(Vf(decoder_), -1);
  // The format is built only for 1 to 255 channels and a positive rate; any other stream fails
  // Open with everything released.
  if (!info || info->channels <= 0 || info->channels > 255 || info->rate <= 0) {
    CloseDecoder();
    stream_.Close();
    return false;
  }
  // Two bytes per sample per channel, so stereo gives 4 bytes a frame.
  const uint32_t blockAlign = 2u * static_cast<uint32_t>(info->channels);
  // The exact sample count where the stream knows it; the playing time
  // otherwise.
  const ogg_int64_t frames = ov_pcm_total(Vf(decoder_), -1);
  double bytes = 0;
  if (frames >= 0) {
    // For example, 441000 frames of stereo come to 1,764,000 bytes.
    bytes = static_cast<double>(frames) * blockAlign;
  } else {
    const double seconds = ov_time_total(Vf(decoder_), -1);
    // Rounded up so a fractional duration still counts its last partial sample.
    if (seconds > 0) bytes = std::ceil(seconds * info->channels * static_cast<double>(info->rate) * 2);
  }
  // Capped at the largest uint32_t for very long streams.
  total_ = static_cast<uint32_t>(std::min(bytes, 4294967295.0));
  // The average byte rate is the rate times the frame size; for example, 44100 Hz stereo gives
  // 176400 bytes per second.
  format_ = WaveFormatEx{1,
                         static_cast<uint16_t>(info->channels),
                         static_cast<uint32_t>(info->rate),
                         static_cast<uint32_t>(info->rate) * blockAlign,
                         static_cast<uint16_t>(blockAlign),
                         16,
                         18};
  UpdateAtEnd();
  return true;
}

int COggStream::Read(void* buffer, uint32_t length) {
  if (atEnd_ || !decoder_) return 0;
  auto* out = static_cast<char*>(buffer);
  uint32_t filled = 0;
  int holes = 0;
  while (filled < length) {
    int section = 0;
    const long got = ov_read(Vf(decoder_), out + filled,
                             static_cast<int>(std::min<uint32_t>(length - filled, 1u << 20)), 0, 2, 1, &section);
    if (got > 0) {
      // The format is checked for the section each chunk came from, so a switch inside a chained
      // file is caught at its first chunk.
      const vorbis_info* info = ov_info(Vf(decoder_), section);
      if (!info || info->channels != format_.nChannels || static_cast<uint32_t>(info->rate) != format_.nSamplesPerSec) {
        // A chained file whose next part has another format: the sound ends
        // where its format ends.
        atEnd_ = true;
        break;
      }
      filled += static_cast<uint32_t>(got);
    } else if (got == OV_HOLE && ++holes < 64) {
      continue;  // a damaged page: skip it and go on after it
    } else {
      atEnd_ = true;  // the end, or an error the decoder cannot get past
      break;
    }
  }
  // The count includes a short final read, so delivered_ may fall below length at the end.
  delivered_ += filled;
  if (!atEnd_) UpdateAtEnd();
  return static_cast<int>(filled);
}

bool COggStream::Seek(uint32_t sample) {
  // With no decoder open, Seek reports success and changes nothing.
  if (!decoder_) return true;
  const bool ok = ov_pcm_seek(Vf(decoder_), sample) == 0;
  // The sample is converted to bytes in 64 bits and capped at total_; for example, sample 1000 in
  // stereo gives 4000. This happens even if the decoder's seek failed.
  delivered_ = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(sample) * format_.nBlockAlign, total_));
  UpdateAtEnd();
  return ok;
}

}  // namespace velmora
