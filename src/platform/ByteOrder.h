// Little-endian fields, the byte order of every file the game reads and
// writes (archives, pictures, waves, the scenario and progress files, the
// sound layer's saved block) and of the sound output's PCM samples.
//
// Loads and stores of 16- and 32-bit fields at a byte pointer, appends of a
// field of 1 to 4 bytes to a byte buffer, and FieldReader, which reads fields
// one after another and never steps past the end of its data. A reader may
// carry a FieldSink that hears every named field it reads, which is how a
// file is listed by the same code that checks it. Header only; safe from any
// thread (no state but the reader's own position and its sink).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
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

// Hears the named fields of a file as a reader takes them, in file order.
// Names are dotted paths: the scopes entered (ScopedFieldPrefix) and the
// field's own name.
class FieldSink {
 public:
  virtual ~FieldSink() = default;
  void Enter(std::string_view scope) {
    stack_.push_back(prefix_.size());
    prefix_.append(scope);
    prefix_ += '.';
  }
  void Leave() {
    prefix_.resize(stack_.back());
    stack_.pop_back();
  }
  void Number(std::string_view name, int64_t value) { OnNumber(Name(name), value); }
  void Real(std::string_view name, double value) { OnReal(Name(name), value); }
  void Text(std::string_view name, std::string_view bytes) { OnText(Name(name), bytes); }
  // Several numbers that make one value (a date).
  void Numbers(std::string_view name, std::span<const int32_t> values) { OnNumbers(Name(name), values); }

 protected:
  virtual void OnNumber(const std::string& name, int64_t value) = 0;
  virtual void OnNumbers(const std::string& name, std::span<const int32_t> values) = 0;
  virtual void OnReal(const std::string& name, double value) = 0;
  virtual void OnText(const std::string& name, std::string_view bytes) = 0;

 private:
  std::string Name(std::string_view name) const { return prefix_ + std::string(name); }
  std::string prefix_;
  std::vector<size_t> stack_;
};

// Enters `scope` (and an index after it, when given) on a sink for the
// lifetime of the object; nothing without a sink.
class ScopedFieldPrefix {
 public:
  ScopedFieldPrefix(FieldSink* sink, std::string_view scope) : sink_(sink) {
    if (sink_) sink_->Enter(scope);
  }
  ScopedFieldPrefix(FieldSink* sink, std::string_view scope, int64_t index) : sink_(sink) {
    if (sink_) sink_->Enter(std::string(scope) + "." + std::to_string(index));
  }
  ~ScopedFieldPrefix() {
    if (sink_) sink_->Leave();
  }
  ScopedFieldPrefix(const ScopedFieldPrefix&) = delete;
  ScopedFieldPrefix& operator=(const ScopedFieldPrefix&) = delete;

 private:
  FieldSink* sink_;
};

// Reads fields from the front of `data`. A read that does not fit in what is
// left fails, reads nothing and leaves the position where it was.
class FieldReader {
 public:
  explicit FieldReader(std::span<const uint8_t> data, FieldSink* sink = nullptr) : data_(data), sink_(sink) {}
  size_t Remaining() const { return data_.size() - pos_; }
  FieldSink* Sink() const { return sink_; }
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

  // The same reads, telling the sink the field's name and value.
  bool Unsigned(uint32_t& v, size_t width, std::string_view name) {
    if (!Unsigned(v, width)) return false;
    if (sink_) sink_->Number(name, v);
    return true;
  }
  bool Int(int32_t& v, std::string_view name) {
    if (!Int(v)) return false;
    if (sink_) sink_->Number(name, v);
    return true;
  }
  bool Ints(std::span<int32_t> out, std::string_view name) {
    if (!Ints(out)) return false;
    if (sink_) sink_->Numbers(name, out);
    return true;
  }
  // A 32-bit IEEE float (any bit pattern; callers check the range).
  bool Float(float& v, std::string_view name) {
    uint32_t bits;
    if (!Unsigned(bits, 4)) return false;
    std::memcpy(&v, &bits, sizeof v);
    if (sink_) sink_->Real(name, v);
    return true;
  }
  bool Bytes(size_t n, std::string& out, std::string_view name) {
    if (!Bytes(n, out)) return false;
    if (sink_) sink_->Text(name, out);
    return true;
  }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  FieldSink* sink_ = nullptr;
};

}  // namespace velmora::platform
