/*
 * Answers archive lookups by reading one directory table at a time through a cached window of the
 * file. Open checks the "PACK" tag and keeps the root data base. Locate walks tables from offset
 * 8, one '|'-separated component at a time; each subdirectory entry gives the next table's offset
 * and the data base for its files. List walks every table recursively in the same way. All table
 * reads go through ReadAt, so Locate, List and ReadTable share the window state, and Close clears
 * that state along with the file.
 */
#include "res/PakReader.h"

#include <algorithm>
#include <cstring>

#include "platform/ByteOrder.h"
#include "platform/TextEncoding.h"
#include "res/ResourceStream.h"

namespace velmora {

namespace {

// A read smaller than this refills the window from its offset, so later small reads nearby are
// served from memory.
constexpr size_t kWindowSize = 8192;

}  // namespace

PakReader::Entry PakReader::Table::At(const std::vector<uint8_t>& bytes, size_t i) {
  // Entry i starts i * 40 bytes in. The returned name views into `bytes`, so it is valid only
  // while that table lives.
  const uint8_t* p = bytes.data() + i * kEntrySize;
  Entry e;
  // A name that fills all 32 bytes without a NUL is taken as 32 bytes long.
  const void* nul = std::memchr(p, 0, kNameSize);
  size_t length = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) : kNameSize;
  e.name = std::string_view(reinterpret_cast<const char*>(p), length);
  e.first = platform::LoadLe32(p + 32);
  e.second = platform::LoadLe32(p + 36);
  return e;
}

int PakReader::Table::Find(const std::vector<uint8_t>& bytes, size_t count, std::string_view name) {
  // A stored name ends at its first NUL, so a name holding one matches none;
  // one without can only match bytes without one.
  if (name.size() > kNameSize || name.find('\0') != std::string_view::npos) return -1;
  // Only name.size() bytes are compared. Example: "map" matches a stored "MAP" because byte 3 is
  // NUL and the first three bytes agree without case. A stored "maps" is rejected at byte 3.
  for (size_t i = 0; i < count; ++i) {
    const char* p = reinterpret_cast<const char*>(bytes.data() + i * kEntrySize);
    // Cheap rejections first: the byte after the name must end it.
    if (name.size() < kNameSize && p[name.size()] != 0) continue;
    if (platform::EqualsAsciiNoCase(std::string_view(p, name.size()), name)) return static_cast<int>(i);
  }
  return -1;
}

PakReader::~PakReader() { Close(); }

bool PakReader::Open(std::string_view archivePath) {
  // Closing first means a reader reopened on another archive keeps no window from the previous
  // one.
  Close();
  if (!file_.OpenGamePath(archivePath)) return false;
  uint8_t header[8];
  fileLength_ = file_.Size();
  // A file shorter than 8 bytes fails ReadAt's length check and is closed the same way as a wrong
  // tag.
  if (!ReadAt(0, header, sizeof header) || std::memcmp(header, "PACK", 4) != 0) {
    Close();
    return false;
  }
  rootBase_ = platform::LoadLe32(header + 4);
  return true;
}

void PakReader::Close() {
  file_.Close();
  fileLength_ = 0;
  rootBase_ = 0;
  window_.clear();
  windowOffset_ = 0;
}

platform::FileReadStream PakReader::Release() {
  // Moving first means the Close that follows acts on the moved-from member, not on the stream
  // returned.
  platform::FileReadStream file = std::move(file_);
  Close();
  return file;
}

bool PakReader::ReadAt(uint64_t offset, void* out, size_t size) {
  // The check is written as size > length - offset, after offset <= length, so it cannot wrap the
  // way offset + size could.
  if (!file_.IsOpen() || offset > fileLength_ || size > fileLength_ - offset) return false;
  uint8_t* dst = static_cast<uint8_t*>(out);
  while (size > 0) {
    // Bytes already in the window are copied first, and the loop continues at the first byte past
    // the window.
    if (offset >= windowOffset_ && offset < windowOffset_ + window_.size()) {
      size_t inWindow = static_cast<size_t>(windowOffset_ + window_.size() - offset);
      size_t n = std::min(size, inWindow);
      std::memcpy(dst, window_.data() + (offset - windowOffset_), n);
      dst += n;
      offset += n;
      size -= n;
      continue;
    }
    if (size >= kWindowSize) {
      // A big table goes straight to its place.
      int64_t got = file_.ReadAt(offset, dst, size);
      // A short positive read keeps the loop going; zero or an error fails the whole read.
      if (got <= 0) return false;
      dst += got;
      offset += static_cast<uint64_t>(got);
      size -= static_cast<size_t>(got);
      continue;
    }
    // The window refills at the requested offset, clipped to the file's end. Example: a
    // 10,000-byte file read at offset 9,000 holds 1,000 bytes.
    window_.resize(static_cast<size_t>(std::min<uint64_t>(kWindowSize, fileLength_ - offset)));
    int64_t got = file_.ReadAt(offset, window_.data(), window_.size());
    if (got <= 0) {
      window_.clear();
      return false;
    }
    // The window shrinks to what actually arrived, so it never claims bytes it does not hold.
    window_.resize(static_cast<size_t>(got));
    windowOffset_ = offset;
  }
  return true;
}

bool PakReader::ReadTable(uint64_t offset, Table& table) {
  uint8_t count[4];
  if (!ReadAt(offset, count, 4)) return false;
  uint64_t pos = offset + 4;
  uint64_t dirs = platform::LoadLe32(count);
  // The count is checked against the bytes left before resizing, so a damaged count cannot demand
  // a huge allocation. Example: with 400 bytes left, at most 10 entries are accepted.
  if (dirs > (fileLength_ - pos) / kEntrySize) return false;
  table.dirs_.resize(static_cast<size_t>(dirs) * kEntrySize);
  if (!ReadAt(pos, table.dirs_.data(), table.dirs_.size())) return false;
  pos += table.dirs_.size();
  if (!ReadAt(pos, count, 4)) return false;
  pos += 4;
  uint64_t files = platform::LoadLe32(count);
  if (files > (fileLength_ - pos) / kEntrySize) return false;
  table.files_.resize(static_cast<size_t>(files) * kEntrySize);
  if (!ReadAt(pos, table.files_.data(), table.files_.size())) return false;
  // The counts are set only after both arrays are read; At and Find depend on them to bound
  // indices.
  table.dirCount_ = static_cast<size_t>(dirs);
  table.fileCount_ = static_cast<size_t>(files);
  return true;
}

bool PakReader::Locate(std::string_view innerPath, uint32_t& base, uint32_t& size) {
  if (!file_.IsOpen()) return false;
  Table table;
  // The root table follows the 8-byte header.
  uint64_t tableOffset = 8;
  uint32_t dataBase = rootBase_;
  std::string_view rest = innerPath;
  for (;;) {
    if (!ReadTable(tableOffset, table)) return false;
    // Each pass consumes one directory component. Example: "bg|sky.bmp" finds folder "bg" in the
    // root table, then finds "sky.bmp" in bg's table, using bg's data base.
    size_t bar = FindPathSeparator(rest, '|');
    if (bar != std::string_view::npos) {
      int i = table.FindDir(rest.substr(0, bar));
      if (i < 0) return false;
      Entry e = table.Dir(static_cast<size_t>(i));
      tableOffset = e.first;
      dataBase = e.second;
      rest = rest.substr(bar + 1);
      continue;
    }
    int i = table.FindFile(rest);
    if (i < 0) return false;
    Entry e = table.File(static_cast<size_t>(i));
    // The sum is computed in 64 bits so that neither it nor the end check against the file length
    // can wrap.
    uint64_t start = static_cast<uint64_t>(dataBase) + e.first;
    // The member must lie inside the file and its offset fit the stream's
    // 32-bit fields.
    if (start > UINT32_MAX || start + e.second > fileLength_) return false;
    base = static_cast<uint32_t>(start);
    size = e.second;
    return true;
  }
}

bool PakReader::List(const std::function<void(const std::string&, uint32_t)>& visit) {
  if (!file_.IsOpen()) return false;
  std::vector<uint64_t> seen;
  // The walk starts at the root table with an empty prefix and depth 0; `seen` collects the table
  // offsets already walked.
  return ListDir(8, "", 0, seen, visit);
}

bool PakReader::ListDir(uint64_t tableOffset, const std::string& prefix, size_t depth, std::vector<uint64_t>& seen,
                        const std::function<void(const std::string&, uint32_t)>& visit) {
  // A table reached twice (a loop, or two entries sharing one table) is
  // walked once; the depth limit keeps a long chain off the stack.
  constexpr size_t kMaxDepth = 128;
  if (std::find(seen.begin(), seen.end(), tableOffset) != seen.end()) return true;
  if (depth >= kMaxDepth) return false;
  seen.push_back(tableOffset);
  Table table;
  if (!ReadTable(tableOffset, table)) return false;
  bool ok = true;
  for (size_t i = 0; i < table.DirCount(); ++i) {
    Entry e = table.Dir(i);
    // The recursive call comes before `&& ok`, so every subdirectory is still walked after one
    // fails, and `ok` keeps the failure.
    ok = ListDir(e.first, prefix + std::string(e.name) + "|", depth + 1, seen, visit) && ok;
  }
  for (size_t i = 0; i < table.FileCount(); ++i) {
    Entry e = table.File(i);
    // Files are passed their size field; their offsets are not passed on.
    visit(prefix + std::string(e.name), e.second);
  }
  return ok;
}

}  // namespace velmora
