// The reference rasterizer against a plain blending loop: one textured,
// alpha-blended 1024x576 quad into a 1024x576 target, and a frame of ten.
// Run: bench_gfx_soft [--benchmark_filter=...]; BM_SoftQuad should stay
// within 1.5 x BM_PlainBlendLoop.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BlendedQuadScene.h"
#include "platform/SoftRenderDevice.h"

using namespace velmora::platform;

namespace {

constexpr int kW = velmora::bench::kSceneWidth, kH = velmora::bench::kSceneHeight;

inline uint32_t Div255(uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

void BM_PlainBlendLoop(benchmark::State& state) {
  auto src = velmora::bench::ScenePicture(1), dst = velmora::bench::ScenePicture(2);
  for (auto _ : state) {
    uint32_t* d = dst.data();
    const uint32_t* s = src.data();
    for (int i = 0; i < kW * kH; ++i) {
      uint32_t a = s[i] >> 24, ia = 255 - a;
      uint32_t r = Div255(((s[i] >> 16) & 255) * a) + Div255(((d[i] >> 16) & 255) * ia);
      uint32_t g = Div255(((s[i] >> 8) & 255) * a) + Div255(((d[i] >> 8) & 255) * ia);
      uint32_t b = Div255((s[i] & 255) * a) + Div255((d[i] & 255) * ia);
      d[i] = 0xFF000000u | (r > 255 ? 255 : r) << 16 | (g > 255 ? 255 : g) << 8 | (b > 255 ? 255 : b);
    }
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_PlainBlendLoop)->Unit(benchmark::kMillisecond);

// The reference device with the shared scene.
struct Scene {
  RenderDeviceParams params;
  std::unique_ptr<SoftRenderDevice> dev;
  std::unique_ptr<velmora::bench::BlendedQuadScene> quad;
  Scene() {
    params.backBufferWidth = kW;
    params.backBufferHeight = kH;
    dev = std::make_unique<SoftRenderDevice>(params);
    quad = std::make_unique<velmora::bench::BlendedQuadScene>(*dev);
  }
  void Layer() { quad->Layer(); }
};

void BM_SoftQuad(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) scene.Layer();
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_SoftQuad)->Unit(benchmark::kMillisecond);

void BM_SoftFrameOfTenLayers(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.dev->Clear(kClearTarget, 0, 1, 0);
    for (int i = 0; i < 10; ++i) scene.Layer();
  }
}
BENCHMARK(BM_SoftFrameOfTenLayers)->Unit(benchmark::kMillisecond);

// A layer drawn with the opacity below 255 and linear filtering at a small
// scale (the general path), for comparison.
void BM_SoftScaledLinearQuad(benchmark::State& state) {
  Scene scene;
  scene.dev->SetSamplerFilter(0, TextureFilter::Linear, TextureFilter::Linear, TextureFilter::None);
  TransformedVertex v[4] = {{-0.5f, -0.5f, 0, 1, 0xC0FFFFFF, 0, 0, 0, 0},
                            {kW - 0.5f, -0.5f, 0, 1, 0xC0FFFFFF, 0.9f, 0, 0, 0},
                            {kW - 0.5f, kH - 0.5f, 0, 1, 0xC0FFFFFF, 0.9f, 0.9f, 0, 0},
                            {-0.5f, kH - 0.5f, 0, 1, 0xC0FFFFFF, 0, 0.9f, 0, 0}};
  for (auto _ : state) scene.dev->Draw(PrimitiveType::TriangleFan, v, 4);
}
BENCHMARK(BM_SoftScaledLinearQuad)->Unit(benchmark::kMillisecond);

}  // namespace
