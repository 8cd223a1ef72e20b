/*
 * Parses a RIFF/WAVE header into format_ and the span of sample bytes, then serves reads and seeks
 * inside that span only. Open first resets all position state, and every failing step closes the
 * file, so a failed open leaves nothing to deliver. Read and Seek both update delivered_, the
 * count of data bytes handed out, and call UpdateAtEnd after it.
 */
#include "sound/WaveStream.h"

#include <algorithm>
#include <cstring>

#include "base/NameMap.h"
#include "platform/ByteOrder.h"

namespace velmora {

using platform::LoadLe16;
using platform::LoadLe32;

CWaveStream::CWaveStream() : ISoundStream("wav", kWave) {}

CWaveStream::~CWaveStream() { stream_.Close(); }

bool CWaveStream::Open(std::string_view path) {
  stream_.Close();
  delivered_ = 0;
  total_ = 0;
  atEnd_ = false;
  if (!stream_.Open(path, "rb")) return false;
  uint8_t header[12];
  if (stream_.Read(header, 12) != 12 || !NameEquals(std::string_view(reinterpret_cast<char*>(header), 4), "RIFF") ||
      !NameEquals(std::string_view(reinterpret_cast<char*>(header) + 8, 4), "WAVE")) {
    stream_.Close();
    return false;
  }
  uint8_t word[4];
  if (!stream_.FindMarker("fmt ") || stream_.Read(word, 4) != 4) {
    stream_.Close();
    return false;
  }
  const uint32_t chunkLength = LoadLe32(word);
  uint8_t raw[18] = {};
  // Plain PCM has a 16-byte chunk; raw starts zeroed, so fields it lacks read as 0, and bytes past
  // 18 are left for the scan for "data".
  const uint32_t want = std::min<uint32_t>(chunkLength, sizeof raw);
  if (stream_.Read(raw, want) != static_cast<int>(want)) {
    stream_.Close();
    return false;
  }
  format_ = WaveFormatEx{LoadLe16(raw),
                         LoadLe16(raw + 2),
                         LoadLe32(raw + 4),
                         LoadLe32(raw + 8),
                         LoadLe16(raw + 12),
                         LoadLe16(raw + 14),
                         18};
  // A format without whole frames cannot be played or sought.
  if (format_.nChannels == 0 || format_.nBlockAlign == 0 || format_.nSamplesPerSec == 0) {
    stream_.Close();
    return false;
  }
  if (!stream_.FindMarker("data") || stream_.Read(word, 4) != 4) {
    stream_.Close();
    return false;
  }
  dataStart_ = stream_.Tell();
  // E.g. a data chunk claiming 1,000,000 bytes with only 600 left in the file gives total_ 600.
  total_ = std::min(LoadLe32(word), stream_.Size() - dataStart_);
  UpdateAtEnd();
  return true;
}

int CWaveStream::Read(void* buffer, uint32_t length) {
  if (atEnd_ || !stream_.IsOpen()) return 0;
  // Clipped to the data left, so no read runs into chunks that follow the sample data.
  length = std::min(length, total_ - delivered_);
  const int got = stream_.Read(buffer, length);
  if (got <= 0) {
    atEnd_ = true;
    return 0;
  }
  delivered_ += static_cast<uint32_t>(got);
  UpdateAtEnd();
  return got;
}

bool CWaveStream::Seek(uint32_t sample) {
  const uint64_t byte = static_cast<uint64_t>(sample) * format_.nBlockAlign;
  // A target outside the file leaves the file position as it was, while delivered_ is still
  // clamped to total_.
  if (dataStart_ + byte <= stream_.Size()) stream_.Seek(static_cast<int64_t>(dataStart_ + byte), 0);
  delivered_ = static_cast<uint32_t>(std::min<uint64_t>(byte, total_));
  UpdateAtEnd();
  return true;
}

}  // namespace velmora
