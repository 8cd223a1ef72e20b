// The OpenGL device on the frame of bench_gfx_soft: ten textured,
// alpha-blended 1024x576 layers into a 1024x576 target, finished by reading
// one pixel back (so the frame is really drawn). Needs a display (run it
// under xvfb-run where there is none); without OpenGL it reports an error.
#include <benchmark/benchmark.h>

#include <string>

#include "BlendedQuadScene.h"
#include "platform/RenderDevice.h"

using namespace velmora::platform;

namespace {

constexpr int kW = velmora::bench::kSceneWidth, kH = velmora::bench::kSceneHeight;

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
  velmora::bench::BlendedQuadScene scene(*dev);
  uint32_t pixel;
  for (auto _ : state) {
    dev->Clear(kClearTarget, 0, 1, 0);
    for (int i = 0; i < 10; ++i) scene.Layer();
    dev->ReadPixels(scene.target.get(), {0, 0, 1, 1}, &pixel);
    benchmark::DoNotOptimize(pixel);
  }
}
BENCHMARK(BM_GlFrameOfTenLayers)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
