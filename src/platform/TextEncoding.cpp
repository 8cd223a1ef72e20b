/*
 * Converts between Shift-JIS (code page 932) and UTF-8 with iconv and checks UTF-8 by hand.
 * Convert drains iconv's output through a fixed buffer and either substitutes for bad input or
 * stops. SjisToUtf8 always substitutes, while Utf8ToSjis first validates its input with
 * IsValidUtf8 and then converts strictly.
 */
#include "platform/TextEncoding.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace velmora::platform {

namespace {

// Converts with iconv; on a bad sequence either substitutes (when
// `replacement` is given, skipping `skip` input bytes) or fails.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view in, const char* replacement) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  // A full buffer (E2BIG) is not an error: its contents are appended and the loop converts the
  // rest.
  std::vector<char> buf(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  bool ok = true;
  while (srcLeft > 0) {
    char* dst = buf.data();
    size_t dstLeft = buf.size();
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf.data(), static_cast<size_t>(dst - buf.data()));
    if (r != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    if (!replacement) {
      ok = false;
      break;
    }
    // EILSEQ or EINVAL: substitute one input byte and go on.
    out += replacement;
    // Exactly one input byte is skipped per substitution, so a broken two-byte character can yield
    // two replacements.
    ++src;
    --srcLeft;
    // This clears iconv's shift state after the skip, so the next conversion starts clean.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace

std::string SjisToUtf8(std::string_view sjis) {
  // Because a replacement is always given, nullopt here can only come from iconv_open failing, and
  // that yields an empty string.
  return Convert("UTF-8", "CP932", sjis, "\xEF\xBF\xBD").value_or(std::string());
}

std::optional<std::string> Utf8ToSjis(std::string_view utf8) {
  // Validating first means a later failure comes only from a character that code page 932 cannot
  // represent.
  if (!IsValidUtf8(utf8)) return std::nullopt;
  return Convert("CP932", "UTF-8", utf8, nullptr);
}

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    uint8_t c = static_cast<uint8_t>(bytes[i]);
    size_t len;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > bytes.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      uint8_t t = static_cast<uint8_t>(bytes[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // This rejects overlong forms (C0 80 decodes to 0, below the 0x80 minimum), surrogates (ED A0
    // 80 is 0xD800) and values above the Unicode range (F4 90 80 80 is 0x110000).
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

}  // namespace velmora::platform
