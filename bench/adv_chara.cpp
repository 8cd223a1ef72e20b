// Characters on the reference device: ten 400x800 characters over a
// 2048x1152 background at scale 0.5, drawn by the character manager in the
// camera space (BM_CharaManagerFrame), against the same pictures drawn as
// plain 2D sprites at the same sizes (BM_PlainSpriteFrame). The stage's
// budget is 1.5 times the plain frame.
// Run: bench_adv_chara [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "adv/CharaFrame.h"
#include "adv/CharaManager.h"
#include "base/AppContext.h"
#include "gfx/GraphicsDevice.h"
#include "gfx/TextureCache.h"
#include "layer/LayerManager.h"
#include "layer/SpriteLayer.h"
#include "platform/RenderDevice.h"
#include "res/PackedDib.h"
#include "res/PictureOps.h"

using namespace velmora;

namespace {

// A 32-bit picture file with a transparent margin around an opaque body.
bool WritePicture(const std::string& path, int width, int height, uint32_t colour) {
  DibPtr dib = CreateDib(width, height, 32);
  if (!dib) return false;
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(DibImageRow(dib.get(), y));
    for (int x = 0; x < width; ++x) {
      const bool inside = x > width / 8 && x < width - width / 8 && y > height / 16;
      row[x] = inside ? (0xFF000000u | colour) : 0;
    }
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = WriteBmpFile(dib.get(), file);
  return std::fclose(file) == 0 && ok;
}

// The reference device, a texture cache and a layer manager in a scratch
// folder holding the two pictures.
struct CharaScene {
  std::string folder;
  std::string previous;
  std::unique_ptr<CGraphicsDevice> graphics;
  std::unique_ptr<CTextureCache> cache;
  std::unique_ptr<CLayerManager> manager;

  CharaScene() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora_bench_chara_XXXXXX").string();
    folder = mkdtemp(pattern.data()) ? pattern : ".";
    char* cwd = getcwd(nullptr, 0);
    if (cwd) {
      previous = cwd;
      std::free(cwd);
    }
    if (chdir(folder.c_str()) != 0) return;
    WritePicture("chara.bmp", 400, 800, 0xC04040);
    WritePicture("bg.bmp", 2048, 1152, 0x406080);
    GraphicsOptions options;
    options.headless = true;
    options.renderer = "soft";
    graphics = std::make_unique<CGraphicsDevice>(options);
    cache = std::make_unique<CTextureCache>(graphics.get());
    AppContext().graphicsDevice = graphics.get();
    AppContext().textureCache = cache.get();
    manager = std::make_unique<CLayerManager>();
    AppContext().layerManager = manager.get();
    auto* background = new CSpriteLayer(manager->GetRootLayer(), 1);
    background->LoadImage("bg.bmp", false);
    background->SetRectXYWH(-512, -288, 2048, 1152);
    background->SetMagnification(0.5f, 0.5f);
    background->SetVisible(true);
  }
  ~CharaScene() {
    manager.reset();
    AppContext().layerManager = nullptr;
    AppContext().textureCache = nullptr;
    AppContext().graphicsDevice = nullptr;
    cache.reset();
    graphics.reset();
    std::remove("chara.bmp");
    std::remove("bg.bmp");
    if (!previous.empty() && chdir(previous.c_str()) == 0) rmdir(folder.c_str());
  }
  CFrameLayer* Root() { return manager->GetRootLayer(); }
  void Frame() {
    graphics->BeginFrame();
    manager->DrawLayers();
    graphics->GetDevice()->EndScene();
  }
};

// Character i stands at x = 112 + 80 i on the screen, all at the default depth.
void BM_CharaManagerFrame(benchmark::State& state) {
  CharaScene scene;
  auto* chara = new CCharaManager(scene.Root(), 2);
  for (int i = 0; i < CCharaManager::kFrameCount; ++i) {
    CCharaFrame* frame = chara->Frame(i);
    CCharaSpriteLayer* sprite = frame->Sprite(frame->GetActiveSprite());
    sprite->LoadImage("chara.bmp", false);
    sprite->SetOpacity(255);
    frame->Place(312.0f + 40.0f * i, 519.0f, -400.0f);
  }
  chara->ApplyDepthRule();
  for (auto _ : state) scene.Frame();
}
BENCHMARK(BM_CharaManagerFrame)->Unit(benchmark::kMillisecond);

void BM_PlainSpriteFrame(benchmark::State& state) {
  CharaScene scene;
  for (int i = 0; i < CCharaManager::kFrameCount; ++i) {
    auto* sprite = new CSpriteLayer(scene.Root(), 10 + i);
    sprite->LoadImage("chara.bmp", false);
    // The size and place the manager gives: scale 0.75, feet at y 650 (off screen by 74).
    sprite->SetRectXYWH(112 + 80 * i - 200, 650 - 800 + 100, 400, 800);
    sprite->SetMagnification(0.75f, 0.75f);
    sprite->SetVisible(true);
  }
  for (auto _ : state) scene.Frame();
}
BENCHMARK(BM_PlainSpriteFrame)->Unit(benchmark::kMillisecond);

}  // namespace
