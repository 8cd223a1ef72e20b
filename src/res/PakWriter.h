// PakWriter: builds a .pak archive that PakReader and CResourceStream read.
//
// Members are added by inner path (Shift-JIS names joined by '|'); folders
// are created on the way. Directory tables are written depth first after the
// header, then the members' data, each directory's files together, so every
// directory has a data base of its own. Names must be 1 to 31 bytes without
// NUL or '|'; two names in one folder that differ only in ASCII case are
// refused, since the reader would only ever find the first. Used by
// velmora-tool and by tests to make fixtures; one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

class PakWriter {
 public:
  PakWriter();
  ~PakWriter();
  PakWriter(const PakWriter&) = delete;
  PakWriter& operator=(const PakWriter&) = delete;

  // Adds a member holding `bytes`. False (with a message in `error`) when a
  // name is not acceptable or the member exists already.
  bool AddMember(std::string_view innerPath, std::vector<uint8_t> bytes, std::string* error = nullptr);
  bool AddMember(std::string_view innerPath, std::string_view bytes, std::string* error = nullptr) {
    return AddMember(innerPath, std::vector<uint8_t>(bytes.begin(), bytes.end()), error);
  }
  // Adds a member whose bytes are copied from a file on this system when the
  // archive is written.
  bool AddFileMember(std::string_view innerPath, const std::string& sourcePath, std::string* error = nullptr);
  // Adds an (empty) folder.
  bool AddDirectory(std::string_view innerPath, std::string* error = nullptr);

  // The whole archive in memory.
  bool Build(std::vector<uint8_t>& out, std::string* error = nullptr) const;
  // Writes the archive to a path on this system, replacing it only when the
  // whole archive was written.
  bool WriteFile(const std::string& path, std::string* error = nullptr) const;

  // Checks one name; an empty result means it is acceptable.
  static std::string CheckName(std::string_view name);

 private:
  struct Dir;
  struct Sink;
  Dir* FindOrAddDir(std::string_view innerDirPath, std::string* error);
  bool Emit(Sink& sink, std::string* error) const;

  std::unique_ptr<Dir> root_;
};

}  // namespace velmora
