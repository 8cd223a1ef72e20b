/*
 * Loads and saves the progress files through a shared entry parser and little-endian field
 * writers. ParseEntries reads a whole file and returns its {name, value} entries, or nothing at
 * all if any part is short. LoadProgress applies each file separately, so one damaged file does
 * not stop the others. The save functions write a count, then one entry per name-map item in
 * iteration order, and write the bytes to UserFilePath after creating the save root.
 */
#include "scenario/ProgressFiles.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/AppContext.h"
#include "platform/ByteOrder.h"
#include "platform/Files.h"
#include "scenario/ScenarioCompile.h"
#include "scenario/ScenarioContext.h"

namespace velmora {

using platform::FieldReader;
using platform::PutField;

namespace {

void PutName(std::vector<uint8_t>& out, std::string_view name) { out.insert(out.end(), name.begin(), name.end()); }

std::optional<std::vector<uint8_t>> ReadUserFile(const char* name) {
  return platform::ReadWholeFile(UserFilePath(name));
}

void WriteUserFile(const char* name, const std::vector<uint8_t>& bytes) {
  // Creating the save root first lets the write succeed when the directory does not exist yet; the
  // result of the write is dropped.
  platform::MakeDirectories(GetSaveRoot());
  platform::WriteFileAtomic(UserFilePath(name), bytes.data(), bytes.size());
}

// Entries of a file whose every entry is {length, name, optional int32}.
// nullopt when the file is missing or runs out before its count says.
std::optional<std::vector<std::pair<std::string, int32_t>>> ParseEntries(const char* file, bool byteLength,
                                                                         bool hasValue) {
  auto bytes = ReadUserFile(file);
  if (!bytes) return std::nullopt;
  FieldReader in(*bytes);
  uint32_t count;
  if (!in.Unsigned(count, 4)) return std::nullopt;
  size_t minEntry = (byteLength ? 1 : 4) + (hasValue ? 4 : 0);
  // Every entry needs at least minEntry bytes, so a count larger than the remaining bytes allow is
  // refused before reserving. For global.sav (1 + 4 bytes), 100 remaining bytes admit at most 20
  // entries.
  if (count > in.Remaining() / minEntry) return std::nullopt;
  std::vector<std::pair<std::string, int32_t>> entries;
  entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t length, value = 0;
    std::string name;
    if (!(byteLength ? in.Unsigned(length, 1) : in.Unsigned(length, 4))) return std::nullopt;
    // A length that runs past the end fails here and discards every entry already read.
    if (!in.Bytes(length, name)) return std::nullopt;
    if (hasValue && !in.Unsigned(value, 4)) return std::nullopt;
    // Files without values give 0 here; reading the uint32 back as int32 restores the negative
    // values the save functions wrote.
    entries.emplace_back(std::move(name), static_cast<int32_t>(value));
  }
  return entries;
}

}  // namespace

std::string UserFilePath(const std::string& name) {
  std::string root = GetSaveRoot();
  // A separator is added only when needed: "save" and "read.dat" give "save/read.dat", and an
  // empty root gives "read.dat" alone.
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
  // The count written first must equal the number of entries ForEach appends, since ParseEntries
  // reads exactly that many.
  PutField(read, static_cast<uint32_t>(context.Image().labels.Count()), 4);
  context.Image().labels.ForEach([&](std::string_view, const ScenarioLabel* label) {
    PutField(read, static_cast<uint32_t>(label->name.size()), 4);
    PutName(read, label->name);
    PutField(read, static_cast<uint32_t>(label->readCount), 4);
  });
  WriteUserFile("read.dat", read);

  std::vector<uint8_t> cg;
  PutField(cg, static_cast<uint32_t>(context.CgSet().Count()), 4);
  context.CgSet().ForEach([&](std::string_view, const std::string* name) {
    PutField(cg, static_cast<uint32_t>(name->size()), 4);
    PutName(cg, *name);
  });
  WriteUserFile("cg.dat", cg);
}

void SaveGlobals(const CScenarioContext& context) {
  std::vector<uint8_t> out;
  PutField(out, static_cast<uint32_t>(context.Globals().Count()), 4);
  context.Globals().ForEach([&](std::string_view, const ScriptVariable* v) {
    // Names are at most 63 bytes, well inside the one-byte length.
    size_t length = std::min<size_t>(v->name.size(), 255);
    out.push_back(static_cast<uint8_t>(length));
    // Cutting the name to the same length keeps the length byte and the name bytes in step.
    PutName(out, std::string_view(v->name).substr(0, length));
    PutField(out, static_cast<uint32_t>(v->value), 4);
  });
  WriteUserFile("global.sav", out);
}

}  // namespace velmora
