/*
 * Parses INI text into ordered sections of ordered key/value pairs and answers lookups by a
 * linear, case-insensitive search. Load reads the whole file and hands the bytes to Parse. GetInt
 * goes through GetString and then ParseProfileInt. GetPrivateProfileInt builds and loads a fresh
 * IniFile on every call.
 */
#include "platform/IniFile.h"

#include "platform/Files.h"
#include "platform/TextEncoding.h"

namespace velmora::platform {

namespace {

// Every byte at or below space, control characters included, counts as blank.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// 99 is at least any base, so a non-alphanumeric character ends the digit loop; letters run from
// 10 to 35.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

}  // namespace

bool IniFile::Load(const std::string& path) {
  // Cleared before the read, so a failed load leaves no sections from an earlier file.
  sections_.clear();
  auto bytes = ReadWholeFile(path);
  if (!bytes) return false;
  Parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  return true;
}

void IniFile::Parse(std::string_view text) {
  sections_.clear();
  Section* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    // Splitting at CR or LF alone turns CRLF into a line followed by an empty one, which is then
    // skipped.
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      // A header without ']' takes the rest of the line as its name: "[Sound" names "Sound".
      std::string_view name = Trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
      current = nullptr;
      // A repeated header reopens the earlier section, so its new keys join the old ones; pointers
      // into sections_ stay in use only until the next push_back, and current is reset at every
      // header.
      for (auto& s : sections_) {
        if (EqualsAsciiNoCase(s.name, name)) current = &s;
      }
      if (!current) {
        sections_.push_back({std::string(name), {}});
        current = &sections_.back();
      }
      continue;
    }
    // Lines before the first header are dropped.
    if (!current) continue;
    size_t eq = line.find('=');
    // A line without '=' becomes a key with an empty value, which GetInt answers with the default.
    std::string_view key = Trim(eq == std::string_view::npos ? line : line.substr(0, eq));
    std::string_view value = eq == std::string_view::npos ? std::string_view() : Trim(line.substr(eq + 1));
    // Quotes must match: "abc' keeps both, and a lone quote character stays as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    bool present = false;
    for (auto& [k, v] : current->entries) {
      if (EqualsAsciiNoCase(k, key)) present = true;
    }
    if (!present) current->entries.emplace_back(std::string(key), std::string(value));
  }
}

std::optional<std::string> IniFile::GetString(std::string_view section, std::string_view key) const {
  for (const auto& s : sections_) {
    if (!EqualsAsciiNoCase(s.name, section)) continue;
    for (const auto& [k, v] : s.entries) {
      if (EqualsAsciiNoCase(k, key)) return v;
    }
  }
  return std::nullopt;
}

int32_t IniFile::GetInt(std::string_view section, std::string_view key, int32_t defaultValue) const {
  auto value = GetString(section, key);
  // An empty value gives the default, but a non-numeric value such as "abc" gives 0.
  if (!value || value->empty()) return defaultValue;
  return ParseProfileInt(*value);
}

// Example: " -0x1F" skips the blank, flips to negative, takes base 16, reads 1 and F as 31 and
// returns -31; repeated signs toggle, so "--5" gives 5, and "0x" alone gives 0.
int32_t ParseProfileInt(std::string_view value) {
  size_t i = 0;
  while (i < value.size() && static_cast<unsigned char>(value[i]) <= ' ') ++i;
  bool negative = false;
  while (i < value.size() && (value[i] == '+' || value[i] == '-')) {
    if (value[i] == '-') negative = !negative;
    ++i;
  }
  int base = 10;
  if (i + 1 < value.size() && value[i] == '0') {
    char p = value[i + 1];
    if (p == 'x' || p == 'X') base = 16;
    if (p == 'o' || p == 'O') base = 8;
    if (p == 'b' || p == 'B') base = 2;
    if (base != 10) i += 2;
  }
  uint32_t result = 0;
  for (; i < value.size(); ++i) {
    int d = DigitValue(value[i]);
    if (d >= base) break;
    // Unsigned arithmetic wraps modulo 2^32: "4294967297" gives 1.
    result = result * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
  }
  // Negation is done modulo 2^32, so "-1" becomes 0xFFFFFFFF and the cast turns it into -1.
  if (negative) result = 0u - result;
  return static_cast<int32_t>(result);
}

int32_t GetPrivateProfileInt(std::string_view section, std::string_view key, int32_t defaultValue,
                             const std::string& path) {
  IniFile ini;
  if (!ini.Load(path)) return defaultValue;
  return ini.GetInt(section, key, defaultValue);
}

}  // namespace velmora::platform
