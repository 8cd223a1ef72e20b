// Layer draws on the reference device, with the states the layers set.
//
// BM_RootLayerQuad: a frame of an empty layer tree, which is the root's
// 1024x576 render target drawn onto the output rectangle of the back buffer
// (the argument: 1024 draws one to one with point sampling, 1280 scales to
// 1280x720 with linear filtering). BM_MaskedTargetQuad: the same quad with a
// mask on stage 1 (0: multiplied, 1: threshold), one to one. BM_FillRect: a
// full-screen fill layer. BM_SpriteQuad: a translucent 1024x576 picture,
// blended one to one as a sprite layer draws it.
// Run: bench_gfx_soft_layers [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/AppContext.h"
#include "gfx/GraphicsDevice.h"
#include "gfx/TextureCache.h"
#include "layer/LayerGraphics.h"
#include "layer/LayerManager.h"
#include "platform/RenderDevice.h"

using namespace velmora;

namespace {

constexpr int kW = 1024, kH = 576;

// The reference graphics device with a back buffer for a desktop of the given
// size, a texture cache and a layer manager, installed in the program context.
struct LayerScene {
  std::unique_ptr<CGraphicsDevice> graphics;
  std::unique_ptr<CTextureCache> cache;
  std::unique_ptr<CLayerManager> manager;

  explicit LayerScene(int desktopWidth) {
    GraphicsOptions options;
    options.headless = true;
    options.renderer = "soft";
    options.desktopWidth = desktopWidth;
    options.desktopHeight = desktopWidth * 9 / 16;
    graphics = std::make_unique<CGraphicsDevice>(options);
    cache = std::make_unique<CTextureCache>(graphics.get());
    AppContext().graphicsDevice = graphics.get();
    AppContext().textureCache = cache.get();
    manager = std::make_unique<CLayerManager>();
    AppContext().layerManager = manager.get();
    graphics->SetOutputRect({0, 0, graphics->BackBufferWidth(), graphics->BackBufferHeight()});
  }
  ~LayerScene() {
    manager.reset();
    AppContext().layerManager = nullptr;
    AppContext().textureCache = nullptr;
    AppContext().graphicsDevice = nullptr;
    cache.reset();
  }
  platform::RenderDevice* Device() { return graphics->GetDevice(); }

  // A managed A8R8G8B8 texture of pseudo-random pixels; `alpha` (when not
  // negative) replaces their alpha.
  std::unique_ptr<platform::RenderTexture> Texture(int w, int h, uint32_t seed, int alpha) {
    auto t = Device()->CreateTexture(w, h, platform::TextureFormat::A8R8G8B8, platform::TexturePool::Managed,
                                     platform::TextureUsage::None);
    uint8_t* bits;
    int pitch;
    t->Lock(&bits, &pitch);
    uint32_t s = seed;
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(bits + static_cast<size_t>(y) * pitch);
      for (int x = 0; x < w; ++x) {
        s = s * 1664525u + 1013904223u;
        row[x] = alpha < 0 ? s : (s & 0xFFFFFFu) | static_cast<uint32_t>(alpha) << 24;
      }
    }
    t->Unlock();
    return t;
  }
};

void BM_RootLayerQuad(benchmark::State& state) {
  LayerScene scene(static_cast<int>(state.range(0)));
  scene.graphics->BeginFrame();
  for (auto _ : state) scene.manager->DrawLayers();
  scene.Device()->EndScene();
  state.SetItemsProcessed(state.iterations() * scene.graphics->BackBufferWidth() * scene.graphics->BackBufferHeight());
}
BENCHMARK(BM_RootLayerQuad)->Arg(1024)->Arg(1280)->Unit(benchmark::kMillisecond);

// The vertices a render-target layer makes for the whole screen (texture
// coordinates from the half texel to the target's scale, the mask's from 0
// to 1), opacity 255.
void TargetQuad(layergfx::LayerVertex v[4]) {
  const float hu = 0.5f / kW, hv = 0.5f / kH;
  const float xs[4] = {0, 0, kW, kW}, ys[4] = {0, kH, kH, 0};
  const float u0[4] = {hu, hu, 1, 1}, v0[4] = {hv, 1, 1, hv};
  const float u1[4] = {0, 0, 1, 1}, v1[4] = {0, 1, 1, 0};
  for (int i = 0; i < 4; ++i) v[i] = {xs[i], ys[i], 0, 1.0f, 0xFFFFFFFFu, u0[i], v0[i], u1[i], v1[i]};
}

void BM_MaskedTargetQuad(benchmark::State& state) {
  LayerScene scene(kW);
  auto target = scene.Texture(kW, kH, 1, 255);
  auto mask = scene.Texture(kW, kH, 2, -1);
  layergfx::LayerVertex v[4];
  TargetQuad(v);
  const bool threshold = state.range(0) == 1;
  if (threshold) {
    for (auto& vertex : v) {
      std::swap(vertex.u0, vertex.u1);
      std::swap(vertex.v0, vertex.v1);
    }
  }
  scene.graphics->BeginFrame();
  for (auto _ : state) {
    layergfx::SetSamplerFilters(0, layergfx::Filter::Point, layergfx::Filter::Point, layergfx::Filter::Point);
    layergfx::SetSamplerFilters(1, layergfx::Filter::Linear, layergfx::Filter::Linear, layergfx::Filter::Linear);
    layergfx::SetBlendMode(0);
    if (threshold) {
      layergfx::DrawFan(v, 4, layergfx::StageSetup::MaskThreshold, mask.get(), target.get());
    } else {
      layergfx::DrawFan(v, 4, layergfx::StageSetup::MaskMultiply, target.get(), mask.get());
    }
  }
  scene.Device()->EndScene();
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_MaskedTargetQuad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FillRect(benchmark::State& state) {
  LayerScene scene(kW);
  scene.graphics->BeginFrame();
  for (auto _ : state) layergfx::FillRect({0, 0, kW, kH}, 0x80406080u);
  scene.Device()->EndScene();
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_FillRect)->Unit(benchmark::kMillisecond);

void BM_SpriteQuad(benchmark::State& state) {
  LayerScene scene(kW);
  auto picture = scene.Texture(kW, kH, 3, -1);
  layergfx::LayerVertex v[4];
  const float xs[4] = {0, kW, kW, 0}, ys[4] = {0, 0, kH, kH};
  const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) v[i] = {xs[i], ys[i], 0, 1.0f, 0xFFFFFFFFu, us[i], vs[i], 0, 0};
  scene.graphics->BeginFrame();
  for (auto _ : state) {
    layergfx::SetBlendMode(0);
    layergfx::SetSamplerFilters(0, layergfx::Filter::Point, layergfx::Filter::Point, layergfx::Filter::Point);
    layergfx::SetZEnable(false);
    layergfx::DrawFan(v, 4, layergfx::StageSetup::Texture, picture.get(), nullptr);
    layergfx::SetZEnable(true);
  }
  scene.Device()->EndScene();
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_SpriteQuad)->Unit(benchmark::kMillisecond);

}  // namespace
