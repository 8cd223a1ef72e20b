// Fixtures for the sound tests: wave files built in memory, Ogg files made
// with oggenc at test time.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace velmora::test {

inline void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A RIFF/WAVE file with a 16-byte "fmt " chunk; `dataLength` overrides the
// length written into the "data" chunk header.
inline std::string MakeWav(uint16_t channels, uint32_t rate, uint16_t bits, const std::string& pcm,
                           int64_t dataLength = -1) {
  std::string body = "WAVEfmt ";
  PutLe(body, 16, 4);
  PutLe(body, 1, 2);
  PutLe(body, channels, 2);
  PutLe(body, rate, 4);
  PutLe(body, rate * channels * bits / 8, 4);
  PutLe(body, channels * bits / 8, 2);
  PutLe(body, bits, 2);
  body += "data";
  PutLe(body, static_cast<uint32_t>(dataLength < 0 ? pcm.size() : dataLength), 4);
  body += pcm;
  std::string file = "RIFF";
  PutLe(file, static_cast<uint32_t>(body.size()), 4);
  return file + body;
}

// Interleaved 16-bit samples as bytes.
inline std::string Pcm16(const std::vector<int16_t>& samples) {
  std::string out;
  for (int16_t s : samples) PutLe(out, static_cast<uint16_t>(s), 2);
  return out;
}

// `frames` frames of a distinct, slowly varying signal: frame i of channel c
// is unique for i < 32768, so positions can be read back from samples.
inline std::vector<int16_t> Ramp(uint32_t frames, uint16_t channels) {
  std::vector<int16_t> s;
  for (uint32_t i = 0; i < frames; ++i) {
    for (uint16_t c = 0; c < channels; ++c) s.push_back(static_cast<int16_t>((i % 32768) - (c ? 16384 : 0)));
  }
  return s;
}

// A tone (so the encoder has something to keep) as 16-bit samples.
inline std::vector<int16_t> Tone(uint32_t frames, uint16_t channels, uint32_t rate, double hz = 440) {
  std::vector<int16_t> s;
  for (uint32_t i = 0; i < frames; ++i) {
    for (uint16_t c = 0; c < channels; ++c) {
      s.push_back(static_cast<int16_t>(std::lround(12000 * std::sin(6.283185307179586 * hz * (c + 1) * i / rate))));
    }
  }
  return s;
}

// The full path of a program found on PATH, or "".
inline std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// Encodes a wave file with oggenc; false when oggenc is missing or fails.
inline bool EncodeOgg(const std::string& wavPath, const std::string& oggPath) {
  const std::string oggenc = FindProgram("oggenc");
  if (oggenc.empty()) return false;
  return RunCommand({oggenc, "-Q", "-q", "2", "-o", oggPath, wavPath}).exitCode == 0;
}

}  // namespace velmora::test
