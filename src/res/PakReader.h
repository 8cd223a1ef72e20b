// PakReader: walks the directory tables of a .pak archive.
//
// Layout (little-endian): "PACK", the data base of the root directory, then
// the root directory table. A directory table is a count of subdirectory
// entries, those entries, a count of file entries and those entries; every
// entry is 40 bytes: a NUL-terminated name in 32 bytes, then two 32-bit
// fields. For a subdirectory they are the absolute offset of its own table
// and the data base of its files; for a file, the offset of its data relative
// to the data base of its directory, and its size.
//
// Nothing is kept between lookups: every lookup walks the tables from the
// header. Tables are read through a small window of the file, so a table
// costs at most one read and neighbouring tables often none. Counts and
// offsets are checked against the file's length, so a damaged archive fails
// like a missing member. Used by CResourceStream (any thread, one reader per
// stream) and by velmora-tool.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileReadStream.h"

namespace velmora {

class PakReader {
 public:
  static constexpr size_t kEntrySize = 40;
  static constexpr size_t kNameSize = 32;

  struct Entry {
    std::string_view name;  // the stored bytes up to the first NUL (at most 32)
    uint32_t first = 0;     // subdirectory: table offset; file: data offset
    uint32_t second = 0;    // subdirectory: data base; file: size
  };

  // One directory table as read from the archive.
  class Table {
   public:
    size_t DirCount() const { return dirCount_; }
    size_t FileCount() const { return fileCount_; }
    Entry Dir(size_t i) const { return At(dirs_, i); }
    Entry File(size_t i) const { return At(files_, i); }
    // First entry whose name equals `name` without regard to ASCII case;
    // -1 when there is none.
    int FindDir(std::string_view name) const { return Find(dirs_, dirCount_, name); }
    int FindFile(std::string_view name) const { return Find(files_, fileCount_, name); }

   private:
    friend class PakReader;
    static Entry At(const std::vector<uint8_t>& bytes, size_t i);
    static int Find(const std::vector<uint8_t>& bytes, size_t count, std::string_view name);
    std::vector<uint8_t> dirs_;
    std::vector<uint8_t> files_;
    size_t dirCount_ = 0;
    size_t fileCount_ = 0;
  };

  PakReader() = default;
  ~PakReader();
  PakReader(const PakReader&) = delete;
  PakReader& operator=(const PakReader&) = delete;

  // Opens an archive (a game path) and checks its header.
  bool Open(std::string_view archivePath);
  void Close();

  // Finds the member named by `innerPath` (components joined by '|').
  // True with the member's absolute offset and size, which lie inside the
  // file.
  bool Locate(std::string_view innerPath, uint32_t& base, uint32_t& size);

  // Calls `visit` for every member, depth first, subdirectories before files
  // in table order, with the member's inner path (components joined by '|').
  // A directory reached twice (a loop) is not walked again. False when a
  // table could not be read; members already visited stay visited.
  bool List(const std::function<void(const std::string& innerPath, uint32_t size)>& visit);

  // Hands the open file over to the caller (for a stream); the reader is
  // closed afterwards.
  platform::FileReadStream Release();

  uint64_t FileLength() const { return fileLength_; }

 private:
  bool ReadTable(uint64_t offset, Table& table);
  // Copies `size` bytes at `offset` of the file through the window.
  bool ReadAt(uint64_t offset, void* out, size_t size);
  bool ListDir(uint64_t tableOffset, const std::string& prefix, size_t depth, std::vector<uint64_t>& seen,
               const std::function<void(const std::string&, uint32_t)>& visit);

  platform::FileReadStream file_;
  uint64_t fileLength_ = 0;
  uint32_t rootBase_ = 0;
  std::vector<uint8_t> window_;
  uint64_t windowOffset_ = 0;
};

}  // namespace velmora
