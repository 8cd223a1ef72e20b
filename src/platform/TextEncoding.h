// Text encoding: the game keeps Shift-JIS (code page 932) bytes everywhere
// and converts only at the edges: fonts, file names on disk, terminal output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::platform {

// First byte of a two-byte character: 0x81-0x9F or 0xE0-0xFC.
constexpr bool IsSjisLeadByte(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
// Second byte of a two-byte character: 0x40-0x7E or 0x80-0xFC.
constexpr bool IsSjisTrailByte(uint8_t c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// Shift-JIS to UTF-8. Bytes that do not form a character become U+FFFD, so
// the result is always valid UTF-8.
std::string SjisToUtf8(std::string_view sjis);

// UTF-8 to Shift-JIS; nullopt when the input is not valid UTF-8 or holds a
// character that code page 932 cannot represent.
std::optional<std::string> Utf8ToSjis(std::string_view utf8);

// Equal but for the case of ASCII letters; every other byte (Shift-JIS
// ones included) must match exactly. Names of files, keys, fonts, filters.
inline bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The text with every byte 'A'..'Z' made small, byte by byte as
// EqualsAsciiNoCase compares (so also such a byte that is the second of a
// Shift-JIS character); every other byte stays as it is.
inline std::string ToLowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// True when the bytes are valid UTF-8.
bool IsValidUtf8(std::string_view bytes);

}  // namespace velmora::platform
