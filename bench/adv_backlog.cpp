// The backlog on the reference device, over three entries of 200 bytes.
//
// BM_BacklogStep: one step of the open backlog (the bar moves by one, the
// three slots are emptied and laid out again), with the purge of the old
// glyphs that the next frame does. BM_FreshTextLayers: the same three texts
// laid out into three new text layers of the same kind, which are then
// destroyed. A step should take at most 1.3 times a fresh layout.
// Run: bench_adv_backlog [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "adv/LogScreen.h"
#include "adv/MessageStringLayer.h"
#include "base/AppContext.h"
#include "gfx/GraphicsDevice.h"
#include "gfx/TextureCache.h"
#include "layer/LayerManager.h"
#include "scenario/AdvMessage.h"

using namespace velmora;

namespace {

struct Scene {
  std::unique_ptr<CGraphicsDevice> graphics;
  std::unique_ptr<CTextureCache> cache;
  std::unique_ptr<CLayerManager> manager;

  Scene() {
    GraphicsOptions options;
    options.headless = true;
    options.renderer = "soft";
    graphics = std::make_unique<CGraphicsDevice>(options);
    cache = std::make_unique<CTextureCache>(graphics.get());
    AppContext().graphicsDevice = graphics.get();
    AppContext().textureCache = cache.get();
    manager = std::make_unique<CLayerManager>();
    AppContext().layerManager = manager.get();
  }
  ~Scene() {
    manager.reset();
    AppContext().layerManager = nullptr;
    AppContext().textureCache = nullptr;
    AppContext().graphicsDevice = nullptr;
    cache.reset();
  }
};

// 100 two-byte characters (hiragana, Shift-JIS), varied by `seed`.
std::string Entry(int seed) {
  std::string text;
  for (int i = 0; i < 100; ++i) {
    text += '\x82';
    text += static_cast<char>(0x9F + (i * 7 + seed * 13) % 80);
  }
  return text;
}

struct Store {
  std::vector<std::string> texts, speakers, voices;
  Store() {
    for (int i = 0; i < 4; ++i) {
      texts.push_back(Entry(i));
      speakers.emplace_back();
      voices.emplace_back();
    }
  }
};

void BM_BacklogStep(benchmark::State& state) {
  Scene scene;
  Store store;
  CBacklogListsView view(&store.texts, &store.speakers, &store.voices);
  auto* backlog = new Velmora_LogScreen(scene.manager->GetRootLayer());
  backlog->SetSource(&view);
  backlog->SendMessage(Velmora_LogScreen::kMsgCount, view.Count(), 0);
  backlog->SendMessage(Velmora_LogScreen::kMsgShowFrom, 1, 0);
  scene.manager->GetRootLayer()->PurgeDeleted();
  bool up = true;
  for (auto _ : state) {
    backlog->SendMessage(up ? Velmora_LogScreen::kMsgUp : Velmora_LogScreen::kMsgDown, 0, 0);
    scene.manager->GetRootLayer()->PurgeDeleted();
    up = !up;
  }
}
BENCHMARK(BM_BacklogStep)->Unit(benchmark::kMicrosecond);

void BM_FreshTextLayers(benchmark::State& state) {
  Scene scene;
  Store store;
  MessageTextSettings settings;
  settings.textSpeed = 0;
  int first = 0;
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) {
      CMessageStringLayer text(nullptr, 50 + k, &settings);
      text.PushFontSize(22);
      text.SetShowImmediately(true);
      text.SetRectXYWH(200, 80 + 180 * k, 650, 110);
      text.AppendText(store.texts[first + k].c_str());
      text.SendMessage(ADVMSG_WAIT_CLICK, 0, 0);
      benchmark::DoNotOptimize(text.Glyphs().size());
    }
    first ^= 1;
  }
}
BENCHMARK(BM_FreshTextLayers)->Unit(benchmark::kMicrosecond);

}  // namespace
