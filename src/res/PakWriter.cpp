/*
 * Builds .pak archives in the layout PakReader reads. Members are gathered into a tree of Dir
 * nodes, and Emit writes the archive in one pass. AddMember and AddFileMember check every name and
 * create folders along the way; a file member keeps only a path and size until Emit streams it.
 * Emit assigns each table offset and data base depth first, writes the header and all tables as
 * one block, then writes member bytes in the same folder order. Build and WriteFile differ only in
 * the Sink that receives those bytes.
 */
#include "res/PakWriter.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/ByteOrder.h"
#include "platform/Files.h"
#include "platform/TextEncoding.h"
#include "res/PakReader.h"
#include "res/ResourceStream.h"

namespace velmora {

// One folder: its subfolders and files stay in insertion order, which becomes table order in the
// archive.
struct PakWriter::Dir {
  std::string name;
  std::vector<std::unique_ptr<Dir>> dirs;
  struct File {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string sourcePath;  // when not empty, the bytes come from this file
    // The byte count Emit writes and records for the member; for a source file it is the size
    // taken when the file was added.
    uint64_t size = 0;
  };
  std::vector<File> files;
  // Filled while laying out.
  uint64_t tableOffset = 0;
  uint64_t dataBase = 0;
};

// Where the archive's bytes go: memory or a file.
struct PakWriter::Sink {
  // Returns false when the bytes could not be taken; Emit stops at the first false.
  std::function<bool(const void*, size_t)> write;
};

namespace {

void PutEntry(std::vector<uint8_t>& out, const std::string& name, uint32_t first, uint32_t second) {
  // Names arriving here have passed CheckName (at most 31 bytes), so the zeroed field keeps a NUL
  // after them.
  uint8_t bytes[PakReader::kNameSize] = {};
  std::memcpy(bytes, name.data(), name.size());
  out.insert(out.end(), bytes, bytes + sizeof bytes);
  platform::PutField(out, first, 4);
  platform::PutField(out, second, 4);
}

void SetError(std::string* error, const std::string& message) {
  if (error) *error = message;
}

// Splits at every real separator. Example: "a||b" yields an empty middle part, which CheckName
// then refuses.
std::vector<std::string_view> SplitInnerPath(std::string_view innerPath) {
  std::vector<std::string_view> parts;
  size_t pos = 0;
  for (;;) {
    size_t bar = FindPathSeparator(innerPath, '|', pos);
    if (bar == std::string_view::npos) {
      parts.push_back(innerPath.substr(pos));
      return parts;
    }
    parts.push_back(innerPath.substr(pos, bar - pos));
    pos = bar + 1;
  }
}

}  // namespace

PakWriter::PakWriter() : root_(std::make_unique<Dir>()) {}
PakWriter::~PakWriter() = default;

// Returns an empty string when the name is acceptable, otherwise the reason. The 31-byte limit
// leaves room in the 32-byte field for the terminating NUL.
std::string PakWriter::CheckName(std::string_view name) {
  if (name.empty()) return "empty name";
  if (name.size() > PakReader::kNameSize - 1) return "name longer than 31 bytes";
  if (name.find('\0') != std::string_view::npos) return "name holds a NUL byte";
  if (FindPathSeparator(name, '|') != std::string_view::npos) return "name holds '|'";
  return "";
}

PakWriter::Dir* PakWriter::FindOrAddDir(std::string_view innerDirPath, std::string* error) {
  Dir* dir = root_.get();
  if (innerDirPath.empty()) return dir;
  for (std::string_view part : SplitInnerPath(innerDirPath)) {
    std::string problem = CheckName(part);
    if (!problem.empty()) {
      SetError(error, problem + ": '" + std::string(part) + "'");
      return nullptr;
    }
    Dir* next = nullptr;
    for (auto& d : dir->dirs) {
      // Folders match without ASCII case, as in PakReader, where "BG" and "bg" could not be told
      // apart. An exact match is reused; a match that differs only in case is refused.
      if (platform::EqualsAsciiNoCase(d->name, part)) {
        if (d->name != part) {
          SetError(error, "folder names differ only in case: '" + d->name + "' and '" + std::string(part) + "'");
          return nullptr;
        }
        next = d.get();
        break;
      }
    }
    // A missing folder is created, so "a|b|c.txt" creates a and b as needed.
    if (!next) {
      dir->dirs.push_back(std::make_unique<Dir>());
      next = dir->dirs.back().get();
      next->name = std::string(part);
    }
    dir = next;
  }
  return dir;
}

bool PakWriter::AddDirectory(std::string_view innerPath, std::string* error) {
  return FindOrAddDir(innerPath, error) != nullptr;
}

bool PakWriter::AddMember(std::string_view innerPath, std::vector<uint8_t> bytes, std::string* error) {
  // The last real separator (a '|' inside a two-byte character is not one).
  size_t last = std::string_view::npos;
  for (size_t i = FindPathSeparator(innerPath, '|'); i != std::string_view::npos;
       i = FindPathSeparator(innerPath, '|', i + 1)) {
    last = i;
  }
  // With no separator, the member goes into the root folder.
  std::string_view dirPath = last == std::string_view::npos ? std::string_view() : innerPath.substr(0, last);
  std::string_view name = last == std::string_view::npos ? innerPath : innerPath.substr(last + 1);
  std::string problem = CheckName(name);
  if (!problem.empty()) {
    SetError(error, problem + ": '" + std::string(name) + "'");
    return false;
  }
  Dir* dir = FindOrAddDir(dirPath, error);
  if (!dir) return false;
  // The reader's FindFile returns the first caseless match, so a second member with such a name
  // could never be found.
  for (const auto& f : dir->files) {
    if (platform::EqualsAsciiNoCase(f.name, name)) {
      SetError(error, "member exists already (names compare without case): '" + std::string(innerPath) + "'");
      return false;
    }
  }
  Dir::File file;
  file.name = std::string(name);
  file.size = bytes.size();
  file.bytes = std::move(bytes);
  dir->files.push_back(std::move(file));
  return true;
}

bool PakWriter::AddFileMember(std::string_view innerPath, const std::string& sourcePath, std::string* error) {
  struct stat st {};
  // Only a regular file is accepted; its size is taken now and fixes the layout Emit will write.
  if (stat(sourcePath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    SetError(error, "cannot read '" + sourcePath + "'");
    return false;
  }
  // An empty member is added first, so the name and duplicate checks run once, through AddMember.
  if (!AddMember(innerPath, std::vector<uint8_t>(), error)) return false;
  // AddMember appended the file to its folder; find it again to fill it in.
  size_t last = std::string_view::npos;
  for (size_t i = FindPathSeparator(innerPath, '|'); i != std::string_view::npos;
       i = FindPathSeparator(innerPath, '|', i + 1)) {
    last = i;
  }
  // AddMember just succeeded on the same folder path, so this lookup finds that folder, and back()
  // is the new member.
  Dir* dir = FindOrAddDir(last == std::string_view::npos ? std::string_view() : innerPath.substr(0, last), error);
  Dir::File& file = dir->files.back();
  file.sourcePath = sourcePath;
  file.size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool PakWriter::Emit(Sink& sink, std::string* error) const {
  // Lay out the tables depth first after the header, then the data in the
  // same order.
  std::vector<Dir*> order;
  std::function<void(Dir*)> collect = [&](Dir* d) {
    order.push_back(d);
    for (auto& sub : d->dirs) collect(sub.get());
  };
  collect(root_.get());
  // Tables start after the 8-byte header; each takes two 4-byte counts plus 40 bytes per entry.
  // Example: a root with one folder and two files takes 8 + 120 = 128 bytes, so the folder's table
  // starts at 136.
  uint64_t offset = 8;
  for (Dir* d : order) {
    d->tableOffset = offset;
    offset += 8 + PakReader::kEntrySize * (d->dirs.size() + d->files.size());
  }
  // Data follows all tables. Each folder's data base is where its first file begins, and its files
  // are packed back to back.
  for (Dir* d : order) {
    d->dataBase = offset;
    for (const auto& f : d->files) offset += f.size;
  }
  // Offsets and sizes are stored in 32 bits, so the whole archive must end within 4 GiB; this is
  // checked before anything is written.
  if (offset > UINT32_MAX) {
    SetError(error, "archive would be larger than 4 GiB");
    return false;
  }
  std::vector<uint8_t> head;
  head.insert(head.end(), {'P', 'A', 'C', 'K'});
  platform::PutField(head, static_cast<uint32_t>(root_->dataBase), 4);
  for (Dir* d : order) {
    platform::PutField(head, static_cast<uint32_t>(d->dirs.size()), 4);
    for (auto& sub : d->dirs) {
      PutEntry(head, sub->name, static_cast<uint32_t>(sub->tableOffset), static_cast<uint32_t>(sub->dataBase));
    }
    platform::PutField(head, static_cast<uint32_t>(d->files.size()), 4);
    // rel is each file's offset from its folder's data base, which PakReader adds back to locate
    // the file.
    uint64_t rel = 0;
    for (const auto& f : d->files) {
      PutEntry(head, f.name, static_cast<uint32_t>(rel), static_cast<uint32_t>(f.size));
      rel += f.size;
    }
  }
  if (!sink.write(head.data(), head.size())) {
    SetError(error, "write failed");
    return false;
  }
  std::vector<uint8_t> buffer(1 << 16);
  for (Dir* d : order) {
    for (const auto& f : d->files) {
      if (f.sourcePath.empty()) {
        if (!sink.write(f.bytes.data(), f.bytes.size())) {
          SetError(error, "write failed");
          return false;
        }
        continue;
      }
      FILE* in = std::fopen(f.sourcePath.c_str(), "rb");
      if (!in) {
        SetError(error, "cannot read '" + f.sourcePath + "'");
        return false;
      }
      uint64_t left = f.size;
      bool ok = true;
      // Exactly the size recorded at add time is read. A file that shrank fails here, and bytes
      // added to a file that grew are not copied, so the written layout stays consistent.
      while (ok && left > 0) {
        size_t want = left < buffer.size() ? static_cast<size_t>(left) : buffer.size();
        size_t got = std::fread(buffer.data(), 1, want, in);
        if (got != want) {
          SetError(error, "'" + f.sourcePath + "' changed while it was packed");
          ok = false;
        } else if (!sink.write(buffer.data(), got)) {
          SetError(error, "write failed");
          ok = false;
        }
        left -= got;
      }
      // The file is closed on both the success and failure paths before any error is returned.
      std::fclose(in);
      if (!ok) return false;
    }
  }
  return true;
}

bool PakWriter::Build(std::vector<uint8_t>& out, std::string* error) const {
  out.clear();
  // Build collects into memory, and its sink never fails.
  Sink sink{[&](const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
    return true;
  }};
  return Emit(sink, error);
}

bool PakWriter::WriteFile(const std::string& path, std::string* error) const {
  platform::AtomicFileWriter writer;
  if (!writer.Open(path)) {
    SetError(error, "cannot create '" + path + "'");
    return false;
  }
  Sink sink{[&](const void* p, size_t n) { return writer.Write(p, n); }};
  // An Emit failure returns before Commit is called.
  if (!Emit(sink, error)) return false;
  if (!writer.Commit()) {
    SetError(error, "cannot write '" + path + "'");
    return false;
  }
  return true;
}

}  // namespace velmora
