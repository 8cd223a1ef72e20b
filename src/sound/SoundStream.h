// ISoundStream: one sound file, decoded to PCM in pieces.
//
// The sound channels open a stream with CreateSoundStream, take its format
// and total length, and pull bytes with Read into their ring; music seeks
// back to its loop point with Seek. Two decoders implement it: CWaveStream
// (RIFF/WAVE, delivers the stored samples) and COggStream (Ogg Vorbis,
// delivers 16-bit signed little-endian samples).
//
// Threads: a stream is used by one thread at a time (the streaming thread of
// its sound); its owner creates and destroys it while no thread touches it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "res/ResourceStream.h"

namespace velmora {

// The format record of a wave file ("fmt " chunk), 18 bytes as stored.
struct WaveFormatEx {
  uint16_t wFormatTag = 0;
  uint16_t nChannels = 0;
  uint32_t nSamplesPerSec = 0;
  uint32_t nAvgBytesPerSec = 0;
  uint16_t nBlockAlign = 0;
  uint16_t wBitsPerSample = 0;
  uint16_t cbSize = 0;
};

class ISoundStream {
 public:
  enum Kind { kWave = 0, kOgg = 1 };

  virtual ~ISoundStream() = default;

  // Opens and parses the file; positioned at the first sample on success.
  virtual bool Open(std::string_view path) = 0;
  // Up to `length` bytes of PCM; 0 once the end was reached.
  virtual int Read(void* buffer, uint32_t length) = 0;
  // Moves to a sample frame (0 = the start).
  virtual bool Seek(uint32_t sample) = 0;

  const char* TypeName() const { return typeName_; }
  Kind GetKind() const { return kind_; }
  const WaveFormatEx& Format() const { return format_; }
  // PCM bytes of the whole sound.
  uint32_t Total() const { return total_; }
  // Bytes delivered since the start (a seek counts from the start).
  uint32_t Delivered() const { return delivered_; }
  bool AtEnd() const { return atEnd_; }

 protected:
  ISoundStream(const char* typeName, Kind kind);
  void UpdateAtEnd() { atEnd_ = static_cast<int64_t>(delivered_) >= static_cast<int64_t>(total_) - 1; }

  char typeName_[16] = {};
  uint32_t delivered_ = 0;
  Kind kind_;
  CResourceStream stream_;
  WaveFormatEx format_;
  uint32_t total_ = 0;
  bool atEnd_ = false;
};

// Picks the decoder by the extension (".wav" or ".ogg", any case) and opens
// it; null for another extension or when the file cannot be opened.
std::unique_ptr<ISoundStream> CreateSoundStream(std::string_view path);

}  // namespace velmora
