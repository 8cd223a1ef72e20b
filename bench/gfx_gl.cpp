// The OpenGL device on the frame of bench_gfx_soft: ten textured,
// alpha-blended 1024x576 layers into a 1024x576 target, finished by reading
// one pixel back (so the frame is really drawn). Needs a display (run it
// under xvfb-run where there is none); without OpenGL it reports an error.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/RenderDevice.h"

using namespace velmora::platform;

namespace {

constexpr int kW = 1024, kH = 576;

void BM_GlFrameOfTenLayers(benchmark::State& state) {
  RenderDeviceParams params;
  params.backBufferWidth = kW;
  params.backBufferHeight = kH;
  std::string why;
  auto dev = CreateRenderDevice("gl", params, &why);
  if (!dev) {
    state.SkipWithError(("no OpenGL: " + why).c_str());
    return;
  }
  state.SetLabel(dev->Caps().name);
  auto target = dev->CreateTexture(kW, kH, TextureFormat::X8R8G8B8, TexturePool::Default, TextureUsage::RenderTarget);
  auto texture = dev->CreateTexture(kW, kH, TextureFormat::A8R8G8B8, TexturePool::Managed, TextureUsage::None);
  uint8_t* bits;
  int pitch;
  texture->Lock(&bits, &pitch);
  uint32_t s = 1;
  for (int i = 0; i < kW * kH; ++i) {
    s = s * 1664525u + 1013904223u;
    std::memcpy(bits + i * 4, &s, 4);
  }
  texture->Unlock();
  dev->SetRenderTarget(target.get());
  dev->SetZEnable(false);
  dev->SetAlphaBlendEnable(true);
  dev->SetBlend(BlendOp::Add, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
  dev->SetTextureStage(0, TextureStage::Modulate());
  dev->SetSamplerFilter(0, TextureFilter::Point, TextureFilter::Point, TextureFilter::None);
  dev->SetTexture(0, texture.get());
  TransformedVertex v[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0, 0, 0},
                            {kW - 0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0, 0, 0},
                            {kW - 0.5f, kH - 0.5f, 0, 1, 0xFFFFFFFF, 1, 1, 0, 0},
                            {-0.5f, kH - 0.5f, 0, 1, 0xFFFFFFFF, 0, 1, 0, 0}};
  uint32_t pixel;
  for (auto _ : state) {
    dev->Clear(kClearTarget, 0, 1, 0);
    for (int i = 0; i < 10; ++i) dev->Draw(PrimitiveType::TriangleFan, v, 4);
    dev->ReadPixels(target.get(), {0, 0, 1, 1}, &pixel);
    benchmark::DoNotOptimize(pixel);
  }
  dev->SetTexture(0, nullptr);
  dev->SetRenderTarget(nullptr);
}
BENCHMARK(BM_GlFrameOfTenLayers)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
