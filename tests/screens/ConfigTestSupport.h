// A game folder for the configuration screen's tests: Screen.pak with a
// 225-line Config layout (the demo's geometry), small pictures, a real hue
// ring, ScrollBar thumbs and a system-voice table; the working folder moves
// into it and the save root into a folder of its own for the scope.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/AppContext.h"
#include "res/PakWriter.h"
#include "screens/ColorPicker.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

namespace velmora::test {

// One row of the test layout table; ConfigLayoutText writes the fields out in this order, and
// `picture` is empty for every kind but sprite.
struct ConfigLine {
  const char* kind;  // sprite, hit, bar, list, picker, string
  int x, y, w, h;
  const char* picture;  // sprites only
};

// Line n (from 1) of the test layout.
inline ConfigLine ConfigLayoutLine(int n) {
  auto in = [n](int a, int b) { return n >= a && n <= b; };
  const int i5 = n >= 5 && n <= 7 ? n - 5 : n >= 8 && n <= 10 ? n - 8 : n - 11;
  if (n == 1) return {"sprite", 0, 0, 1024, 576, "bg.png"};
  if (in(5, 7)) return {"sprite", 300 + 170 * i5, 16, 160, 40, "tab.png"};
  if (in(8, 10)) return {"sprite", 300 + 170 * i5, 16, 160, 40, "mark.png"};
  if (in(11, 13)) return {"sprite", 300 + 170 * i5, 16, 160, 40, "hl.png"};
  if (in(14, 17)) return {"sprite", 404 + 152 * (n - 14), 528, 144, 38, "tab.png"};
  if (in(18, 21)) return {"sprite", 404 + 152 * (n - 18), 528, 144, 38, "hl.png"};
  if (in(22, 24)) return {"hit", 300 + 170 * (n - 22) + 4, 20, 152, 32, ""};
  if (in(25, 28)) return {"hit", 404 + 152 * (n - 25) + 4, 532, 136, 30, ""};
  if (in(30, 41)) return {"sprite", 250 + 120 * ((n - 30) % 2), 124 + 52 * ((n - 30) / 2), 110, 30, "hl.png"};
  if (in(42, 53)) return {"sprite", 250 + 120 * ((n - 42) % 2), 124 + 52 * ((n - 42) / 2), 110, 30, "mark.png"};
  if (n == 54) return {"bar", 250, 440, 230, 24, ""};
  if (in(55, 66)) return {"hit", 250 + 120 * ((n - 55) % 2), 124 + 52 * ((n - 55) / 2), 110, 30, ""};
  if (in(70, 73)) return {"bar", 680, 118 + 40 * (n - 70), 240, 24, ""};
  if (n == 74) return {"list", 680, 276, 200, 22, ""};
  if (n == 75) return {"hit", 884, 276, 24, 22, ""};
  if (in(77, 78)) return {"sprite", 680 + 120 * (n - 77), 370, 110, 30, "hl.png"};
  if (in(79, 80)) return {"sprite", 680 + 120 * (n - 79), 370, 110, 30, "mark.png"};
  if (n == 81) return {"bar", 680, 420, 240, 24, ""};
  if (n == 82) return {"bar", 680, 466, 240, 24, ""};
  if (in(83, 84)) return {"hit", 680 + 120 * (n - 83), 370, 110, 30, ""};
  if (in(101, 114)) return {"sprite", 44 + 476 * ((n - 101) / 7) + 336, 124 + 52 * ((n - 101) % 7), 110, 30, "hl.png"};
  if (in(115, 128)) return {"bar", 44 + 476 * ((n - 115) / 7) + 140, 127 + 52 * ((n - 115) % 7), 180, 24, ""};
  if (in(129, 142)) return {"hit", 44 + 476 * ((n - 129) / 7) + 336, 124 + 52 * ((n - 129) % 7), 110, 30, ""};
  if (in(174, 188)) return {"sprite", 44 + 200 * ((n - 174) / 5), 124 + 56 * ((n - 174) % 5), 190, 34, "mark.png"};
  if (n == 190) return {"picker", 664, 110, 300, 300, ""};
  if (in(191, 205)) return {"string", 44 + 200 * ((n - 191) / 5) + 30, 124 + 56 * ((n - 191) % 5) + 4, 156, 26, ""};
  if (in(206, 220)) return {"hit", 44 + 200 * ((n - 206) / 5), 124 + 56 * ((n - 206) % 5), 190, 34, ""};
  if (n == 224) return {"sprite", 670, 443, 28, 28, "check.png"};
  if (n == 225) return {"hit", 664, 440, 300, 34, ""};
  // Every unlisted line (2-4, 29, 67-69, 76, 85-100, 143-173, 189, 221-223) becomes a 1 x 1
  // blank.png sprite, so the table has all 225 lines with none missing.
  return {"sprite", 0, 0, 1, 1, "blank.png"};
}

inline std::string ConfigLayoutText() {
  std::string text;
  for (int n = 1; n <= 225; ++n) {
    const ConfigLine l = ConfigLayoutLine(n);
    text += "l" + std::to_string(n) + "," + l.kind + "," + std::to_string(l.x) + "," + std::to_string(l.y) + "," +
            std::to_string(l.w) + "," + std::to_string(l.h) + "," + l.picture + "\n";
  }
  return text;
}

// The centre of a layout line's rectangle.
inline void LineCentre(int n, int& x, int& y) {
  const ConfigLine l = ConfigLayoutLine(n);
  x = l.x + l.w / 2;
  y = l.y + l.h / 2;
}

// Builds Screen.pak in a temporary folder, then moves the working folder into it and points the
// save root at a second temporary folder until destruction.
class ScopedConfigGame {
 public:
  // `withLayout` false leaves the Config folder without its table.
  explicit ScopedConfigGame(bool withLayout = true) {
    PakWriter pak;
    // `colourAt` returns 0xAARRGGBB for each pixel. The picture is written as a PNG in dir_ and
    // then added to the pak under the Config folder.
    auto picture = [&](const std::string& name, int w, int h, auto colourAt) {
      std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const uint32_t c = colourAt(x, y);
          uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
          // Unpacks ARGB into RGBA byte order: 0x80FFE060 becomes R 0xFF, G 0xE0, B 0x60, A 0x80.
          p[0] = (c >> 16) & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = c & 0xFF, p[3] = c >> 24;
        }
      }
      const std::string file = dir_ / name;
      ASSERT_TRUE(WritePngRgba(file, rgba.data(), w, h));
      ASSERT_TRUE(pak.AddFileMember("Config|" + name, file));
    };
    // Blue rises by one for every 64 of x + y. At the far corner (1023 + 575) / 64 = 24, so blue
    // goes from 0x40 to 0x58 and never carries into green.
    picture("bg.png", 1024, 576, [](int x, int y) { return 0xFF202040u + static_cast<uint32_t>((x + y) / 64); });
    picture("blank.png", 1, 1, [](int, int) { return 0u; });
    picture("tab.png", 160, 40, [](int, int) { return 0xFF406080u; });
    picture("hl.png", 110, 30, [](int, int) { return 0x80FFE060u; });
    // A 3-px opaque white frame around a fully transparent 110 x 30 interior.
    picture("mark.png", 110, 30, [](int x, int y) { return x < 3 || y < 3 || x > 106 || y > 26 ? 0xFFFFFFFFu : 0u; });
    picture("check.png", 28, 28, [](int, int) { return 0xFF30C030u; });
    picture("ScrollBar1.png", 20, 48, [](int, int y) { return y < 24 ? 0xFFF6C560u : 0xFFA07020u; });
    picture("ScrollBar2.png", 20, 48, [](int, int y) { return y < 24 ? 0xFFB9ACECu : 0xFF6050A0u; });
    // An opaque ring whose squared distance from (10, 10) lies between 36 and 64, that is a radius
    // of 6 to 8 px.
    picture("cursor.png", 20, 20, [](int x, int y) {
      const int d = (x - 10) * (x - 10) + (y - 10) * (y - 10);
      return d <= 64 && d >= 36 ? 0xFFFFFFFFu : 0u;
    });
    // The ring's colour at the pointer angle a is the picker's hue a + 180.
    picture("colorpicker.png", 300, 300, [](int x, int y) {
      // 149.5 is the middle of pixels 0-299, and only radii from 112 to 148 are painted. atan2 in
      // degrees runs from -180 to 180, so adding 180 gives 0-360. A pixel straight right of the
      // centre gets hue 180, and one straight above gets hue 90.
      const float dx = x - 149.5f, dy = y - 149.5f;
      const float r = std::sqrt(dx * dx + dy * dy);
      if (r > 148 || r < 112) return 0u;
      return 0xFF000000u | PureHueColour(std::atan2(dy, dx) * 180.0f / 3.14159265f + 180.0f);
    });
    // Every other member is still written when the layout is left out.
    if (withLayout) {
      EXPECT_TRUE(pak.AddMember("Config|layout.csv", ConfigLayoutText()));
    }
    EXPECT_TRUE(pak.AddMember("SystemVoice|SystemVoice.csv", "sys_config,cfg\nsys_title,title\n"));
    // The yes/no box: "yes" is hit area 5, at (372, 318)-(492, 350) once centred.
    std::vector<uint8_t> box(400 * 160 * 4, 0xFF);
    EXPECT_TRUE(WritePngRgba(dir_ / "box.png", box.data(), 400, 160));
    EXPECT_TRUE(pak.AddFileMember("msgbox|box.png", dir_ / "box.png"));
    // Centring on a 1024 x 576 screen puts the box at ((1024 - 400) / 2, (576 - 160) / 2) = (312,
    // 208). The "yes" offset (60, 110) then lands at (372, 318), and "no" (area 8) at (532, 318).
    EXPECT_TRUE(pak.AddMember("msgbox|mbyesno.csv",
                              "1,back,0,0,400,160,box.png\n2,text,20,16,360,80,\n3,,0,0,0,0,\n4,,0,0,0,0,\n"
                              "5,yes,60,110,120,32,\n6,,0,0,0,0,\n7,,0,0,0,0,\n8,no,220,110,120,32,\n"));
    EXPECT_TRUE(pak.WriteFile(dir_ / "Screen.pak"));
    // getcwd returns the buffer itself on success, so this checks that the folder to return to was
    // saved.
    EXPECT_EQ(getcwd(previous_, sizeof previous_), previous_);
    EXPECT_EQ(chdir(dir_.path().c_str()), 0);
    // The save root is given with a trailing slash.
    SetSaveRoot(saveRoot_.path() + "/");
  }
  // Runs before the TempDir members are destroyed, so the working folder has already left dir_
  // when that folder goes away.
  ~ScopedConfigGame() {
    SetSaveRoot("");
    EXPECT_EQ(chdir(previous_), 0);
  }
  std::string ConfigFile() const { return saveRoot_ / "Config.dat"; }

 private:
  TempDir dir_;
  TempDir saveRoot_;
  // Filled by getcwd in the constructor and read by chdir in the destructor.
  char previous_[PATH_MAX] = {};
};

}  // namespace velmora::test
