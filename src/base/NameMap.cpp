#include "base/NameMap.h"

#include "platform/TextEncoding.h"

namespace velmora {

bool NameEquals(std::string_view a, std::string_view b) { return platform::EqualsAsciiNoCase(a, b); }

uint32_t NameByteSum(std::string_view key) {
  uint32_t sum = 0;
  for (unsigned char c : key) sum += c;
  return sum;
}

size_t NameFoldedHash(std::string_view key) {
  // FNV-1a over the bytes with ASCII letters in lower case.
  uint64_t h = 0xCBF29CE484222325u;
  for (unsigned char c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
    h = (h ^ c) * 0x100000001B3u;
  }
  return static_cast<size_t>(h);
}

}  // namespace velmora
