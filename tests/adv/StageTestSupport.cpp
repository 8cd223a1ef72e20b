/*
 * Builds the stage tests' game data once per program: PNGs drawn from colour functions go into
 * ADV/Picture.pak along with an SD layout text, and grey masks go into ADV/Mask.pak. One
 * long-lived PakWriter keeps the picture members, so AddStagePicture can append one and rewrite
 * the whole archive. The StageTest fixture makes the pictures before it builds a scene with a
 * visible, opaque stage. It drives the stage by moving the manual clock and ticking phases, and
 * compares sampled or cropped renders with goldens in the "adv" group.
 */
#include "adv/StageTestSupport.h"

#include <cstdio>
#include <filesystem>

#include "res/PakWriter.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

namespace velmora::test {

namespace {

using Rgb = uint32_t;

// An RGBA PNG of w x h whose pixel (x, y) is colour(x, y) (0xRRGGBB, or
// with `grey` the same level in every channel and alpha).
template <typename F>
std::string Png(const TempDir& dir, int w, int h, F colour, bool grey = false) {
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgb c = colour(x, y);
      uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      if (grey) {
        // Grey pictures use the colour's low byte as level and alpha alike, so 0x80 gives 128 in
        // all four channels.
        p[0] = p[1] = p[2] = p[3] = static_cast<uint8_t>(c);
      } else {
        p[0] = static_cast<uint8_t>(c >> 16);
        p[1] = static_cast<uint8_t>(c >> 8);
        p[2] = static_cast<uint8_t>(c);
        p[3] = 255;
      }
    }
  }
  // Every picture passes through this one scratch file, overwritten each call; only the bytes read
  // back leave the function.
  const std::string path = dir / "picture.png";
  EXPECT_TRUE(WritePngRgba(path, rgba.data(), w, h));
  return ReadFile(path);
}

}  // namespace

namespace {

// The picture archive's members so far, kept for AddStagePicture.
PakWriter& PicturePak() {
  // A function-local static, so members added by MakeStagePictures are still held when
  // AddStagePicture appends and rewrites the archive.
  static PakWriter pak;
  return pak;
}

}  // namespace

void MakeStagePictures(const std::string& folder) {
  static bool made = false;
  // Once made, later calls return at once, whatever folder they name.
  if (made) return;
  TempDir scratch;
  PakWriter& pictures = PicturePak();
  // Quadrants with a white grid every 256 pixels: panning and scaling show.
  pictures.AddMember("BG|bg_a.png", Png(scratch, 2048, 1152, [](int x, int y) -> Rgb {
                       if (x % 256 < 8 || y % 256 < 8) return 0xFFFFFF;
                       static const Rgb kQuadrant[4] = {0xC03C3C, 0x3CC03C, 0x3C3CC0, 0xC0C03C};
                       // x ≥ 1024 adds 1 and y ≥ 576 adds 2, so (1500, 100) takes entry 1 and
                       // (100, 1000) takes entry 2.
                       return kQuadrant[(x >= 1024) + 2 * (y >= 576)];
                     }));
  // Eight vertical bands with a dark line every 288 pixels.
  pictures.AddMember("BG|bg_b.png", Png(scratch, 2048, 1152, [](int x, int y) -> Rgb {
                       if (y % 288 < 8) return 0x101010;
                       static const Rgb kBand[8] = {0xFF8040, 0x80FF40, 0x4080FF, 0xFF40C0,
                                                    0x40FFFF, 0xFFFF40, 0x8040FF, 0xC0C0C0};
                       return kBand[x / 256];
                     }));
  pictures.AddMember("event|ev_a.png", Png(scratch, 1024, 576, [](int x, int y) -> Rgb {
                       // Red climbs as x / 4 (0 to 255 across 1024 columns) and green as y × 255 /
                       // 575 (255 on the last row); blue stays 0x80.
                       return static_cast<Rgb>(x / 4) << 16 | static_cast<Rgb>(y * 255 / 575) << 8 | 0x80;
                     }));
  // Eight horizontal bands of 144 pixels, each its own colour.
  pictures.AddMember("event|ev_tall.png", Png(scratch, 1024, 1152, [](int x, int y) -> Rgb {
                       const Rgb band = static_cast<Rgb>(y / 144);
                       // Red rises by 30 per band and green falls by 30, so band 7 (rows 1008 to
                       // 1151) has red 210 and green 45. The left half gets blue 0x40 and the
                       // right half 0xC0.
                       return (band * 30) << 16 | (255 - band * 30) << 8 | (x < 512 ? 0x40 : 0xC0);
                     }));
  // Chips: 400 x 300 (left half orange, right half teal, a white top band)
  // and a full-screen one.
  pictures.AddMember("Chip|c400.png", Png(scratch, 400, 300, [](int x, int y) -> Rgb {
                       if (y < 20) return 0xFFFFFF;
                       return x < 200 ? 0xF08020 : 0x20A0A0;
                     }));
  pictures.AddMember("Chip|full.png", Png(scratch, 1024, 576, [](int x, int y) -> Rgb {
                       return (x / 128 + y / 96) % 2 ? 0x6040C0 : 0xC0C0C0;
                     }));
  // The SD layout: a 96 x 64 frame, the area (8, 8, 80 x 48) and one 12 x 12
  // picture per animation folder; row n stands at (20 + n % 40, 10 + n % 7).
  std::string layout = "frame,0,0,0,96,64,frame.png\narea,0,8,8,80,48,\n";
  // Rows run from 3 to kSdLayoutRows inclusive, each a 12 x 12 p.png at (SdRowX(n), SdRowY(n));
  // row 45, for example, stands at (25, 13).
  for (int n = 3; n <= kSdLayoutRows; ++n) {
    layout += "s" + std::to_string(n) + ",0," + std::to_string(SdRowX(n)) + "," + std::to_string(SdRowY(n)) +
              ",12,12,p.png\n";
  }
  pictures.AddMember("sd_anime|layout.csv", layout);
  pictures.AddMember("sd_anime|frame.png", Png(scratch, 96, 64, [](int, int) -> Rgb { return 0x404040; }));
  for (int k = 0; k < 15; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "sd_anime|SD%02d|p.png", k);
    pictures.AddMember(name, Png(scratch, 12, 12, [k](int, int) -> Rgb { return 0x102030u * (k + 1) | 0x800000; }));
  }
  PakWriter masks;
  // A left-to-right ramp: column x has level x, from 0 to 255 across the 256 columns.
  masks.AddMember("grad.png", Png(
                                  scratch, 256, 144, [](int x, int) -> Rgb { return static_cast<Rgb>(x); }, true));
  // 255 inside x 32 to 95 and y 18 to 53, the middle half of the 128 x 72 picture each way; 0
  // elsewhere.
  masks.AddMember("shape.png",
                  Png(
                      scratch, 128, 72,
                      [](int x, int y) -> Rgb { return x >= 32 && x < 96 && y >= 18 && y < 54 ? 255 : 0; }, true));
  std::filesystem::create_directories(folder + "/ADV");
  std::string error;
  EXPECT_TRUE(pictures.WriteFile(folder + "/ADV/Picture.pak", &error)) << error;
  EXPECT_TRUE(masks.WriteFile(folder + "/ADV/Mask.pak", &error)) << error;
  // Set only after both archives have been written.
  made = true;
}

void AddStagePicture(const std::string& folder, const std::string& innerPath, const std::string& bytes) {
  MakeStagePictures(folder);
  // AddMember refuses a name it already holds, and then the file is not rewritten.
  if (!PicturePak().AddMember(innerPath, bytes)) return;  // there already
  std::string error;
  EXPECT_TRUE(PicturePak().WriteFile(folder + "/ADV/Picture.pak", &error)) << error;
}

// The clock scope is bound first, and the pictures are written before the scene and stage are
// created.
StageTest::StageTest() : clockScope_(clock_) {
  MakeStagePictures(game_.path());
  scene_ = std::make_unique<ScopedLayerScene>(0x204060);
  stage_ = new CAdvStageLayer(scene_->Root(), 1, "AdvStageLayer1");
  stage_->SetOpacity(255);
  stage_->SetVisible(true);
}

// The scene is reset in the destructor body, before any member is destroyed, including the game
// folder and the clock scope.
StageTest::~StageTest() { scene_.reset(); }

void StageTest::Tick(uint32_t ms) {
  clock_.Advance(ms);
  scene_->Root()->TickPhases();
  // Purging after the tick drops the phases that stopped during it.
  scene_->Root()->PurgeStoppedPhases();
}

std::vector<uint32_t> StageTest::Shot() {
  std::vector<uint32_t> pixels;
  EXPECT_TRUE(scene_->Render(pixels));
  std::vector<uint32_t> small;
  small.reserve(128 * 72);
  for (int y = 0; y < 72; ++y) {
    // Takes the centre of each 8 x 8 block: small (0, 0) is screen (4, 4) and small (127, 71) is
    // screen (1020, 572), spanning a 1024 x 576 screen.
    for (int x = 0; x < 128; ++x) small.push_back(pixels[static_cast<size_t>(y * 8 + 4) * kScreenWidth + x * 8 + 4]);
  }
  return small;
}

::testing::AssertionResult StageTest::Golden(const std::string& name) {
  const std::vector<uint32_t> small = Shot();
  return MatchesGoldenArgb("adv", name, small.data(), 128, 72);
}

::testing::AssertionResult StageTest::GoldenCrop(const std::string& name, int left, int top, int width, int height) {
  std::vector<uint32_t> pixels;
  EXPECT_TRUE(scene_->Render(pixels));
  // Crops the full-resolution render, so width and height are also the golden's size.
  const std::vector<uint32_t> area = CropScreen(pixels, left, top, width, height);
  return MatchesGoldenArgb("adv", name, area.data(), width, height);
}

}  // namespace velmora::test
