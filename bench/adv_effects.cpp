// Stage effects on the reference device: one frame (ticks and drawing) of a
// stage with ten chips sliding or fading and SD11 playing its waves
// (BM_EffectsRunning), against the same stage with every chip settled and
// the animation idle (BM_EffectsStill). The budget is 1.2 times the still
// frame.
// Run: bench_adv_effects [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "adv/AdvOutside3DLayer.h"
#include "adv/AdvStageLayer.h"
#include "base/AppContext.h"
#include "gfx/GraphicsDevice.h"
#include "gfx/TextureCache.h"
#include "layer/LayerManager.h"
#include "platform/Clock.h"
#include "platform/RenderDevice.h"
#include "res/PackedDib.h"
#include "res/PakWriter.h"
#include "res/PictureEncoders.h"
#include "scenario/AdvMessage.h"

using namespace velmora;

namespace {

std::vector<uint8_t> Picture(int width, int height, uint32_t colour) {
  DibPtr dib = CreateDib(width, height, 32);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(DibImageRow(dib.get(), y));
    for (int x = 0; x < width; ++x) row[x] = 0xFF000000u | colour;
  }
  return EncodePngRgba(dib.get());
}

// The reference device, a texture cache, a layer manager and a stage in a
// scratch folder holding ADV/Picture.pak with a 400x300 chip and the SD
// layout (SD11 rows filled).
struct EffectsScene {
  std::string folder;
  std::string previous;
  platform::ManualClock clock{1000};
  std::unique_ptr<platform::ScopedClock> clockScope;
  std::unique_ptr<CGraphicsDevice> graphics;
  std::unique_ptr<CTextureCache> cache;
  std::unique_ptr<CLayerManager> manager;
  CAdvStageLayer* stage = nullptr;

  EffectsScene() {
    clockScope = std::make_unique<platform::ScopedClock>(clock);
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora_bench_effects_XXXXXX").string();
    folder = mkdtemp(pattern.data()) ? pattern : ".";
    char* cwd = getcwd(nullptr, 0);
    if (cwd) {
      previous = cwd;
      std::free(cwd);
    }
    if (chdir(folder.c_str()) != 0) return;
    PakWriter pak;
    pak.AddMember("Chip|c.png", Picture(400, 300, 0xC08040));
    std::string layout = "frame,0,0,0,672,544,frame.png\narea,0,16,16,640,512,\n";
    for (int n = 3; n <= 110; ++n) {
      layout += "s,0," + std::to_string(40 + 5 * n) + "," + std::to_string(40 + 3 * n) + ",120,90,p.png\n";
    }
    pak.AddMember("sd_anime|layout.csv", layout);
    pak.AddMember("sd_anime|frame.png", Picture(672, 544, 0x303030));
    pak.AddMember("sd_anime|SD11|p.png", Picture(120, 90, 0x40A0C0));
    std::filesystem::create_directories("ADV");
    pak.WriteFile("ADV/Picture.pak");
    GraphicsOptions options;
    options.headless = true;
    options.renderer = "soft";
    graphics = std::make_unique<CGraphicsDevice>(options);
    cache = std::make_unique<CTextureCache>(graphics.get());
    AppContext().graphicsDevice = graphics.get();
    AppContext().textureCache = cache.get();
    manager = std::make_unique<CLayerManager>();
    AppContext().layerManager = manager.get();
    stage = new CAdvStageLayer(manager->GetRootLayer(), 1, "AdvStageLayer1");
    stage->SetOpacity(255);
    stage->SetVisible(true);
  }
  ~EffectsScene() {
    manager.reset();
    AppContext().layerManager = nullptr;
    AppContext().textureCache = nullptr;
    AppContext().graphicsDevice = nullptr;
    cache.reset();
    graphics.reset();
    if (!previous.empty() && chdir(previous.c_str()) == 0) std::filesystem::remove_all(folder);
  }
  int Chip(int code, const std::string& text) {
    return stage->GetOutsideLayer()->SendMessage(code, 0, reinterpret_cast<LayerParam>(text.c_str()));
  }
  // Ten chips (fading, kind 0, and sliding, kind 4, in turn) and SD11 as chip 10; `time` 0 settles
  // them at once.
  void Build(const char* time, bool actions) {
    for (int i = 0; i < 10; ++i) {
      Chip(ADVMSG_CHIPIMAGELOAD, std::to_string(i) + " c");
      Chip(ADVMSG_CHIPIMAGESHOW, std::to_string(i) + " x " + std::to_string(i % 2 ? 4 : 0) + " " + time);
    }
    Chip(ADVMSG_CHIPIMAGEANIMATIONLOAD, "10 SD11");
    Chip(ADVMSG_CHIPIMAGESHOW, "10 x 0 0");
    if (actions) {
      for (int action : {0, 2, 3}) Chip(ADVMSG_CHIPIMAGEANIMATIONSET, "10 " + std::to_string(action));
    }
    Frame();
  }
  void Frame() {
    clock.Advance(16);
    manager->GetRootLayer()->TickPhases();
    manager->GetRootLayer()->PurgeStoppedPhases();
    graphics->BeginFrame();
    manager->DrawLayers();
    graphics->GetDevice()->EndScene();
  }
};

void BM_EffectsRunning(benchmark::State& state) {
  EffectsScene scene;
  scene.Build("100000000", true);  // far longer than any run
  for (auto _ : state) scene.Frame();
}
BENCHMARK(BM_EffectsRunning)->Unit(benchmark::kMillisecond);

void BM_EffectsStill(benchmark::State& state) {
  EffectsScene scene;
  scene.Build("0", false);
  for (auto _ : state) scene.Frame();
}
BENCHMARK(BM_EffectsStill)->Unit(benchmark::kMillisecond);

}  // namespace
