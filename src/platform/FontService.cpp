/*
 * Lists font families and draws text for the game through fontconfig and FreeType, behind the
 * FontService interface that Fonts() hands out as one process-wide object. Names and text arrive
 * in Shift-JIS and are converted to UTF-8. Find resolves a name through Query in a fallback order
 * and caches the result per name. OpenFace then opens the FreeType face for the matched file and
 * index, and caches it too. RenderText measures the string in one pass to size the bitmap and
 * draws it in a second. One mutex guards both caches and the library, and faces stay open until
 * the service is destroyed.
 */
#include "platform/FontService.h"

#include <fontconfig/fontconfig.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

#include "platform/TextEncoding.h"

namespace velmora::platform {

namespace {

// The default face of the game's settings, a fixed-pitch Japanese Gothic,
// is served by this family (scripts/setup installs it).
constexpr const char* kFallbackFamily = "IPAGothic";

// Decodes UTF-8 (as SjisToUtf8 makes it) into code points; a broken
// sequence becomes U+FFFD.
std::vector<char32_t> CodePoints(std::string_view utf8) {
  std::vector<char32_t> out;
  const size_t n = utf8.size();
  for (size_t i = 0; i < n;) {
    const uint8_t c = static_cast<uint8_t>(utf8[i]);
    size_t extra;
    char32_t cp;
    // Lead bytes 110xxxxx, 1110xxxx and 11110xxx start sequences of two, three and four bytes. A
    // stray continuation byte or any other invalid lead becomes one U+FFFD, and the scan moves on
    // by one byte.
    if (c < 0x80) {
      extra = 0, cp = c;
    } else if ((c >> 5) == 6) {
      extra = 1, cp = c & 0x1F;
    } else if ((c >> 4) == 14) {
      extra = 2, cp = c & 0x0F;
    } else if ((c >> 3) == 30) {
      extra = 3, cp = c & 0x07;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // A sequence cut short by the end of the text yields one U+FFFD and ends decoding.
    if (n - i - 1 < extra) {
      out.push_back(0xFFFD);
      break;
    }
    // Each following byte adds its low six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    for (size_t k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

class FreeTypeFontService final : public FontService {
 public:
  FreeTypeFontService() {
    FcInit();
    // A failed FreeType init leaves library_ null. OpenFace, and so RenderText, then fail, while
    // family lookups still work.
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
  }
  ~FreeTypeFontService() override {
    // Faces are released before the library that owns them; null entries are cached failed opens.
    for (auto& [key, face] : faces_) {
      if (face) FT_Done_Face(face);
    }
    if (library_) FT_Done_FreeType(library_);
    // Releases fontconfig's caches, so that a leak check sees none.
    FcFini();
  }

  std::vector<std::string> InstalledFamilies() override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::set<std::string> names;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    if (set) {
      for (int i = 0; i < set->nfont; ++i) {
        FcChar8* family = nullptr;
        // A font can carry several family names, and each one is listed. Names that Shift-JIS
        // cannot hold are dropped, and the set sorts the rest and removes repeats.
        for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n) {
          if (auto sjis = Utf8ToSjis(reinterpret_cast<const char*>(family))) names.insert(*sjis);
        }
      }
      FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return std::vector<std::string>(names.begin(), names.end());
  }

  std::string ResolveFamily(std::string_view family) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // The returned name is the matched font's first family name, which may differ in spelling or
    // language from the name asked for.
    Match m = Find(family);
    return m.family;
  }

  bool RenderText(std::string_view family, std::string_view text, int emWidth, int emHeight,
                  CoverageBitmap& out) override {
    out = CoverageBitmap();
    // Sizes outside 1..4096 are refused before the lock is taken.
    if (emWidth < 1 || emHeight < 1 || emWidth > 4096 || emHeight > 4096) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    FT_Face face = OpenFace(Find(family));
    if (!face) return false;
    // The pixel size is set on every call because the cached face is shared by all callers.
    if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(emWidth), static_cast<FT_UInt>(emHeight)) != 0) return false;
    const std::vector<char32_t> chars = CodePoints(SjisToUtf8(text));
    // First pass: the advance, in 1/64 pixel.
    long advance = 0;
    // The first pass loads glyphs without rendering them, only to total their advances. A glyph
    // that fails to load is skipped in both passes, so it neither widens the bitmap nor draws.
    for (char32_t c : chars) {
      if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0) continue;
      advance += face->glyph->advance.x;
    }
    // Rounds up to whole pixels: an advance of 1000, which is 15.625 pixels, gives a width of 16.
    out.width = static_cast<int>((advance + 63) / 64);
    out.height = emHeight;
    // Text with no advance, such as an empty string, yields an empty bitmap and true.
    if (out.width < 1) {
      out = CoverageBitmap();
      return true;
    }
    out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
    // The ascent and descent share the em height in the font's proportion.
    const double ascender = face->ascender, descender = -static_cast<double>(face->descender);
    const double total = ascender + descender;
    // Example: ascender 880 and descender -120 with emHeight 24 put the baseline at round(24 * 880
    // / 1000) = 21 rows from the top. A face without these metrics uses seven eighths of the
    // height.
    const int baseline = total > 0 ? static_cast<int>(std::lround(emHeight * ascender / total)) : emHeight * 7 / 8;
    long pen = 0;
    for (char32_t c : chars) {
      if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) continue;
      const FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& bm = slot->bitmap;
      // pen / 64 drops the fraction of a pixel, so glyph positions are truncated, not rounded.
      const int left = static_cast<int>(pen / 64) + slot->bitmap_left;
      const int top = baseline - slot->bitmap_top;
      // Only 8-bit grey bitmaps are copied. A glyph in any other pixel mode still moves the pen
      // but draws nothing.
      if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
        for (unsigned row = 0; row < bm.rows; ++row) {
          const int y = top + static_cast<int>(row);
          if (y < 0 || y >= out.height) continue;
          const uint8_t* src = bm.buffer + static_cast<long>(row) * bm.pitch;
          for (unsigned col = 0; col < bm.width; ++col) {
            const int x = left + static_cast<int>(col);
            if (x < 0 || x >= out.width) continue;
            uint8_t& d = out.pixels[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)];
            // Taking the maximum merges overlapping glyphs instead of letting one overwrite
            // another; pixels that fall outside the bitmap are skipped.
            d = std::max(d, src[col]);
          }
        }
      }
      pen += slot->advance.x;
    }
    return true;
  }

 private:
  struct Match {
    std::string family;
    std::string file;
    int index = 0;
  };

  // Asks fontconfig for `family`; the match counts only when one of its
  // family names is the one asked for.
  static bool Query(const std::string& family, bool exact, Match& match) {
    FcPattern* pattern = FcPatternCreate();
    if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Only the loose query adds "monospace" and Japanese and accepts whatever fontconfig picks.
    // The exact query holds only the requested family, because fontconfig returns its best font
    // even for a name it does not know.
    if (!exact) {
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("monospace"));
      FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    }
    // These substitutions fill in configured aliases and defaults, which FcFontMatch expects to
    // have been applied.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found) return false;
    bool ok = false;
    FcChar8* name = nullptr;
    for (int n = 0; FcPatternGetString(found, FC_FAMILY, n, &name) == FcResultMatch; ++n) {
      if (!exact || EqualsAsciiNoCase(reinterpret_cast<const char*>(name), family)) {
        ok = true;
        break;
      }
    }
    FcChar8* file = nullptr;
    if (ok && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
      FcChar8* first = nullptr;
      FcPatternGetString(found, FC_FAMILY, 0, &first);
      match.family = first ? reinterpret_cast<const char*>(first) : "";
      match.file = reinterpret_cast<const char*>(file);
      int index = 0;
      // FC_INDEX picks the face inside a collection file; it stays 0 when the pattern has none.
      FcPatternGetInteger(found, FC_INDEX, 0, &index);
      match.index = index;
    } else {
      ok = false;
    }
    FcPatternDestroy(found);
    return ok;
  }

  Match Find(std::string_view familySjis) {
    std::string family = SjisToUtf8(familySjis);
    auto cached = matches_.find(family);
    // Results are cached by UTF-8 name, so each distinct name queries fontconfig only once for the
    // service's lifetime.
    if (cached != matches_.end()) return cached->second;
    Match m;
    // Tries the name itself, then kFallbackFamily, then fontconfig's monospace choice for
    // Japanese; an empty name skips the first step. When all three fail the Match stays empty, and
    // that empty result is cached too.
    if (!(!family.empty() && Query(family, true, m)) && !Query(kFallbackFamily, true, m)) Query("", false, m);
    matches_[family] = m;
    return m;
  }

  FT_Face OpenFace(const Match& m) {
    if (!library_ || m.file.empty()) return nullptr;
    auto key = std::make_pair(m.file, m.index);
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second;
    FT_Face face = nullptr;
    // A face that fails to open is cached as null, so its file is not tried again.
    if (FT_New_Face(library_, m.file.c_str(), m.index, &face) != 0) face = nullptr;
    faces_[key] = face;
    return face;
  }

  std::mutex mutex_;
  FT_Library library_ = nullptr;
  std::map<std::string, Match> matches_;
  std::map<std::pair<std::string, int>, FT_Face> faces_;
};

}  // namespace

FontService& Fonts() {
  // A function-local static: C++ builds it once on first call, even across threads, and destroys
  // it at exit.
  static FreeTypeFontService service;
  return service;
}

}  // namespace velmora::platform
