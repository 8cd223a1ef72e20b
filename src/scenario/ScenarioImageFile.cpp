#include "scenario/ScenarioImageFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/MersenneTwister.h"
#include "platform/Files.h"
#include "platform/Thread.h"
#include "scenario/ScenarioCompile.h"

namespace velmora {

namespace {

// Reads little-endian fields and refuses to step past the end.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Remaining() const { return size_ - pos_; }
  bool ReadInt32(int32_t& value) {
    uint32_t u;
    if (!ReadUInt32(u)) return false;
    value = static_cast<int32_t>(u);
    return true;
  }
  bool ReadUInt32(uint32_t& value) {
    if (Remaining() < 4) return false;
    const uint8_t* p = data_ + pos_;
    value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    pos_ += 4;
    return true;
  }
  bool ReadBytes(size_t count, const uint8_t*& bytes) {
    if (Remaining() < count) return false;
    bytes = data_ + pos_;
    pos_ += count;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

void PutInt32(std::vector<uint8_t>& out, int32_t value) {
  uint32_t u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

bool Fail(CScenarioCompile& image, std::string* error, const std::string& message) {
  image.ClearImage();
  if (error) *error = message;
  return false;
}

}  // namespace

namespace {

// Reads the two plain sections into `image` and finds the code: on success
// `codeOffset` and `codeLength` locate the enciphered bytes inside `data`.
bool ParseSections(CScenarioCompile& image, const uint8_t* data, size_t size, std::string* error, size_t& codeOffset,
                   int32_t& codeLength) {
  image.ClearImage();
  ByteReader in(data, size);

  uint32_t nameCount;
  if (!in.ReadUInt32(nameCount)) return Fail(image, error, "truncated variable-name count");
  // Each name takes at least its 4-byte length field.
  if (nameCount > in.Remaining() / 4) return Fail(image, error, "variable-name count larger than the file");
  image.variableNames.reserve(nameCount);
  for (uint32_t i = 0; i < nameCount; ++i) {
    int32_t length;
    const uint8_t* bytes;
    if (!in.ReadInt32(length)) return Fail(image, error, "truncated variable name");
    if (length < 0 || static_cast<size_t>(length) > kMaxVariableNameLength)
      return Fail(image, error, "variable name " + std::to_string(i) + " has a bad length " + std::to_string(length));
    if (!in.ReadBytes(static_cast<size_t>(length), bytes)) return Fail(image, error, "truncated variable name");
    image.variableNames.emplace_back(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
  }

  int32_t labelCount;
  if (!in.ReadInt32(labelCount)) return Fail(image, error, "truncated label count");
  // An entry takes at least 16 bytes.
  if (labelCount > 0 && static_cast<size_t>(labelCount) > in.Remaining() / 16)
    return Fail(image, error, "label count larger than the file");
  for (int32_t i = 0; i < labelCount; ++i) {
    int32_t offset, startCount, nameLength, m;
    const uint8_t* bytes;
    if (!in.ReadInt32(offset) || !in.ReadInt32(startCount) || !in.ReadInt32(nameLength))
      return Fail(image, error, "truncated label entry");
    if (nameLength < 0 || nameLength > kMaxFileLabelNameLength)
      return Fail(image, error, "label " + std::to_string(i) + " has a bad name length " + std::to_string(nameLength));
    if (static_cast<size_t>(nameLength) > kMaxLabelNameLength)
      return Fail(image, error, "label " + std::to_string(i) + " has a name longer than 63 bytes");
    if (!in.ReadBytes(static_cast<size_t>(nameLength), bytes)) return Fail(image, error, "truncated label name");
    std::string name(reinterpret_cast<const char*>(bytes), static_cast<size_t>(nameLength));
    if (!in.ReadInt32(m)) return Fail(image, error, "truncated label entry");
    if (m < 0 || static_cast<size_t>(m) > in.Remaining() / 4)
      return Fail(image, error, "label " + name + " has a bad message-start count");
    if (m != startCount) return Fail(image, error, "label " + name + " has inconsistent message-start counts");
    auto label = std::make_unique<ScenarioLabel>();
    label->offset = offset;
    label->name = std::move(name);
    label->messageStarts.resize(static_cast<size_t>(m));
    for (int32_t k = 0; k < m; ++k) in.ReadInt32(label->messageStarts[static_cast<size_t>(k)]);
    // The first label of a name stays; a later one is dropped whole.
    std::string key = label->name;
    if (image.labels.Insert(key, label.get())) label.release();
  }

  const uint8_t* code;
  if (!in.ReadInt32(codeLength)) return Fail(image, error, "truncated code length");
  if (codeLength < 0) return Fail(image, error, "negative code length");
  if (!in.ReadBytes(static_cast<size_t>(codeLength), code)) return Fail(image, error, "code shorter than its length");
  codeOffset = static_cast<size_t>(code - data);
  return true;
}

// The first `size` keystream bytes.
std::vector<uint8_t> MakeKeystream(size_t size) {
  std::vector<uint8_t> keystream(size);
  CMersenneTwister mt(kScenarioKeySeed);
  for (size_t done = 0; done < size;) {
    std::span<const uint32_t> block = mt.TakeBlock();
    size_t n = std::min(block.size(), size - done);
    uint8_t* out = keystream.data() + done;
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(block[i]);
    done += n;
  }
  return keystream;
}

// Files from this size on compute their keystream on a second thread while
// the file is read; below it a thread costs more than it saves.
constexpr uintmax_t kParallelKeystreamSize = 1u << 20;

}  // namespace

bool ParseScenarioImage(CScenarioCompile& image, const uint8_t* data, size_t size, std::string* error) {
  size_t codeOffset;
  int32_t codeLength;
  if (!ParseSections(image, data, size, error, codeOffset, codeLength)) return false;
  image.code.resize(static_cast<size_t>(codeLength));
  CMersenneTwister keystream(kScenarioKeySeed);
  const uint8_t* in = data + codeOffset;
  uint8_t* out = image.code.data();
  for (int32_t i = 0; i < codeLength; ++i) out[i] = in[i] ^ static_cast<uint8_t>(keystream.Next());
  image.codeLength = codeLength;
  return true;
}

bool LoadScenarioImageFile(CScenarioCompile& image, const std::string& path) {
  image.ClearImage();
  // The keystream does not depend on the file, so a large file's keystream
  // is made while the file is being read.
  std::error_code ec;
  uintmax_t expected = std::filesystem::file_size(path, ec);
  std::vector<uint8_t> keystream;
  platform::Thread worker;
  if (!ec && expected >= kParallelKeystreamSize) {
    // Without a thread the keystream is made below, after reading.
    worker.Start([&] { keystream = MakeKeystream(static_cast<size_t>(expected)); });
  }
  auto bytes = platform::ReadWholeFile(path);
  worker.Join();
  if (!bytes) return false;
  std::string error;
  size_t codeOffset;
  int32_t codeLength;
  if (!ParseSections(image, bytes->data(), bytes->size(), &error, codeOffset, codeLength)) {
    std::fprintf(stderr, "velmora: %s is damaged (%s); no scenario loaded\n", path.c_str(), error.c_str());
    return false;
  }
  size_t length = static_cast<size_t>(codeLength);
  if (keystream.size() < length) keystream = MakeKeystream(length);  // the file grew meanwhile
  // Decode in place and drop the plain sections, reusing the file's buffer.
  uint8_t* code = bytes->data() + codeOffset;
  const uint8_t* key = keystream.data();
  for (size_t i = 0; i < length; ++i) code[i] ^= key[i];
  bytes->erase(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(codeOffset));
  bytes->resize(length);
  image.code = std::move(*bytes);
  image.codeLength = codeLength;
  return true;
}

bool LoadScenarioImage(CScenarioCompile& image) {
  return LoadScenarioImageFile(image, platform::ResolveGamePath(".\\Scenario.dat"));
}

std::vector<uint8_t> SerializeScenarioImage(const CScenarioCompile& image) {
  std::vector<uint8_t> out;
  PutInt32(out, static_cast<int32_t>(image.variableNames.size()));
  for (const std::string& name : image.variableNames) {
    PutInt32(out, static_cast<int32_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
  }
  PutInt32(out, static_cast<int32_t>(image.labels.Count()));
  image.labels.ForEach([&](std::string_view, const ScenarioLabel* label) {
    PutInt32(out, label->offset);
    PutInt32(out, label->MessageStartCount());
    PutInt32(out, static_cast<int32_t>(label->name.size()));
    out.insert(out.end(), label->name.begin(), label->name.end());
    PutInt32(out, label->MessageStartCount());
    for (int32_t start : label->messageStarts) PutInt32(out, start);
  });
  int32_t codeLength = image.codeLength;
  PutInt32(out, codeLength);
  size_t base = out.size();
  out.resize(base + static_cast<size_t>(codeLength));
  CMersenneTwister keystream(kScenarioKeySeed);
  for (int32_t i = 0; i < codeLength; ++i)
    out[base + static_cast<size_t>(i)] = image.code[static_cast<size_t>(i)] ^ static_cast<uint8_t>(keystream.Next());
  return out;
}

bool WriteScenarioImage(const CScenarioCompile& image, const std::string& path) {
  std::vector<uint8_t> bytes = SerializeScenarioImage(image);
  return platform::WriteFileAtomic(path, bytes.data(), bytes.size());
}

}  // namespace velmora
