// The configuration screen on the reference device.
//
// BM_ConfigOpen: opening the screen (the transition's prepare step refreshes
// every control of the five frames) and drawing its first frame.
// BM_ConfigRefresh: the open screen's full refresh (message 128 to every
// frame, as a tab switch sends it) and one draw.
// BM_ConfigDraw: drawing the open screen once. Opening should take at most
// twice a draw. The pictures that hiding the screen let go stay idle in the
// texture cache, so opening decodes none of them again (it did, at four to
// five times a draw); the refresh alone is the screen's own share.
// Run in a game folder (build/demo after demo/build.sh) for the real layout
// and pictures; elsewhere the screen has no controls:
//   cd build/demo && ../release/bench/bench_screens_config
#include <benchmark/benchmark.h>

#include <memory>

#include "adv/InfoLayer.h"
#include "adv/ScreenTransition.h"
#include "base/AppContext.h"
#include "gfx/GraphicsDevice.h"
#include "gfx/TextureCache.h"
#include "layer/LayerManager.h"
#include "layer/ScreenLayer.h"
#include "platform/RenderDevice.h"
#include "screens/ConfigScreen.h"

using namespace velmora;

namespace {

struct Scene {
  std::unique_ptr<CGraphicsDevice> graphics;
  std::unique_ptr<CTextureCache> cache;
  std::unique_ptr<CLayerManager> manager;
  CScreenLayer* from = nullptr;
  Velmora_ConfigScreen* config = nullptr;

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
    CFrameLayer* root = manager->GetRootLayer();
    new CInfoLayer(root);
    from = new CScreenLayer(root, 11);
    from->SetVisible(true);
    manager->SetCurrentScreen(from);
    config = new Velmora_ConfigScreen(root);
    config->SetVisible(false);
  }
  ~Scene() {
    manager.reset();
    AppContext().layerManager = nullptr;
    AppContext().textureCache = nullptr;
    AppContext().graphicsDevice = nullptr;
    cache.reset();
  }
  void Draw() {
    graphics->BeginFrame();
    manager->DrawLayers();
    graphics->GetDevice()->EndScene();
  }
  void Open() { OpenConfigScreen(from, 0, false); }
  void Close() {
    ScreenTransitionRequest back;
    back.from = config;
    StartScreenTransition(back);
  }
};

void BM_ConfigOpen(benchmark::State& state) {
  Scene scene;
  scene.Open();
  scene.Draw();  // pictures and text are loaded once, as at the first visit
  scene.Close();
  for (auto _ : state) {
    scene.Open();
    scene.Draw();
    state.PauseTiming();
    scene.Close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ConfigOpen)->Unit(benchmark::kMillisecond);

void BM_ConfigRefresh(benchmark::State& state) {
  Scene scene;
  scene.Open();
  scene.Draw();
  for (auto _ : state) {
    scene.config->SwitchTab(0);
    scene.Draw();
  }
}
BENCHMARK(BM_ConfigRefresh)->Unit(benchmark::kMillisecond);

void BM_ConfigDraw(benchmark::State& state) {
  Scene scene;
  scene.Open();
  scene.Draw();
  for (auto _ : state) scene.Draw();
}
BENCHMARK(BM_ConfigDraw)->Unit(benchmark::kMillisecond);

}  // namespace
