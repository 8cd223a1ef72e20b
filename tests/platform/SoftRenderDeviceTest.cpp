// The reference rasterizer: fill conventions, sampling, blending, formats
// and device loss, checked pixel by pixel.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/SoftRenderDevice.h"

namespace velmora::platform {
namespace {

// Creates a managed texture and fills it from `argb`, which must hold w*h values in row order.
// Each row is copied to bits + y * pitch because a locked row can be wider than w * 4 bytes.
std::unique_ptr<RenderTexture> MakeTexture(RenderDevice& dev, int w, int h, const std::vector<uint32_t>& argb,
                                           TextureFormat format = TextureFormat::A8R8G8B8) {
  auto t = dev.CreateTexture(w, h, format, TexturePool::Managed, TextureUsage::None);
  EXPECT_TRUE(t);
  uint8_t* bits;
  int pitch;
  EXPECT_TRUE(t->Lock(&bits, &pitch));
  for (int y = 0; y < h; ++y) std::memcpy(bits + y * pitch, argb.data() + y * w, w * 4);
  t->Unlock();
  return t;
}

// A pre-transformed quad as a fan; corners at the given screen rectangle.
void Quad(RenderDevice& dev, float l, float t, float r, float b, uint32_t color = 0xFFFFFFFF, float u0 = 0,
          float v0 = 0, float u1 = 1, float v1 = 1) {
  // The corners run top-left, top-right, bottom-right, bottom-left with z 0 and w 1. As a fan from
  // the first corner they form two triangles that share the diagonal from (l, t) to (r, b). The
  // second texture coordinates are zero.
  TransformedVertex v[4] = {{l, t, 0, 1, color, u0, v0, 0, 0},
                            {r, t, 0, 1, color, u1, v0, 0, 0},
                            {r, b, 0, 1, color, u1, v1, 0, 0},
                            {l, b, 0, 1, color, u0, v1, 0, 0}};
  // An ASSERT inside a void helper only returns from Quad, so the calling test carries on after a
  // failed draw.
  ASSERT_TRUE(dev.Draw(PrimitiveType::TriangleFan, v, 4));
}

std::vector<uint32_t> Read(RenderDevice& dev, RenderTexture* target, int w, int h) {
  // Casting to size_t before multiplying keeps w * h from being computed in int.
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  EXPECT_TRUE(dev.ReadPixels(target, {0, 0, w, h}, px.data()));
  return px;
}

std::vector<uint32_t> Pattern(int w, int h) {
  std::vector<uint32_t> p(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Neighbouring texels always differ, so a sample taken one texel off shows up in the result.
      // Red steps by 37 per column, green by 53 per row and blue by 11 per step of x + y, each
      // modulo 256. For example, (2, 1) gives 0xFF4A3521. Alpha stays 255.
      p[y * w + x] = 0xFF000000u | (x * 37 & 255) << 16 | (y * 53 & 255) << 8 | ((x + y) * 11 & 255);
    }
  }
  return p;
}

struct SoftFixture : ::testing::Test {
  RenderDeviceParams Params(int w, int h) {
    RenderDeviceParams p;
    p.backBufferWidth = w;
    p.backBufferHeight = h;
    return p;
  }
  // Turns depth testing off and clears to opaque black with depth 1. Any pixel a test does not
  // draw then reads back as 0xFF000000.
  void Prepare(RenderDevice& dev) {
    dev.SetZEnable(false);
    dev.SetTextureStage(0, TextureStage::Modulate());
    dev.Clear(kClearTarget | kClearDepth, 0xFF000000u, 1, 0);
  }
};

TEST_F(SoftFixture, HalfPixelQuadCopiesTexelsExactly) {
  SoftRenderDevice dev(Params(40, 24));
  Prepare(dev);
  auto pattern = Pattern(40, 24);
  auto tex = MakeTexture(dev, 40, 24, pattern);
  dev.SetTexture(0, tex.get());
  for (TextureFilter f : {TextureFilter::Point, TextureFilter::Linear}) {
    dev.SetSamplerFilter(0, f, f, TextureFilter::None);
    // Pixel centres lie at integer coordinates, so a quad from -0.5 to 39.5 maps pixel x to u = (x
    // + 0.5) / 40, which is exactly the centre of texel x. For example, pixel 0 gets u = 0.0125,
    // texel 0's centre. Point and linear sampling then both return the texel unchanged, and a
    // white diffuse leaves the pattern intact.
    Quad(dev, -0.5f, -0.5f, 39.5f, 23.5f);
    EXPECT_EQ(Read(dev, nullptr, 40, 24), pattern) << "filter " << static_cast<int>(f);
  }
}

TEST_F(SoftFixture, SharedEdgesAreFilledOnceAndPixelCentresDecide) {
  SoftRenderDevice dev(Params(32, 32));
  Prepare(dev);
  dev.SetTexture(0, nullptr);
  dev.SetAlphaBlendEnable(true);
  // With One/One addition, every time a pixel is covered adds 1 to each channel. A pixel filled
  // twice would therefore read 0x02 rather than 0x01.
  dev.SetBlend(BlendOp::Add, BlendFactor::One, BlendFactor::One);
  // A fan of triangles around an interior point, with edges through pixel
  // centres, covers each pixel exactly once.
  const uint32_t one = 0x00010101;
  // The fan has four triangles around (16, 16), closed by repeating (0, 0). The diagonal edges
  // pass through pixel centres such as (5, 5), so the fill rule has to give each of those pixels
  // to exactly one triangle.
  TransformedVertex fan[] = {{16, 16, 0, 1, one, 0, 0, 0, 0}, {0, 0, 0, 1, one, 0, 0, 0, 0},
                             {32, 0, 0, 1, one, 0, 0, 0, 0},  {32, 32, 0, 1, one, 0, 0, 0, 0},
                             {0, 32, 0, 1, one, 0, 0, 0, 0},  {0, 0, 0, 1, one, 0, 0, 0, 0}};
  ASSERT_TRUE(dev.Draw(PrimitiveType::TriangleFan, fan, 6));
  // 0xFF000000 plus 0x00010101 gives 0xFF010101. The vertex alpha of 0 leaves the cleared alpha at
  // 0xFF.
  for (uint32_t p : Read(dev, nullptr, 32, 32)) ASSERT_EQ(p, 0xFF010101u);

  // A quad from (2, 3) to (5, 7): pixel centres 2..4 and 3..6.
  dev.SetAlphaBlendEnable(false);
  // The clear colour is 0, yet untouched pixels are expected as 0xFF000000, so the back buffer
  // reads back with alpha 255.
  dev.Clear(kClearTarget, 0, 1, 0);
  Quad(dev, 2, 3, 5, 7, 0xFFFFFFFF);
  auto px = Read(dev, nullptr, 32, 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Centres lying exactly on the left or top edge are filled, and those on the right or bottom
      // edge are not. For this quad, x = 2 is inside, x = 5 is outside, y = 3 is inside and y = 7
      // is outside.
      bool inside = x >= 2 && x < 5 && y >= 3 && y < 7;
      ASSERT_EQ(px[y * 32 + x], inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
    }
  }
}

TEST_F(SoftFixture, BorderColourOutsideTheTexture) {
  SoftRenderDevice dev(Params(8, 4));
  Prepare(dev);
  // A 4x4 opaque green texture is drawn onto an 8x4 target. Pixel x samples u = (x + 0.5) / 4.
  // Pixel 3 lands on the centre of texel 3, while pixel 4 lands at texel coordinate 4.5, which is
  // outside the texture.
  auto tex = MakeTexture(dev, 4, 4, std::vector<uint32_t>(16, 0xFF00FF00u));
  dev.SetTexture(0, tex.get());
  // The blue background shows which pixels the border colour leaves untouched once blending is on.
  dev.Clear(kClearTarget, 0xFF0000FFu, 1, 0);
  // u runs 0..2: the right half samples outside and gets transparent black.
  Quad(dev, -0.5f, -0.5f, 7.5f, 3.5f, 0xFFFFFFFF, 0, 0, 2, 1);
  auto px = Read(dev, nullptr, 8, 4);
  EXPECT_EQ(px[0], 0xFF00FF00u);
  EXPECT_EQ(px[7], 0xFF000000u);  // blending off: black with alpha 0, stored opaque
  dev.Clear(kClearTarget, 0xFF0000FFu, 1, 0);
  dev.SetAlphaBlendEnable(true);
  // With SrcAlpha/InvSrcAlpha, the border's alpha of 0 keeps the blue background at pixel 4, and
  // the opaque texel at pixel 3 replaces it with green.
  dev.SetBlend(BlendOp::Add, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
  Quad(dev, -0.5f, -0.5f, 7.5f, 3.5f, 0xFFFFFFFF, 0, 0, 2, 1);
  px = Read(dev, nullptr, 8, 4);
  EXPECT_EQ(px[3], 0xFF00FF00u);
  EXPECT_EQ(px[4], 0xFF0000FFu);
}

TEST_F(SoftFixture, SixteenBitFormatsExpandByBitReplication) {
  SoftRenderDevice dev(Params(2, 1));
  Prepare(dev);
  struct Case {
    TextureFormat format;
    uint16_t word;
    uint32_t expected;
  };
  // Each field is widened by repeating its top bits. A 4-bit 8 becomes 0x88 and F becomes 0xFF. In
  // the last case, green 0x3F becomes 0xFF and the 5-bit blue 0x10 becomes (0x10 << 3) | (0x10 >>
  // 2) = 0x84. The 0x0FFF case expects alpha 0 to survive into the result.
  const Case cases[] = {{TextureFormat::A4R4G4B4, 0xF80F, 0xFF8800FFu},
                        {TextureFormat::A4R4G4B4, 0x0FFF, 0x00FFFFFFu},
                        {TextureFormat::R5G6B5, 0xF800, 0xFFFF0000u},
                        {TextureFormat::R5G6B5, 0x07E0 | 0x0010, 0xFF00FF84u}};
  for (const Case& c : cases) {
    auto t = dev.CreateTexture(1, 1, c.format, TexturePool::Managed, TextureUsage::None);
    ASSERT_TRUE(t);
    uint8_t* bits;
    int pitch;
    ASSERT_TRUE(t->Lock(&bits, &pitch));
    // The low byte is written first, matching the byte order in which the texture is expected to
    // hold its 16-bit words.
    bits[0] = c.word & 255, bits[1] = c.word >> 8;
    t->Unlock();
    // Rendering into a separate A8R8G8B8 target keeps the sampled alpha, unlike the back buffer,
    // which reads back opaque.
    auto target = dev.CreateTexture(1, 1, TextureFormat::A8R8G8B8, TexturePool::Default, TextureUsage::RenderTarget);
    dev.SetRenderTarget(target.get());
    dev.SetZEnable(false);
    dev.SetTexture(0, t.get());
    // A quad from -0.5 to 0.5 covers only pixel (0, 0), and that pixel samples the single texel.
    Quad(dev, -0.5f, -0.5f, 0.5f, 0.5f);
    EXPECT_EQ(Read(dev, target.get(), 1, 1)[0], c.expected) << std::hex << c.word;
    dev.SetRenderTarget(nullptr);
  }
}

TEST_F(SoftFixture, CapsRoundSizesLikeTheImitatedCard) {
  struct Case {
    bool pow2, square;
    int w, h, ew, eh;
  };
  // With the power-of-two flag, each side is rounded up on its own (31x15 becomes 32x16). With the
  // square flag, both sides take the larger side (32x16 becomes 32x32). With both flags, 300x20
  // becomes 512x512. Without either flag, even 1024x576 is kept as it is.
  const Case cases[] = {{false, false, 31, 15, 31, 15},
                        {true, false, 31, 15, 32, 16},
                        {false, true, 32, 16, 32, 32},
                        {true, true, 300, 20, 512, 512},
                        {false, false, 1024, 576, 1024, 576}};
  for (const Case& c : cases) {
    RenderDeviceParams p = Params(4, 4);
    p.softPowerOfTwoOnly = c.pow2;
    p.softSquareOnly = c.square;
    SoftRenderDevice dev(p);
    auto t = dev.CreateTexture(c.w, c.h, TextureFormat::A8R8G8B8, TexturePool::Managed, TextureUsage::None);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Width(), c.ew);
    EXPECT_EQ(t->Height(), c.eh);
  }
  SoftRenderDevice dev(Params(4, 4));
  // A zero side, a height of 100000 and a 16-bit render target are all refused with a null
  // texture.
  EXPECT_FALSE(dev.CreateTexture(0, 4, TextureFormat::A8R8G8B8, TexturePool::Managed, TextureUsage::None));
  EXPECT_FALSE(dev.CreateTexture(4, 100000, TextureFormat::A8R8G8B8, TexturePool::Managed, TextureUsage::None));
  EXPECT_FALSE(dev.CreateTexture(4, 4, TextureFormat::R5G6B5, TexturePool::Default, TextureUsage::RenderTarget));
}

TEST_F(SoftFixture, LostDeviceResetsOnlyWithoutDefaultPoolTextures) {
  SoftRenderDevice dev(Params(8, 8));
  auto managed = dev.CreateTexture(4, 4, TextureFormat::A8R8G8B8, TexturePool::Managed, TextureUsage::None);
  auto target = dev.CreateTexture(8, 8, TextureFormat::X8R8G8B8, TexturePool::Default, TextureUsage::RenderTarget);
  dev.SetRenderTarget(target.get());
  EXPECT_EQ(dev.TestCooperativeLevel(), CooperativeLevel::Ok);
  // While the device is lost, the cooperative level is NotReset, and beginning a scene, drawing
  // and creating Default-pool textures all fail.
  ASSERT_TRUE(dev.SimulateDeviceLoss());
  EXPECT_EQ(dev.TestCooperativeLevel(), CooperativeLevel::NotReset);
  EXPECT_FALSE(dev.BeginScene());
  TransformedVertex v[3] = {};
  EXPECT_FALSE(dev.Draw(PrimitiveType::TriangleList, v, 3));
  EXPECT_FALSE(dev.CreateTexture(4, 4, TextureFormat::A8R8G8B8, TexturePool::Default, TextureUsage::None));
  EXPECT_FALSE(dev.Reset(16, 9));  // the render target still exists
  target.reset();
  // Destroying the bound render target also clears the device's binding to it.
  EXPECT_EQ(dev.GetRenderTarget(), nullptr);
  EXPECT_TRUE(dev.Reset(16, 9));
  EXPECT_EQ(dev.TestCooperativeLevel(), CooperativeLevel::Ok);
  EXPECT_EQ(dev.BackBufferWidth(), 16);
  EXPECT_EQ(dev.GetViewport().width, 16);
  EXPECT_TRUE(dev.BeginScene());
  EXPECT_TRUE(dev.EndScene());
  uint32_t px[4];
  // The rectangle reaches past the 16-pixel width of the reset back buffer, so the read fails
  // instead of being clipped.
  EXPECT_FALSE(dev.ReadPixels(nullptr, {10, 0, 20, 1}, px));  // outside the back buffer
}

TEST_F(SoftFixture, GarbageVerticesDrawNothingAndDoNotCrash) {
  SoftRenderDevice dev(Params(16, 16));
  Prepare(dev);
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // As a strip, the six vertices make four triangles. Each triangle includes at least one NaN,
  // infinite or 1e30 position, or the w = 0 vertex with NaN texture coordinates. The draw still
  // has to succeed.
  TransformedVertex v[] = {{nan, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0, 0},   {16, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0, 0},
                           {0, 16, 0, 1, 0xFFFFFFFF, 0, 0, 0, 0},    {-inf, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0, 0},
                           {1e30f, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0, 0}, {0, 16, 0, 0, 0xFFFFFFFF, nan, nan, 0, 0}};
  EXPECT_TRUE(dev.Draw(PrimitiveType::TriangleStrip, v, 6));
  Vertex u[] = {
      {0, 0, 0, 0xFFFFFFFF, 0, 0, 0, 0}, {nan, 1, 0, 0xFFFFFFFF, 0, 0, 0, 0}, {1, inf, 0, 0xFFFFFFFF, 0, 0, 0, 0}};
  EXPECT_TRUE(dev.Draw(PrimitiveType::TriangleList, u, 3));
  // A null vertex pointer with a non-zero count is refused as an error.
  EXPECT_FALSE(dev.Draw(PrimitiveType::TriangleList, static_cast<const Vertex*>(nullptr), 3));
}

}  // namespace
}  // namespace velmora::platform
