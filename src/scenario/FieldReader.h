// Little-endian fields of the scenario's files (Scenario.dat and the
// progress and settings files): a reader that never steps past the end,
// and the matching writer.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace velmora {

class FieldReader {
 public:
  explicit FieldReader(std::span<const uint8_t> data) : data_(data) {}
  size_t Remaining() const { return data_.size() - pos_; }
  // An unsigned field of `width` bytes (1 to 4).
  bool Unsigned(uint32_t& v, size_t width) {
    if (Remaining() < width) return false;
    v = 0;
    for (size_t i = 0; i < width; ++i) v |= uint32_t(data_[pos_ + i]) << (8 * i);
    pos_ += width;
    return true;
  }
  bool Int(int32_t& v) {
    uint32_t u;
    if (!Unsigned(u, 4)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  // `out.size()` int32 fields.
  bool Ints(std::span<int32_t> out) {
    if (Remaining() / 4 < out.size()) return false;
    const uint8_t* p = data_.data() + pos_;
    if constexpr (std::endian::native == std::endian::little) {
      if (!out.empty()) std::memcpy(out.data(), p, 4 * out.size());
    } else {
      for (size_t i = 0; i < out.size(); ++i, p += 4)
        out[i] =
            static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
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

// Appends `v` as a field of `width` bytes.
inline void PutField(std::vector<uint8_t>& out, uint32_t v, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace velmora
