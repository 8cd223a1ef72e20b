// Start-up settings: an INI reader with the semantics the game expects of
// the system's profile functions.
//
// - Section and key names compare without regard to ASCII case; the first
//   occurrence of a section or key wins.
// - Values are trimmed; a value enclosed in matching quotes loses them.
// - GetInt: a missing file, section or key, or an empty value, gives the
//   default. Otherwise the value is read as an integer the system's way:
//   leading blanks, an optional sign, an optional 0x/0o/0b base prefix,
//   then digits up to the first one that does not belong (none gives 0);
//   the result wraps at 32 bits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::platform {

class IniFile {
 public:
  // Reads a file (a path on this system); false when it cannot be read, in
  // which case every lookup gives its default.
  bool Load(const std::string& path);
  void Parse(std::string_view text);

  std::optional<std::string> GetString(std::string_view section, std::string_view key) const;
  int32_t GetInt(std::string_view section, std::string_view key, int32_t defaultValue) const;

 private:
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
  };
  std::vector<Section> sections_;
};

// Reads one integer key of a section of an INI file (one-shot form).
int32_t GetPrivateProfileInt(std::string_view section, std::string_view key, int32_t defaultValue,
                             const std::string& path);

// The integer parse described above, on its own.
int32_t ParseProfileInt(std::string_view value);

}  // namespace velmora::platform
