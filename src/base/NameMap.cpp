#include "base/NameMap.h"

#include <cstring>

#include "platform/TextEncoding.h"

namespace velmora {

bool NameEquals(std::string_view a, std::string_view b) { return platform::EqualsAsciiNoCase(a, b); }

uint32_t NameByteSum(std::string_view key) {
  uint32_t sum = 0;
  for (unsigned char c : key) sum += c;
  return sum;
}

size_t NameFoldedHash(std::string_view key) { return DigestName(key).foldedHash; }

namespace {

constexpr uint64_t kOnes = 0x0101010101010101u;
constexpr uint64_t kHighBits = 0x8080808080808080u;

// The eight bytes of `w` with ASCII capitals made small, all at once.
uint64_t FoldCapitals(uint64_t w) {
  const uint64_t low7 = w & ~kHighBits;
  const uint64_t fromA = low7 + (0x80 - 'A') * kOnes;      // high bit where low7 >= 'A'
  const uint64_t pastZ = low7 + (0x80 - 'Z' - 1) * kOnes;  // high bit where low7 > 'Z'
  const uint64_t capitals = fromA & ~pastZ & ~w & kHighBits;
  return w | (capitals >> 2);  // 0x80 >> 2 is the 0x20 between 'A' and 'a'
}

// The sum of the eight bytes of `w`.
uint32_t ByteSum(uint64_t w) {
  constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FFu;
  const uint64_t pairs = (w & kEvenBytes) + ((w >> 8) & kEvenBytes);  // four sums of at most 510
  return static_cast<uint32_t>((pairs * 0x0001000100010001u) >> 48);
}

}  // namespace

NameKeyDigest DigestName(std::string_view key) {
  // Eight bytes at a time: keys are short, and a byte at a time made this
  // the dearest part of filling a large label table.
  uint32_t sum = 0;
  uint64_t h = 0x9E3779B97F4A7C15u ^ key.size();
  const char* p = key.data();
  for (size_t left = key.size(); left > 0;) {
    const size_t take = left < 8 ? left : 8;
    uint64_t w = 0;
    std::memcpy(&w, p, take);  // the bytes of the key in memory order; zeros after its end
    sum += ByteSum(w);
    h = (h ^ FoldCapitals(w)) * 0xFF51AFD7ED558CCDu;
    h ^= h >> 32;
    p += take;
    left -= take;
  }
  h *= 0xC4CEB9FE1A85EC53u;
  return {sum, static_cast<size_t>(h ^ (h >> 29))};
}

}  // namespace velmora
