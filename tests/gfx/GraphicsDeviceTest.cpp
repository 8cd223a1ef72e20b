// CGraphicsDevice on the reference device: creation rules, states, clip
// planes, camera, texture size rules and reset; picture cases as golden PNGs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx/GraphicsDevice.h"
#include "support/GfxScenes.h"
#include "support/Golden.h"

namespace velmora {
namespace {

using namespace platform;

// Options for the reference device with no window, on a desktop of the given size; the default
// 1024 by 576 is the full rectangle later tests expect back from GetClipRect.
GraphicsOptions Headless(int desktopW = 1024, int desktopH = 576) {
  GraphicsOptions o;
  o.headless = true;
  o.desktopWidth = desktopW;
  o.desktopHeight = desktopH;
  return o;
}

// Keeps the environment override out of the tests' way.
struct GraphicsDeviceTest : ::testing::Test {
  // Saves VELMORA_RENDERER and removes it, so each test picks its backend from the options alone;
  // TearDown puts a saved value back.
  void SetUp() override {
    if (const char* env = std::getenv("VELMORA_RENDERER")) saved_ = env, hadEnv_ = true;
    unsetenv("VELMORA_RENDERER");
  }
  void TearDown() override {
    if (hadEnv_) setenv("VELMORA_RENDERER", saved_.c_str(), 1);
  }
  std::string saved_;
  bool hadEnv_ = false;
};

TEST_F(GraphicsDeviceTest, BackBufferIsTheLargestSixteenByNineInTheDesktop) {
  struct Case {
    int dw, dh, w, h;
  } cases[] = {{1920, 1080, 1920, 1080}, {1280, 1024, 1280, 720}, {2560, 1080, 1920, 1080}, {1366, 768, 1365, 768}};
  // Worked cases: 1280x1024 keeps the width and takes 1280 * 9 / 16 = 720; 2560x1080 keeps the
  // height and takes 1080 * 16 / 9 = 1920; 1366x768 gives 768 * 16 / 9 = 1365.33, cut down to
  // 1365.
  for (const Case& c : cases) {
    int w, h;
    CGraphicsDevice::BackBufferSizeForDesktop(c.dw, c.dh, &w, &h);
    EXPECT_EQ(w, c.w) << c.dw << "x" << c.dh;
    EXPECT_EQ(h, c.h) << c.dw << "x" << c.dh;
  }
  CGraphicsDevice gd(Headless(1280, 1024));
  ASSERT_TRUE(gd.HasDevice());
  EXPECT_EQ(gd.GetDevice()->BackBufferWidth(), 1280);
  EXPECT_EQ(gd.GetDevice()->BackBufferHeight(), 720);
  // A wider output rectangle is cut to the 1280 back buffer width, while a height of 300 stays.
  gd.SetOutputRect({0, 0, 4000, 300});
  EXPECT_EQ(gd.GetOutputRect(), (GdRect{0, 0, 1280, 300}));
}

TEST_F(GraphicsDeviceTest, HeadlessAndForcedRunsTakeTheReferenceDeviceSilently) {
  int messages = 0;
  GraphicsOptions o = Headless();
  // Message boxes must stay at zero; reports count one for each of the three devices below that
  // comes up.
  o.showMessage = [&](const std::string&, const std::string&) { ++messages; };
  int reports = 0;
  o.writeSystemReport = [&](CGraphicsDevice& gd) { reports += gd.HasDevice(); };
  {
    CGraphicsDevice gd(o);
    EXPECT_EQ(gd.BackendName(), "soft");
    EXPECT_EQ(gd.GetCreationAttempt(), 4);
  }
  o.headless = false;
  o.renderer = "soft";
  {
    CGraphicsDevice gd(o);
    EXPECT_EQ(gd.BackendName(), "soft");
  }
  // Set after SetUp cleared it, the variable overrides the requested "gl" in
  // RequestedRenderBackend.
  setenv("VELMORA_RENDERER", "soft", 1);
  o.renderer = RequestedRenderBackend("gl");
  EXPECT_EQ(o.renderer, "soft");  // the environment wins
  {
    CGraphicsDevice gd(o);
    EXPECT_EQ(gd.BackendName(), "soft");
  }
  EXPECT_EQ(messages, 0);
  EXPECT_EQ(reports, 3);
}

TEST_F(GraphicsDeviceTest, TextureBudgetAndFilterSetting) {
  // The budget is a quarter of the memory, capped at 64 MiB: 128 MiB gives 32, 256 gives 64 and
  // 512 is capped to 64.
  EXPECT_EQ(CGraphicsDevice::TextureBudgetFor(512ull << 20), 64u << 20);
  EXPECT_EQ(CGraphicsDevice::TextureBudgetFor(256ull << 20), 64u << 20);
  EXPECT_EQ(CGraphicsDevice::TextureBudgetFor(128ull << 20), 32u << 20);
  EXPECT_EQ(CGraphicsDevice::FilterFromSetting(0), TextureFilter::None);
  EXPECT_EQ(CGraphicsDevice::FilterFromSetting(1), TextureFilter::Point);
  EXPECT_EQ(CGraphicsDevice::FilterFromSetting(2), TextureFilter::Linear);
  EXPECT_EQ(CGraphicsDevice::FilterFromSetting(3), TextureFilter::Anisotropic);
  // A setting outside 0 to 3 falls back to Point.
  EXPECT_EQ(CGraphicsDevice::FilterFromSetting(7), TextureFilter::Point);
  GraphicsOptions o = Headless();
  o.softTuning.softTextureMemory = 100u << 20;
  CGraphicsDevice gd(o);
  // The soft device's texture memory of 100 MiB gives a quarter: 25 MiB.
  EXPECT_EQ(gd.GetTextureBudget(), 25u << 20);
}

TEST_F(GraphicsDeviceTest, TextureSizeRules) {
  struct Case {
    bool pow2Only, squareOnly, pow2Conditional;
    int w, h, ew, eh;
    bool nonPow2, nonSquare;
  } cases[] = {
      {false, false, false, 300, 20, 300, 20, true, true},
      {false, false, true, 1024, 576, 1024, 1024, true, true},
      {false, false, true, 300, 20, 512, 512, true, true},
      // A square-only card also fails the 31x15 probe, so sizes become powers of two.
      {false, true, false, 640, 480, 1024, 1024, false, false},
      {true, false, false, 31, 15, 32, 32, false, true},
  };
  // Each case sets the card's limits, then checks the reported support and the size a requested
  // image texture gets; for example, 31 by 15 on a power-of-two-only card becomes 32 by 32.
  for (const Case& c : cases) {
    GraphicsOptions o = Headless();
    o.softTuning.softPowerOfTwoOnly = c.pow2Only;
    o.softTuning.softSquareOnly = c.squareOnly;
    o.bIsPow2Conditional = c.pow2Conditional;
    CGraphicsDevice gd(o);
    EXPECT_EQ(gd.IsNonPow2Supported(), c.nonPow2);
    EXPECT_EQ(gd.IsNonSquareSupported(), c.nonSquare);
    auto t = gd.MakeImageTexture(c.w, c.h, false);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Width(), c.ew) << c.w << "x" << c.h;
    EXPECT_EQ(t->Height(), c.eh) << c.w << "x" << c.h;
    EXPECT_EQ(t->Format(), TextureFormat::A8R8G8B8);
    EXPECT_EQ(t->Pool(), TexturePool::Managed);
  }
  // A 16-bit setting gives image textures A4R4G4B4, and an unmanaged setting puts them in the
  // Default pool; a render target takes the back buffer format instead.
  GraphicsOptions o = Headless();
  o.b16BitTexture = true;
  o.bTextureManaged = false;
  CGraphicsDevice gd(o);
  auto image = gd.MakeImageTexture(8, 8, false);
  EXPECT_EQ(image->Format(), TextureFormat::A4R4G4B4);
  EXPECT_EQ(image->Pool(), TexturePool::Default);
  auto target = gd.MakeImageTexture(1024, 576, true);
  EXPECT_EQ(target->Format(), gd.BackBufferFormat());
  EXPECT_TRUE(target->IsRenderTarget());
}

TEST_F(GraphicsDeviceTest, BlendModesGolden) {
  CGraphicsDevice gd(Headless());
  auto pic = test::DrawBlendModes(gd);
  // Each mode fills a 16-pixel-wide column, as the At(mode * 16 + x, y) reads below show, so 112
  // pixels hold seven.
  ASSERT_EQ(pic.width, 112);
  // Worked from the figures below: red 224 * 136 / 255 = 119.47 rounds to 119; green 160 * 136 /
  // 255 = 85.33 gives 85, plus 255 * 119 / 255 = 119, making 204; blue 17 + 30 = 47.
  EXPECT_TRUE(test::MatchesGoldenArgb("gfx", "blend_modes", pic.argb.data(), pic.width, pic.height));
  // Rounding: products rounded to nearest, then saturated. Mode 0 at (0, 8):
  // src (E0 A0 20, alpha 136) over (00 FF 40, alpha 255).
  EXPECT_EQ(pic.At(0, 8), 0xC0u << 24 | 119u << 16 | 204u << 8 | 47u);
  // Mode 4 (plain addition) saturates red.
  EXPECT_EQ(pic.At(4 * 16 + 15, 15), 0xFFu << 24 | 255u << 16 | 175u << 8 | 0x60u);
  // Mode 3 (multiply) at full source alpha: d * s / 255.
  EXPECT_EQ(pic.At(3 * 16 + 8, 15), 0xFFu << 24 | 112u << 16 | 80u << 8 | 8u);
}

TEST_F(GraphicsDeviceTest, ClipRectangleThroughTheClipPlanes) {
  CGraphicsDevice gd(Headless());
  auto pic = test::DrawClipRect(gd);
  EXPECT_TRUE(test::MatchesGoldenArgb("gfx", "clip_rect", pic.argb.data(), pic.width, pic.height));
  // Exactly the pixels of (100, 60)-(300, 200) are drawn (picture origin 90, 50).
  auto drawn = [&](int x, int y) { return (pic.At(x - 90, y - 50) & 0xFFFFFF) != 0; };
  // Column 100 is drawn and column 300 is not, so the left edge is inclusive and the right edge
  // exclusive.
  for (int y : {60, 100, 150}) {
    EXPECT_FALSE(drawn(99, y));
    EXPECT_TRUE(drawn(100, y));
    EXPECT_TRUE(drawn(299, y));
    EXPECT_FALSE(drawn(300, y));
  }
  for (int x : {100, 200, 299}) {
    EXPECT_FALSE(drawn(x, 59));
    EXPECT_TRUE(drawn(x, 60));
    EXPECT_TRUE(drawn(x, 189));
  }
  // The pre-transformed bar is not clipped.
  EXPECT_EQ(pic.At(0, 142), 0xFFFF00FFu);
  // After the scene, the clip rectangle reads as the whole 1024 by 576 back buffer.
  EXPECT_EQ(gd.GetClipRect(), (GdRect{0, 0, 1024, 576}));
}

TEST_F(GraphicsDeviceTest, DefaultCameraMapsOneUnitToOnePixelAtDepthMinus224) {
  CGraphicsDevice gd(Headless());
  auto pic = test::DrawCamera3D(gd);
  EXPECT_TRUE(test::MatchesGoldenArgb("gfx", "camera_3d", pic.argb.data(), pic.width, pic.height));
  // The untilted quad is an exact copy of its texture at (448, 224).
  auto pattern = test::TestPattern(128, 128);
  int mismatches = 0;
  for (int y = 0; y < 128; ++y) {
    // Only texture columns 64 to 127 are compared; texel (x, y) must sit at picture (128 + x, 64 +
    // y).
    for (int x = 64; x < 128; ++x) mismatches += pic.At(128 + x, 64 + y) != pattern[y * 128 + x];
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(GraphicsDeviceTest, SpriteRotatedAndScaledAboutItsCentre) {
  CGraphicsDevice gd(Headless());
  auto pic = test::DrawRotatedSprite(gd);
  EXPECT_TRUE(test::MatchesGoldenArgb("gfx", "rotated_sprite", pic.argb.data(), pic.width, pic.height));
  // The centre of the sprite stays where it was: (80, 64) shows the texel
  // at the centre of the picture blended at alpha E0 over black.
  EXPECT_NE(pic.At(80, 64) & 0xFFFFFF, 0u);
  // The corner lies outside the sprite and stays opaque black.
  EXPECT_EQ(pic.At(0, 0), 0xFF000000u);
}

// Holds one render target as a device-dependent object: it is released on each drop and made again
// on each restore, and both calls are counted.
struct CountingListener : IDeviceResetListener {
  CGraphicsDevice* gd = nullptr;
  std::unique_ptr<RenderTexture> target;
  int drops = 0, restores = 0;
  void DropDeviceObjects() override {
    ++drops;
    target.reset();
  }
  void RestoreDeviceObjects() override {
    ++restores;
    target = gd->MakeImageTexture(1024, 576, true);
  }
};

TEST_F(GraphicsDeviceTest, ResetDropsAndRestoresThroughTheListeners) {
  CGraphicsDevice gd(Headless());
  CountingListener listener;
  listener.gd = &gd;
  listener.target = gd.MakeImageTexture(1024, 576, true);
  gd.AddResetListener(&listener);
  GdRect clip{1, 2, 3, 4};
  gd.SetClipRect(&clip);
  // After the simulated loss BeginFrame refuses; Reset then calls drop and restore once each,
  // leaves a new target, sets the clip rectangle from above back to the full screen, and frames
  // work again.
  ASSERT_TRUE(gd.GetDevice()->SimulateDeviceLoss());
  EXPECT_FALSE(gd.BeginFrame());
  EXPECT_TRUE(gd.Reset());
  EXPECT_EQ(listener.drops, 1);
  EXPECT_EQ(listener.restores, 1);
  ASSERT_TRUE(listener.target);
  EXPECT_EQ(gd.GetDevice()->TestCooperativeLevel(), CooperativeLevel::Ok);
  EXPECT_EQ(gd.GetClipRect(), (GdRect{0, 0, 1024, 576}));
  EXPECT_TRUE(gd.BeginFrame());
  EXPECT_TRUE(gd.Present());
  // The listener is declared after gd and so is destroyed first; it is taken off gd's list before
  // it goes out of scope.
  gd.RemoveResetListener(&listener);
}

}  // namespace
}  // namespace velmora
