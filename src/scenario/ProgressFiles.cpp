#include "scenario/ProgressFiles.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/AppContext.h"
#include "platform/Files.h"
#include "scenario/ScenarioCompile.h"
#include "scenario/ScenarioContext.h"

namespace velmora {

namespace {

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> data) : data_(data) {}
  bool U8(uint32_t& v) {
    if (data_.size() - pos_ < 1) return false;
    v = data_[pos_++];
    return true;
  }
  bool U32(uint32_t& v) {
    if (data_.size() - pos_ < 4) return false;
    const uint8_t* p = data_.data() + pos_;
    v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    pos_ += 4;
    return true;
  }
  bool Bytes(size_t n, std::string& out) {
    if (data_.size() - pos_ < n) return false;
    out.assign(reinterpret_cast<const char*>(data_.data() + pos_), n);
    pos_ += n;
    return true;
  }
  size_t Remaining() const { return data_.size() - pos_; }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutName(std::vector<uint8_t>& out, std::string_view name) { out.insert(out.end(), name.begin(), name.end()); }

std::optional<std::vector<uint8_t>> ReadUserFile(const char* name) {
  return platform::ReadWholeFile(UserFilePath(name));
}

void WriteUserFile(const char* name, const std::vector<uint8_t>& bytes) {
  platform::MakeDirectories(GetSaveRoot());
  platform::WriteFileAtomic(UserFilePath(name), bytes.data(), bytes.size());
}

// Entries of a file whose every entry is {length, name, optional int32}.
// nullopt when the file is missing or runs out before its count says.
std::optional<std::vector<std::pair<std::string, int32_t>>> ParseEntries(const char* file, bool byteLength,
                                                                         bool hasValue) {
  auto bytes = ReadUserFile(file);
  if (!bytes) return std::nullopt;
  Reader in(*bytes);
  uint32_t count;
  if (!in.U32(count)) return std::nullopt;
  size_t minEntry = (byteLength ? 1 : 4) + (hasValue ? 4 : 0);
  if (count > in.Remaining() / minEntry) return std::nullopt;
  std::vector<std::pair<std::string, int32_t>> entries;
  entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t length, value = 0;
    std::string name;
    if (!(byteLength ? in.U8(length) : in.U32(length))) return std::nullopt;
    if (!in.Bytes(length, name)) return std::nullopt;
    if (hasValue && !in.U32(value)) return std::nullopt;
    entries.emplace_back(std::move(name), static_cast<int32_t>(value));
  }
  return entries;
}

}  // namespace

std::string UserFilePath(const std::string& name) {
  std::string root = GetSaveRoot();
  if (!root.empty() && root.back() != '/') root += '/';
  return root + name;
}

bool LoadReadMarks(CScenarioCompile& image) {
  auto entries = ParseEntries("read.dat", false, true);
  if (!entries) return false;
  for (const auto& [name, readCount] : *entries) {
    if (ScenarioLabel* label = image.FindLabel(name)) label->readCount = readCount;
  }
  return true;
}

void LoadProgress(CScenarioContext& context) {
  if (auto globals = ParseEntries("global.sav", true, true)) {
    for (const auto& [name, value] : *globals) context.SetVariable(name, value);
  }
  LoadReadMarks(context.Image());
  if (auto cgs = ParseEntries("cg.dat", false, false)) {
    for (const auto& entry : *cgs) context.UnlockCg(entry.first);
  }
}

void SaveProgress(const CScenarioContext& context) {
  if (context.Parent()) return;
  std::vector<uint8_t> read;
  PutU32(read, static_cast<uint32_t>(context.Image().labels.Count()));
  context.Image().labels.ForEach([&](std::string_view, const ScenarioLabel* label) {
    PutU32(read, static_cast<uint32_t>(label->name.size()));
    PutName(read, label->name);
    PutU32(read, static_cast<uint32_t>(label->readCount));
  });
  WriteUserFile("read.dat", read);

  std::vector<uint8_t> cg;
  PutU32(cg, static_cast<uint32_t>(context.CgSet().Count()));
  context.CgSet().ForEach([&](std::string_view, const std::string* name) {
    PutU32(cg, static_cast<uint32_t>(name->size()));
    PutName(cg, *name);
  });
  WriteUserFile("cg.dat", cg);
}

void SaveGlobals(const CScenarioContext& context) {
  std::vector<uint8_t> out;
  PutU32(out, static_cast<uint32_t>(context.Globals().Count()));
  context.Globals().ForEach([&](std::string_view, const ScriptVariable* v) {
    // Names are at most 63 bytes, well inside the one-byte length.
    size_t length = std::min<size_t>(v->name.size(), 255);
    out.push_back(static_cast<uint8_t>(length));
    PutName(out, std::string_view(v->name).substr(0, length));
    PutU32(out, static_cast<uint32_t>(v->value));
  });
  WriteUserFile("global.sav", out);
}

}  // namespace velmora
