// The floor of a full-screen cross-fade: per frame, one 1024x576 picture
// drawn opaque and a second one over it at a changing alpha into the back
// buffer, then presented. `cpu_ms_per_frame` is the processor time of every
// thread of the process (a software rasterizer draws on worker threads) per
// presented frame; bench/frame_cost.sh sets it beside the game's own
// cross-fade. Needs a display for `gl` (run it under xvfb-run where there is
// none); `soft` hands each picture to a copy as a window would receive it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "BlendedQuadScene.h"
#include "platform/RenderDevice.h"

using namespace velmora::platform;

namespace {

constexpr int kW = velmora::bench::kSceneWidth, kH = velmora::bench::kSceneHeight;

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::unique_ptr<RenderTexture> OpaquePicture(RenderDevice& dev, uint32_t seed) {
  auto texture = dev.CreateTexture(kW, kH, TextureFormat::A8R8G8B8, TexturePool::Managed, TextureUsage::None);
  if (!texture) return nullptr;
  auto pixels = velmora::bench::ScenePicture(seed);
  uint8_t* bits;
  int pitch;
  if (!texture->Lock(&bits, &pitch)) return nullptr;
  for (int y = 0; y < kH; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(bits + static_cast<size_t>(y) * pitch);
    for (int x = 0; x < kW; ++x) row[x] = pixels[static_cast<size_t>(y) * kW + x] | 0xFF000000u;
  }
  texture->Unlock();
  return texture;
}

void FullScreenQuad(RenderDevice& dev, uint32_t alpha) {
  constexpr float w = kW, h = kH;
  const uint32_t colour = (alpha << 24) | 0xFFFFFFu;
  TransformedVertex v[4] = {{-0.5f, -0.5f, 0, 1, colour, 0, 0, 0, 0},
                            {w - 0.5f, -0.5f, 0, 1, colour, 1, 0, 0, 0},
                            {w - 0.5f, h - 0.5f, 0, 1, colour, 1, 1, 0, 0},
                            {-0.5f, h - 0.5f, 0, 1, colour, 0, 1, 0, 0}};
  dev.Draw(PrimitiveType::TriangleFan, v, 4);
}

void BM_CrossFadeFrame(benchmark::State& state, const char* backend) {
  std::vector<uint32_t> window(static_cast<size_t>(kW) * kH);
  RenderDeviceParams params;
  params.backBufferWidth = kW;
  params.backBufferHeight = kH;
  params.showPicture = [&](const uint32_t* pixels, int width, int height, int stride) {
    for (int y = 0; y < height && y < kH; ++y) {
      std::memcpy(&window[static_cast<size_t>(y) * kW], pixels + static_cast<size_t>(y) * stride,
                  static_cast<size_t>(std::min(width, kW)) * 4);
    }
  };
  std::string why;
  auto dev = CreateRenderDevice(backend, params, &why);
  if (!dev) {
    state.SkipWithError(("no device: " + why).c_str());
    return;
  }
  state.SetLabel(dev->Caps().name);
  auto from = OpaquePicture(*dev, 1), to = OpaquePicture(*dev, 2);
  if (!from || !to) {
    state.SkipWithError("cannot make the pictures");
    return;
  }
  dev->SetZEnable(false);
  dev->SetAlphaBlendEnable(true);
  dev->SetBlend(BlendOp::Add, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
  dev->SetTextureStage(0, TextureStage::Modulate());
  dev->SetSamplerFilter(0, TextureFilter::Point, TextureFilter::Point, TextureFilter::None);
  uint32_t frame = 0;
  int64_t frames = 0;
  const double cpuStart = ProcessCpuSeconds();
  for (auto _ : state) {
    dev->BeginScene();
    dev->SetTexture(0, from.get());
    FullScreenQuad(*dev, 255);
    dev->SetTexture(0, to.get());
    FullScreenQuad(*dev, frame++ % 120 * 255 / 119);  // a 2 s fade at 60 frames per second
    dev->EndScene();
    dev->Present({0, 0, kW, kH});
    ++frames;
  }
  dev->SetTexture(0, nullptr);
  if (frames > 0) state.counters["cpu_ms_per_frame"] = (ProcessCpuSeconds() - cpuStart) * 1000.0 / frames;
}
BENCHMARK_CAPTURE(BM_CrossFadeFrame, soft, "soft")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CrossFadeFrame, gl, "gl")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
