#include "scenario/ScenarioImageFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/MersenneTwister.h"
#include "platform/ByteOrder.h"
#include "platform/Files.h"
#include "platform/HelperThread.h"
#include "platform/Log.h"
#include "scenario/ScenarioCompile.h"
#include "scenario/ScenarioKeystream.h"

namespace velmora {

using platform::FieldReader;
using platform::PutField;

namespace {

bool Fail(CScenarioCompile& image, std::string* error, const std::string& message) {
  image.ClearImage();
  if (error) *error = message;
  return false;
}

}  // namespace

namespace {

// Reads the two plain sections into `image`, up to and including the code
// length field.
bool ParseHeader(CScenarioCompile& image, FieldReader& in, std::string* error, int32_t& codeLength) {
  image.ClearImage();

  uint32_t nameCount;
  if (!in.Unsigned(nameCount, 4)) return Fail(image, error, "truncated variable-name count");
  // Each name takes at least its 4-byte length field.
  if (nameCount > in.Remaining() / 4) return Fail(image, error, "variable-name count larger than the file");
  image.variableNames.reserve(nameCount);
  for (uint32_t i = 0; i < nameCount; ++i) {
    int32_t length;
    const uint8_t* bytes;
    if (!in.Int(length)) return Fail(image, error, "truncated variable name");
    if (length < 0 || static_cast<size_t>(length) > kMaxVariableNameLength)
      return Fail(image, error, "variable name " + std::to_string(i) + " has a bad length " + std::to_string(length));
    if (!in.Bytes(static_cast<size_t>(length), bytes)) return Fail(image, error, "truncated variable name");
    image.variableNames.emplace_back(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
  }

  int32_t labelCount;
  if (!in.Int(labelCount)) return Fail(image, error, "truncated label count");
  // An entry takes at least 16 bytes.
  if (labelCount > 0 && static_cast<size_t>(labelCount) > in.Remaining() / 16)
    return Fail(image, error, "label count larger than the file");
  CScenarioCompile::LabelLoader labels(image, static_cast<size_t>(std::max(labelCount, 0)));
  for (int32_t i = 0; i < labelCount; ++i) {
    int32_t offset, startCount, nameLength, m;
    const uint8_t* bytes;
    if (!in.Int(offset) || !in.Int(startCount) || !in.Int(nameLength))
      return Fail(image, error, "truncated label entry");
    if (nameLength < 0 || nameLength > kMaxFileLabelNameLength)
      return Fail(image, error, "label " + std::to_string(i) + " has a bad name length " + std::to_string(nameLength));
    if (static_cast<size_t>(nameLength) > kMaxLabelNameLength)
      return Fail(image, error, "label " + std::to_string(i) + " has a name longer than 63 bytes");
    if (!in.Bytes(static_cast<size_t>(nameLength), bytes)) return Fail(image, error, "truncated label name");
    std::string_view name(reinterpret_cast<const char*>(bytes), static_cast<size_t>(nameLength));
    if (!in.Int(m)) return Fail(image, error, "truncated label entry");
    if (m < 0 || static_cast<size_t>(m) > in.Remaining() / 4)
      return Fail(image, error, "label " + std::string(name) + " has a bad message-start count");
    if (m != startCount)
      return Fail(image, error, "label " + std::string(name) + " has inconsistent message-start counts");
    // The first label of a name stays; a later one is dropped whole.
    // (m fits: it was checked against the bytes left.)
    if (ScenarioLabel* label = labels.Add(name, offset)) {
      in.Ints(labels.NewMessageStarts(*label, static_cast<size_t>(m)));
    } else {
      in.Bytes(4 * static_cast<size_t>(m), bytes);
    }
  }

  if (!in.Int(codeLength)) return Fail(image, error, "truncated code length");
  return true;
}

// Reads the plain sections into `image` and finds the code: on success
// `codeOffset` and `codeLength` locate the enciphered bytes inside `data`.
bool ParseSections(CScenarioCompile& image, const uint8_t* data, size_t size, std::string* error, size_t& codeOffset,
                   size_t& codeLength) {
  FieldReader in(std::span<const uint8_t>(data, size));
  int32_t length;
  if (!ParseHeader(image, in, error, length)) return false;
  const uint8_t* code;
  if (length < 0) return Fail(image, error, "negative code length");
  if (!in.Bytes(static_cast<size_t>(length), code)) return Fail(image, error, "code shorter than its length");
  codeOffset = static_cast<size_t>(code - data);
  codeLength = static_cast<size_t>(length);
  return true;
}

enum class CodeSearch { Found, NeedMore, Damaged };

// Steps over the fields that ParseHeader reads, keeping nothing, to find the
// code of a file of `size` bytes of which the first `available` are at
// `data`. Checks only what it needs to step safely; ParseHeader checks the
// rest, and a file this walk calls damaged is loaded the plain way, which
// says what is wrong.
CodeSearch FindCode(const uint8_t* data, size_t available, size_t size, size_t& codeOffset, size_t& codeLength) {
  uint64_t pos = 0;  // may step past the end; 64 bits hold any step over an int32 count
  bool starved = false;
  auto field = [&](int64_t& value) {
    if (pos + 4 > available) {
      starved = pos + 4 <= size;
      return false;
    }
    value = platform::LoadLeInt32(data + pos);
    pos += 4;
    return true;
  };
  auto stop = [&] { return starved ? CodeSearch::NeedMore : CodeSearch::Damaged; };
  int64_t nameCount, labelCount, length, m;
  if (!field(nameCount)) return stop();
  for (uint32_t i = 0; i < static_cast<uint32_t>(nameCount); ++i) {
    if (!field(length)) return stop();
    if (length < 0) return CodeSearch::Damaged;
    pos += static_cast<uint64_t>(length);
  }
  if (!field(labelCount)) return stop();
  for (int64_t i = 0; i < labelCount; ++i) {
    int64_t offset, startCount;
    if (!field(offset) || !field(startCount) || !field(length)) return stop();
    if (length < 0) return CodeSearch::Damaged;
    pos += static_cast<uint64_t>(length);
    if (!field(m)) return stop();
    if (m < 0) return CodeSearch::Damaged;
    pos += 4 * static_cast<uint64_t>(m);
  }
  if (!field(length)) return stop();
  if (length < 0 || pos + static_cast<uint64_t>(length) > size) return CodeSearch::Damaged;
  codeOffset = static_cast<size_t>(pos);
  codeLength = static_cast<size_t>(length);
  return CodeSearch::Found;
}

// Files from this size on are read in chunks while a second thread
// deciphers the code behind the read; below it a thread costs more than it
// saves.
constexpr size_t kStreamedSize = 1u << 20;
constexpr size_t kReadChunk = 1u << 20;

void ReportDamaged(const std::string& path, const std::string& error) {
  platform::LogError("%s is damaged (%s); no scenario loaded", path.c_str(), error.c_str());
}

enum class Streamed { Loaded, Damaged, ReadPlainly };

// The first part of a large file, read before the code's place is known
// (not zeroed first either).
using HeadBytes = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

// Loads a large file: the plain sections first, then the code straight
// into its own array, deciphered behind the read (ScenarioCodeDecipher); this
// thread then parses the plain sections and helps to decipher. ReadPlainly
// when the file is not as its size promised (short, grown, with bytes after
// the code, or damaged before the code); the plain path then says why.
Streamed LoadStreamed(CScenarioCompile& image, std::FILE* f, size_t size, const std::string& path) {
  ScenarioCodeDecipher decipher;
  platform::HelperJob worker;
  // Asked first: the helper wakes while the head is read.
  bool threaded = worker.Start([&] { decipher.RunFront(); });
  auto readPlainly = [&] {
    decipher.Abandon();
    worker.Wait();  // before the array goes
    image.ClearImage();
    return Streamed::ReadPlainly;
  };
  HeadBytes head;
  size_t have = 0;
  auto readInto = [&](uint8_t* to, size_t& done, size_t end) {
    while (done < end) {
      size_t n = std::fread(to + done, 1, end - done, f);
      if (n == 0) return false;
      done += n;
    }
    return true;
  };
  // The plain sections are usually a small part of the file.
  size_t offset = 0, length = 0;
  for (size_t want = std::min(size, kReadChunk);; want = std::min(size, 2 * want)) {
    head.resize(want);
    if (!readInto(head.data(), have, want)) return readPlainly();
    CodeSearch search = FindCode(head.data(), have, size, offset, length);
    if (search == CodeSearch::Found) break;
    if (search == CodeSearch::Damaged || have == size) return readPlainly();
  }
  if (offset + length != size) return readPlainly();

  ScenarioCode code(length);  // not zeroed: the file fills it
  size_t got = std::min(have - offset, length);
  std::memcpy(code.data(), head.data() + offset, got);
  head.resize(offset);
  decipher.Begin(code.data(), code.size());
  decipher.Arrived(got);
  bool complete = true;
  while (complete && got < length) {
    complete = readInto(code.data(), got, std::min(length, got + kReadChunk));
    decipher.Arrived(got);
  }
  if (!complete || std::fgetc(f) != EOF) return readPlainly();
  // The plain sections, then segments from the back.
  FieldReader in(std::span<const uint8_t>(head.data(), head.size()));
  std::string error;
  int32_t headerCodeLength;
  bool parsed = ParseHeader(image, in, &error, headerCodeLength);
  if (!parsed) decipher.Abandon();
  if (!threaded) decipher.RunFront();
  decipher.RunBack();
  worker.Wait();
  if (!parsed) {
    ReportDamaged(path, error);
    return Streamed::Damaged;
  }
  image.code = std::move(code);
  image.codeLength = static_cast<int32_t>(length);
  return Streamed::Loaded;
}

}  // namespace

bool ParseScenarioImage(CScenarioCompile& image, const uint8_t* data, size_t size, std::string* error) {
  size_t codeOffset, codeLength;
  if (!ParseSections(image, data, size, error, codeOffset, codeLength)) return false;
  image.code.resize(codeLength);
  CMersenneTwister keystream(kScenarioKeySeed);
  keystream.XorLowBytes(data + codeOffset, image.code.data(), codeLength);
  image.codeLength = static_cast<int32_t>(codeLength);
  return true;
}

bool LoadScenarioImageFile(CScenarioCompile& image, const std::string& path) {
  image.ClearImage();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  struct stat st {};
  size_t size = fstat(fileno(f), &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  Streamed streamed = size >= kStreamedSize ? LoadStreamed(image, f, size, path) : Streamed::ReadPlainly;
  std::fclose(f);
  if (streamed != Streamed::ReadPlainly) return streamed == Streamed::Loaded;

  auto bytes = platform::ReadWholeFile(path);
  if (!bytes) return false;
  std::string error;
  size_t codeOffset, codeLength;
  if (!ParseSections(image, bytes->data(), bytes->size(), &error, codeOffset, codeLength)) {
    ReportDamaged(path, error);
    return false;
  }
  image.code.resize(codeLength);
  CMersenneTwister keystream(kScenarioKeySeed);
  keystream.XorLowBytes(bytes->data() + codeOffset, image.code.data(), codeLength);
  image.codeLength = static_cast<int32_t>(codeLength);
  return true;
}

bool LoadScenarioImage(CScenarioCompile& image) {
  return LoadScenarioImageFile(image, platform::ResolveGamePath(".\\Scenario.dat"));
}

std::vector<uint8_t> SerializeScenarioImage(const CScenarioCompile& image) {
  std::vector<uint8_t> out;
  PutField(out, static_cast<uint32_t>(image.variableNames.size()), 4);
  for (const std::string& name : image.variableNames) {
    PutField(out, static_cast<uint32_t>(name.size()), 4);
    out.insert(out.end(), name.begin(), name.end());
  }
  PutField(out, static_cast<uint32_t>(image.labels.Count()), 4);
  image.labels.ForEach([&](std::string_view, const ScenarioLabel* label) {
    PutField(out, static_cast<uint32_t>(label->offset), 4);
    PutField(out, static_cast<uint32_t>(label->MessageStartCount()), 4);
    PutField(out, static_cast<uint32_t>(label->name.size()), 4);
    out.insert(out.end(), label->name.begin(), label->name.end());
    PutField(out, static_cast<uint32_t>(label->MessageStartCount()), 4);
    for (int32_t start : image.MessageStarts(*label)) PutField(out, static_cast<uint32_t>(start), 4);
  });
  int32_t codeLength = image.codeLength;
  PutField(out, static_cast<uint32_t>(codeLength), 4);
  size_t base = out.size();
  out.resize(base + static_cast<size_t>(codeLength));
  CMersenneTwister keystream(kScenarioKeySeed);
  keystream.XorLowBytes(image.code.data(), out.data() + base, static_cast<size_t>(codeLength));
  return out;
}

bool WriteScenarioImage(const CScenarioCompile& image, const std::string& path) {
  std::vector<uint8_t> bytes = SerializeScenarioImage(image);
  return platform::WriteFileAtomic(path, bytes.data(), bytes.size());
}

}  // namespace velmora
