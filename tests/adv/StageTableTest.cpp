// The stage's pure rules: transition words, camera words and clamp, and
// where the camera puts a background picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adv/AdvStageLayer.h"
#include "adv/BackGroundManager.h"
#include "adv/BackGroundSprite.h"

namespace velmora {
namespace {

// The first word names the picture and the second picks the transition, matched in any case. An
// unknown word gives kind 0, as does "mf" without a mask or a word too many after "cut" or after
// the mask. Yet "rl" still gives 8 with a word after it.
TEST(StageTableTest, TransitionWordGivesTheKind) {
  using W = std::vector<std::string>;
  const struct {
    W words;
    int kind;
  } cases[] = {
      {{"bg01"}, 0},
      {{"bg01", "cut"}, 1},
      {{"bg01", "CUT"}, 1},
      {{"bg01", "cut", "x"}, 0},
      {{"bg01", "mf", "mask01"}, 2},
      {{"bg01", "mf"}, 0},
      {{"bg01", "mf", "mask01", "x"}, 0},
      {{"bg01", "scroll_td"}, 3},
      {{"bg01", "Scroll_DT"}, 4},
      {{"bg01", "td"}, 5},
      {{"bg01", "dt"}, 6},
      {{"bg01", "lr"}, 7},
      {{"bg01", "rl", "extra"}, 8},
      {{"bg01", "scaledown"}, 9},
      {{"bg01", "updownscaledown"}, 10},
      {{"bg01", "sideways"}, 0},
  };
  for (const auto& c : cases) {
    std::string text;
    // The words are joined only for the failure message, so a failing case shows which list it
    // came from.
    for (const auto& w : c.words) text += w + " ";
    EXPECT_EQ(CBackGroundManager::TransitionKind(c.words), c.kind) << text;
  }
  // The phase of each kind, indexed by kind: scroll kinds 3 and 4 share phase 4, the direction
  // kinds 5 to 8 share phase 1, and kinds 0 to 2 give 0.
  const int phases[11] = {0, 0, 0, 4, 4, 1, 1, 1, 1, 2, 3};
  for (int kind = 0; kind <= 10; ++kind) EXPECT_EQ(CBackGroundManager::PhaseOfKind(kind), phases[kind]) << kind;
}

// A name matches in any case but must be the whole text, so "red cut" is unknown; for an unknown
// name the colour is not checked.
TEST(StageTableTest, ColourNamesIgnoreCase) {
  const struct {
    const char* name;
    bool known;
    uint32_t rgb;
  } cases[] = {{"black", true, 0x000000}, {"WHITE", true, 0xFFFFFF}, {"Blue", true, 0x0000FF},
               {"red", true, 0xFF0000},   {"green", true, 0x00FF00}, {"yellow", true, 0xFFFF00},
               {"cyan", true, 0x00FFFF},  {"magenta", false, 0},     {"red cut", false, 0}};
  for (const auto& c : cases) {
    // Preset to a value no case expects, so a known name must really write its colour.
    uint32_t rgb = 0x123456;
    EXPECT_EQ(CBackGroundManager::ColourFromName(c.name, rgb), c.known) << c.name;
    if (c.known) {
      EXPECT_EQ(rgb, c.rgb) << c.name;
    }
  }
}

// Each space-separated word keeps its place even when it is not a whole number, and that field
// then keeps its default: 0 for x, y and zoom, -1 for time and type. So in "1.5 300 400 - 2" both
// "1.5" and "-" are skipped, yet "2" still lands in type. A number too big for int counts as no
// number.
TEST(StageTableTest, CameraWordsCountOnlyWholeNumbers) {
  const struct {
    const char* text;
    int x, y, zoom, time, type;
  } cases[] = {
      {"600 300 400 1000 0", 600, 300, 400, 1000, 0},
      {"600 300", 600, 300, 0, -1, -1},
      {"-20 x 400", -20, 0, 400, -1, -1},
      {"1.5 300 400 - 2", 0, 300, 400, -1, 2},
      {"600  300   400", 600, 300, 400, -1, -1},
      {"99999999999 1 2", 0, 1, 2, -1, -1},
      {"", 0, 0, 0, -1, -1},
  };
  for (const auto& c : cases) {
    const CAdvStageLayer::CameraWords w = CAdvStageLayer::ParseCameraWords(c.text);
    EXPECT_EQ(w.x, c.x) << c.text;
    EXPECT_EQ(w.y, c.y) << c.text;
    EXPECT_EQ(w.zoom, c.zoom) << c.text;
    EXPECT_EQ(w.time, c.time) << c.text;
    EXPECT_EQ(w.type, c.type) << c.text;
  }
}

// The expected values fit a range of centre ± h × centre around (512, 288), with h = 1 − zoom /
// 800 and the bounds put in order. At zoom 400, h = 0.5 gives x in [256, 768], so 900 becomes 768.
// At zoom 1000, h = −0.25 gives [640, 384], ordered to [384, 640], so 900 becomes 640.
TEST(StageTableTest, CameraClampFollowsTheZoom) {
  const struct {
    float x, y, zoom;
    float cx, cy;
  } cases[] = {
      {900, 100, 800, 512, 288},   // pinned to the centre
      {900, 100, 400, 768, 144},   // h = 0.5
      {100, 500, 400, 256, 432},   //
      {600, 300, 400, 600, 300},   // inside
      {2000, -500, 0, 1024, 0},    // h = 1
      {900, 100, 1000, 640, 216},  // h = -0.25: the bounds in order
      {100, 500, 1000, 384, 360},  //
      {512, 288, 1600, 512, 288},  //
  };
  for (const auto& c : cases) {
    float x = c.x, y = c.y;
    CAdvStageLayer::ClampCamera(x, y, c.zoom);
    EXPECT_FLOAT_EQ(x, c.cx) << c.x << " " << c.zoom;
    EXPECT_FLOAT_EQ(y, c.cy) << c.y << " " << c.zoom;
  }
}

// In every case right minus left is the picture's own width (1280 − (−768) = 2048), so zoom shows
// only in scale. A background's top-left is the negated camera point: (768, 432) gives (−768,
// −432).
TEST(StageTableTest, CameraPlacesTheBackground) {
  const struct {
    const char* what;
    float x, y, zoom, baseScale;
    int w, h;
    LayerRect rect;
    float scale;
  } cases[] = {
      {"background at rest", 512, 288, 800, 0.5f, 2048, 1152, {-512, -288, 1536, 864}, 0.5f},
      {"event at rest", 512, 288, 800, 1.0f, 1024, 576, {0, 0, 1024, 576}, 1.0f},
      {"tall event at rest", 512, 288, 800, 1.0f, 1024, 1152, {0, -288, 1024, 864}, 1.0f},
      {"background zoomed, centre", 512, 288, 400, 0.5f, 2048, 1152, {-512, -288, 1536, 864}, 0.75f},
      {"background zoomed, right edge", 768, 432, 400, 0.5f, 2048, 1152, {-768, -432, 1280, 720}, 0.75f},
      {"background zoomed, left edge", 256, 144, 400, 0.5f, 2048, 1152, {-256, -144, 1792, 1008}, 0.75f},
      {"event zoomed, centre", 512, 288, 400, 1.0f, 1024, 576, {0, 0, 1024, 576}, 2.0f},
      {"event zoomed, right edge", 768, 288, 400, 1.0f, 1024, 576, {-512, 0, 512, 576}, 2.0f},
      {"background zoom 0", 1024, 576, 0, 0.5f, 2048, 1152, {-1024, -576, 1024, 576}, 1.0f},
      {"background beyond 800", 512, 288, 1600, 0.5f, 2048, 1152, {-512, -288, 1536, 864}, 0.0f},
  };
  for (const auto& c : cases) {
    const BackGroundPlacement p = CBackGroundSprite::PlaceForCamera(c.x, c.y, c.zoom, c.baseScale, c.w, c.h);
    EXPECT_EQ(p.rect, c.rect) << c.what;
    EXPECT_FLOAT_EQ(p.scale, c.scale) << c.what;
  }
}

}  // namespace
}  // namespace velmora
