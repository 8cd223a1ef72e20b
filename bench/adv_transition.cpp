// The transition layer on the reference device.
//
// BM_EffectFrame/KIND/MASK: one frame of the effect half way through (the
// layer's Draw between the frame's begin and end), between two screens of
// 24 translucent fills each; MASK 1 draws it through a grey mask. The
// counter "allocs" counts heap allocations per frame. The layer itself makes
// none; what the counter shows is the reference device's per-triangle span
// scratch (compare BM_DeviceQuad, one full-screen quad drawn directly).
// BM_StartTransition: StartTransition from one screen to the other
// (rebuilding both captures, the protocol, the captures and the current
// screen), and BM_CaptureBoth the two captures alone into existing targets.
// BM_Targets runs the comparisons in one process and reports the ratios:
// effect 3 / effect 0 (target at most 2), masked / plain effect 0 (at most
// 1.5), start / capture (at most 1.5); a ratio above its target marks the
// run as failed.
// Run: bench_adv_transition [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "TimeOf.h"
#include "adv/EffectScreenFrameLayer.h"
#include "base/AppContext.h"
#include "gfx/GraphicsDevice.h"
#include "gfx/TextureCache.h"
#include "layer/FillLayer.h"
#include "layer/LayerManager.h"
#include "platform/Clock.h"
#include "platform/RenderDevice.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// Every heap allocation of the process is counted (the benchmark reads the
// counter around the frames it times).
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace velmora;

namespace {

// A grey ramp shipped with the layer tests, read as a plain file.
const std::string kMaskPath = std::string(VELMORA_SOURCE_DIR) + "/tests/layer/fixtures/Screen/Mask/ramp.png";

struct TransitionScene {
  platform::ManualClock clock{1000};
  platform::ScopedClock clockScope{clock};
  std::unique_ptr<CGraphicsDevice> graphics;
  std::unique_ptr<CTextureCache> cache;
  std::unique_ptr<CLayerManager> manager;
  CScreenLayer* from = nullptr;
  CScreenLayer* to = nullptr;
  CEffectScreenFrameLayer* layer = nullptr;

  TransitionScene() {
    GraphicsOptions options;
    options.headless = true;
    options.renderer = "soft";
    graphics = std::make_unique<CGraphicsDevice>(options);
    cache = std::make_unique<CTextureCache>(graphics.get());
    AppContext().graphicsDevice = graphics.get();
    AppContext().textureCache = cache.get();
    manager = std::make_unique<CLayerManager>();
    AppContext().layerManager = manager.get();
    from = Screen(10, 0x204080);
    to = Screen(11, 0xC08020);
    layer = new CEffectScreenFrameLayer(manager->GetRootLayer());
    from->SetVisible(true);
    manager->SetCurrentScreen(from);
  }
  ~TransitionScene() {
    manager.reset();
    AppContext().layerManager = nullptr;
    AppContext().textureCache = nullptr;
    AppContext().graphicsDevice = nullptr;
    cache.reset();
  }

  // A full-screen fill under 23 smaller translucent ones.
  CScreenLayer* Screen(int id, uint32_t colour) {
    auto* screen = new CScreenLayer(manager->GetRootLayer(), id);
    for (int i = 0; i < 24; ++i) {
      auto* fill = new CFillLayer(screen, i + 1);
      fill->SetColour(colour + static_cast<uint32_t>(i) * 0x030507);
      if (i == 0) {
        fill->SetRectXYWH(0, 0, 1024, 576);
      } else {
        fill->SetRectXYWH(40 * i, 20 * i, 300, 200);
        fill->SetOpacity(160);
      }
      fill->SetVisible(true);
    }
    return screen;
  }

  // Starts `kind` from `from` to `to` and brings it half way.
  void StartHalfWay(int kind, bool masked) {
    layer->SetEffectKind(kind);
    layer->SetMaskPath(masked ? kMaskPath.c_str() : nullptr);
    layer->SetFromScreen(from);
    layer->SetToScreen(to);
    layer->SetDuration(1000000);
    layer->StartTransition();
    clock.Advance(500000);
    manager->TickLayers();
  }

  // One frame of the effect; the number of allocations it made.
  long Frame() {
    graphics->BeginFrame();
    const long before = g_allocations.load(std::memory_order_relaxed);
    layer->Draw(DrawContext{});
    const long made = g_allocations.load(std::memory_order_relaxed) - before;
    graphics->GetDevice()->EndScene();
    return made;
  }

  void CaptureBoth(layergfx::LayerTarget& a, layergfx::LayerTarget& b) {
    if (a.Bind()) {
      from->RenderContent();
      a.Unbind();
    }
    if (b.Bind()) {
      to->RenderContent();
      b.Unbind();
    }
  }
};

void BM_EffectFrame(benchmark::State& state) {
  TransitionScene scene;
  scene.StartHalfWay(static_cast<int>(state.range(0)), state.range(1) != 0);
  scene.Frame();  // the first frame may size the layer's lists
  long allocations = 0;
  for (auto _ : state) allocations += scene.Frame();
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EffectFrame)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({3, 0})
    ->Args({6, 0})
    ->Args({6, 1})
    ->Unit(benchmark::kMillisecond);

void BM_DeviceQuad(benchmark::State& state) {
  TransitionScene scene;
  auto target = layergfx::LayerTarget::Create("BenchQuad");
  target->RebuildDeviceObjects();
  layergfx::LayerVertex v[4];
  const float xs[4] = {0, 1024, 1024, 0}, ys[4] = {0, 0, 576, 576};
  for (int i = 0; i < 4; ++i) v[i] = {xs[i], ys[i], 0, 1.0f, 0x80FFFFFFu, xs[i] / 1024, ys[i] / 1024, 0, 0};
  long allocations = 0;
  for (auto _ : state) {
    scene.graphics->BeginFrame();
    const long before = g_allocations.load(std::memory_order_relaxed);
    layergfx::DrawFan(v, 4, layergfx::StageSetup::Texture, target->Texture(), nullptr);
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    scene.graphics->GetDevice()->EndScene();
  }
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DeviceQuad)->Unit(benchmark::kMillisecond);

void BM_StartTransition(benchmark::State& state) {
  TransitionScene scene;
  for (auto _ : state) {
    scene.layer->SetEffectKind(0);
    scene.layer->SetFromScreen(scene.from);
    scene.layer->SetToScreen(scene.to);
    scene.layer->SetDuration(1000);
    scene.layer->StartTransition();
    state.PauseTiming();
    scene.layer->EndTransition();
    std::swap(scene.from, scene.to);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartTransition)->Unit(benchmark::kMillisecond);

void BM_CaptureBoth(benchmark::State& state) {
  TransitionScene scene;
  auto a = layergfx::LayerTarget::Create("BenchBefore");
  auto b = layergfx::LayerTarget::Create("BenchAfter");
  for (auto _ : state) scene.CaptureBoth(*a, *b);
}
BENCHMARK(BM_CaptureBoth)->Unit(benchmark::kMillisecond);

using bench::TimeOf;

void BM_Targets(benchmark::State& state) {
  double tiles = 0, masked = 0, start = 0;
  for (auto _ : state) {
    double plain;
    {
      TransitionScene scene;
      scene.StartHalfWay(0, false);
      plain = TimeOf([&] { scene.Frame(); });
    }
    {
      TransitionScene scene;
      scene.StartHalfWay(0, true);
      masked = TimeOf([&] { scene.Frame(); }) / plain;
    }
    {
      TransitionScene scene;
      scene.StartHalfWay(3, false);
      tiles = TimeOf([&] { scene.Frame(); }) / plain;
    }
    {
      TransitionScene scene;
      auto a = layergfx::LayerTarget::Create("BenchBefore");
      auto b = layergfx::LayerTarget::Create("BenchAfter");
      const double capture = TimeOf([&] { scene.CaptureBoth(*a, *b); });
      const double begin = TimeOf([&] {
        scene.layer->SetEffectKind(0);
        scene.layer->SetFromScreen(scene.from);
        scene.layer->SetToScreen(scene.to);
        scene.layer->SetDuration(1000);
        scene.layer->StartTransition();
        scene.layer->EndTransition();
        std::swap(scene.from, scene.to);
      });
      start = begin / capture;
    }
  }
  state.counters["effect3_over_0"] = tiles;
  state.counters["masked_over_plain"] = masked;
  state.counters["start_over_capture"] = start;
  if (tiles > 2.0 || masked > 1.5 || start > 1.5) state.SkipWithError("a transition ratio is above its target");
}
BENCHMARK(BM_Targets)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
