// Little-endian fields, the byte order of every file the game reads and
// writes (archives, pictures, waves, the scenario and progress files, the
// sound layer's saved block) and of the sound output's PCM samples.
//
// Loads and stores of 16- and 32-bit fields at a byte pointer, appends of a
// field of 1 to 4 bytes to a byte buffer, and FieldReader, which reads fields
// one after another and never steps past the end of its data. Header only;
// safe from any thread (no state but the reader's own position).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace velmora::platform {

constexpr uint16_t LoadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
constexpr uint32_t LoadLe32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
constexpr int32_t LoadLeInt32(const uint8_t* p) { return static_cast<int32_t>(LoadLe32(p)); }

constexpr void StoreLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
constexpr void StoreLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Appends the low `width` bytes (1 to 4) of `v`, least significant first, to
// a byte vector or a string.
template <typename Bytes>
void PutField(Bytes& out, uint32_t v, size_t width) {
  using Byte = typename Bytes::value_type;
  for (size_t i = 0; i < width; ++i) out.push_back(static_cast<Byte>(static_cast<uint8_t>(v >> (8 * i))));
}

// Reads fields from the front of `data`. A read that does not fit in what is
// left fails, reads nothing and leaves the position where it was.
class FieldReader {
 public:
  explicit FieldReader(std::span<const uint8_t> data) : data_(data) {}
  size_t Remaining() const { return data_.size() - pos_; }
  // An unsigned field of `width` bytes (1 to 4).
  bool Unsigned(uint32_t& v, size_t width) {
    if (Remaining() < width) return false;
    v = 0;
    for (size_t i = 0; i < width; ++i) v |= uint32_t{data_[pos_ + i]} << (8 * i);
    pos_ += width;
    return true;
  }
  bool Int(int32_t& v) {
    if (Remaining() < 4) return false;
    v = LoadLeInt32(data_.data() + pos_);
    pos_ += 4;
    return true;
  }
  // `out.size()` int32 fields.
  bool Ints(std::span<int32_t> out) {
    if (Remaining() / 4 < out.size()) return false;
    const uint8_t* p = data_.data() + pos_;
    if constexpr (std::endian::native == std::endian::little) {
      if (!out.empty()) std::memcpy(out.data(), p, 4 * out.size());
    } else {
      for (size_t i = 0; i < out.size(); ++i, p += 4) out[i] = LoadLeInt32(p);
    }
    pos_ += 4 * out.size();
    return true;
  }
  // `n` bytes in place, valid as long as the data.
  bool Bytes(size_t n, const uint8_t*& bytes) {
    if (Remaining() < n) return false;
    bytes = data_.data() + pos_;
    pos_ += n;
    return true;
  }
  bool Bytes(size_t n, std::string& out) {
    const uint8_t* bytes;
    if (!Bytes(n, bytes)) return false;
    out.assign(reinterpret_cast<const char*>(bytes), n);
    return true;
  }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

}  // namespace velmora::platform
