// A save on the reference device.
//
// BM_SaveSlot: a save as the file screen makes it, the slot file and its
// thumbnail. BM_DrawAndWrite: what a save cannot do without, the story
// screen drawn once into a 1024 x 576 target and the slot's bytes written
// atomically. BM_Targets runs both in one process and reports the ratio
// save / draw-and-write (target at most 1.5); a ratio above it marks the run
// as failed.
// Run: bench_adv_save [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TimeOf.h"
#include "adv/AdvScreen.h"
#include "adv/AdvScreenManager.h"
#include "adv/GameSave.h"
#include "base/AppContext.h"
#include "gfx/GraphicsDevice.h"
#include "gfx/RenderTarget.h"
#include "gfx/TextureCache.h"
#include "layer/LayerManager.h"
#include "platform/Files.h"
#include "scenario/AdvMessage.h"

using namespace velmora;

namespace {

struct SaveScene {
  std::string folder;
  std::unique_ptr<CGraphicsDevice> graphics;
  std::unique_ptr<CTextureCache> cache;
  std::unique_ptr<CLayerManager> manager;
  CAdvScreen_Manager* story = nullptr;

  SaveScene() {
    char name[] = "/tmp/velmora-bench-save-XXXXXX";
    folder = mkdtemp(name) ? name : ".";
    SetSaveRoot(folder + "/");
    platform::MakeDirectories(GetSaveRoot() + "Save");
    GraphicsOptions options;
    options.headless = true;
    options.renderer = "soft";
    graphics = std::make_unique<CGraphicsDevice>(options);
    cache = std::make_unique<CTextureCache>(graphics.get());
    AppContext().graphicsDevice = graphics.get();
    AppContext().textureCache = cache.get();
    manager = std::make_unique<CLayerManager>();
    AppContext().layerManager = manager.get();
    story = new CAdvScreen_Manager(manager->GetRootLayer());
    story->Register();
    story->SetVisible(true);
    // A still page: a coloured base and a line of text.
    story->Partner()->SendMessage(ADVMSG_SETBASEFILL, 0, "Red");
    story->Partner()->SendMessage(ADVMSG_SPEAKER, 0, "hero");
    story->Partner()->SendMessage(ADVMSG_TEXT, 0, "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8");
    story->Partner()->SendMessage(ADVMSG_WAIT_CLICK, 0, nullptr);
  }
  ~SaveScene() {
    manager.reset();
    AppContext().layerManager = nullptr;
    AppContext().textureCache = nullptr;
    AppContext().graphicsDevice = nullptr;
    cache.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    SetSaveRoot("");
  }

  void Save() {
    WriteSaveFile(SlotPath(0).c_str());
    WriteThumbnail(ThumbnailPath(0).c_str());
  }
  // The story screen into a full-size target, then `bytes` written whole.
  void DrawAndWrite(const std::vector<uint8_t>& bytes) {
    {
      CRenderTarget target(cache.get());
      if (target.Create(kThumbnailTargetName) && target.Bind()) {
        story->RenderContent();
        target.Unbind();
      }
    }
    platform::WriteFileAtomic(SlotPath(1), bytes.data(), bytes.size());
  }
  std::vector<uint8_t> SlotBytes() {
    WriteSaveFile(SlotPath(0).c_str());
    return platform::ReadWholeFile(SlotPath(0)).value_or(std::vector<uint8_t>{});
  }
};

void BM_SaveSlot(benchmark::State& state) {
  SaveScene scene;
  for (auto _ : state) scene.Save();
}
BENCHMARK(BM_SaveSlot)->Unit(benchmark::kMillisecond);

void BM_DrawAndWrite(benchmark::State& state) {
  SaveScene scene;
  const std::vector<uint8_t> bytes = scene.SlotBytes();
  for (auto _ : state) scene.DrawAndWrite(bytes);
}
BENCHMARK(BM_DrawAndWrite)->Unit(benchmark::kMillisecond);

using bench::TimeOf;

void BM_Targets(benchmark::State& state) {
  double ratio = 0;
  for (auto _ : state) {
    SaveScene scene;
    const std::vector<uint8_t> bytes = scene.SlotBytes();
    const double reference = TimeOf([&] { scene.DrawAndWrite(bytes); });
    ratio = TimeOf([&] { scene.Save(); }) / reference;
  }
  state.counters["save_over_draw_and_write"] = ratio;
  if (ratio > 1.5) state.SkipWithError("a save takes more than 1.5 times drawing and writing");
}
BENCHMARK(BM_Targets)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
