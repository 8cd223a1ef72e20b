// The extras screens on the reference device.
//
// BM_GalleryTab: showing a gallery tab of 20 unlocked entries (the CG list
// read, 20 thumbnails loaded and placed). BM_TwentyThumbnails: the same 20
// thumbnails loaded through the texture cache into 20 sprites and released.
// A tab should take at most 1.3 times the thumbnails alone.
// BM_StartReplay: starting a scene replay (compiling the source, nesting its
// context, resetting the story screen, the switch to it). BM_CompileReplay:
// compiling the same source alone. A start should take at most 1.2 times
// the compile.
// Run: bench_screens_extra [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "adv/AdvScreenManager.h"
#include "adv/InfoLayer.h"
#include "adv/ScreenTransition.h"
#include "base/AppContext.h"
#include "gfx/GraphicsDevice.h"
#include "gfx/TextureCache.h"
#include "layer/LayerManager.h"
#include "layer/SpriteLayer.h"
#include "res/PackedDib.h"
#include "res/PakWriter.h"
#include "res/PictureEncoders.h"
#include "scenario/ScenarioCompile.h"
#include "scenario/ScenarioContext.h"
#include "screens/ExtraCG.h"
#include "screens/ExtraScene.h"

using namespace velmora;

namespace {

constexpr int kEntries = 20;

std::vector<uint8_t> FlatPng(int width, int height, uint32_t seed) {
  DibPtr dib = CreateDib(width, height, 32);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = DibImageRow(dib.get(), y);
    for (int x = 0; x < width; ++x) {
      const uint32_t v = (static_cast<uint32_t>(x * 7 + y * 13) + seed * 31) & 0xFF;
      row[4 * x] = static_cast<uint8_t>(v);
      row[4 * x + 1] = static_cast<uint8_t>(255 - v);
      row[4 * x + 2] = static_cast<uint8_t>(seed * 40);
      row[4 * x + 3] = 255;
    }
  }
  return EncodePngRgba(dib.get());
}

std::string ThumbName(int k) { return "t" + std::to_string(k); }

// A game folder (Screen.pak) in the system's temporary folder, the working
// folder while it lives, with the reference device and a layer manager.
struct Game {
  std::filesystem::path folder;
  std::filesystem::path previous;
  std::unique_ptr<CGraphicsDevice> graphics;
  std::unique_ptr<CTextureCache> cache;
  std::unique_ptr<CLayerManager> manager;
  std::unique_ptr<CScenarioContext> main;

  Game() {
    folder = std::filesystem::temp_directory_path() / ("velmora_bench_extra_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::string layout;
    for (int n = 1; n <= 531; ++n) {
      if (n >= 22 && n <= 41) {
        layout += "f,s," + std::to_string(240 + 150 * ((n - 22) % 5)) + "," +
                  std::to_string(120 + 100 * ((n - 22) / 5)) + ",140,96,blank.png\n";
      } else if (n >= 512) {
        layout += "t,s,0,0,128,72,blank.png\n";
      } else {
        layout += ",\n";
      }
    }
    PakWriter screen;
    screen.AddMember("Extra|layout.csv", layout);
    screen.AddMember("Extra|blank.png", FlatPng(4, 4, 0));
    std::string list;
    for (int k = 0; k < kEntries; ++k) {
      list += "ha," + ThumbName(k) + "\n";
      screen.AddMember("Extra|CG|thumbs|" + ThumbName(k) + ".png", FlatPng(128, 72, static_cast<uint32_t>(k)));
    }
    screen.AddMember("Extra|CG|cglist.csv", list);
    // テスト: 300 messages with a picture command and an assignment each.
    std::string source;
    for (int i = 0; i < 300; ++i)
      source += "&CG ev01;\r\n&PARAMETER g_n = " + std::to_string(i) + ";\r\n\x83\x65\x83\x58\x83\x67\r\n\r\n";
    screen.AddMember("Extra|Scene|Scene|s00.txt", source);
    screen.WriteFile((folder / "Screen.pak").string());
    previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    GraphicsOptions options;
    options.headless = true;
    options.renderer = "soft";
    graphics = std::make_unique<CGraphicsDevice>(options);
    cache = std::make_unique<CTextureCache>(graphics.get());
    AppContext().graphicsDevice = graphics.get();
    AppContext().textureCache = cache.get();
    manager = std::make_unique<CLayerManager>();
    AppContext().layerManager = manager.get();
    auto image = std::make_unique<CScenarioCompile>();
    image->AddLabel("s00@s00", 0)->readCount = 2;
    main = std::make_unique<CScenarioContext>(std::move(image));
    main->SetStoresProgress(false);
    AppContext().scriptContext = main.get();
    for (int k = 0; k < kEntries; ++k) main->UnlockCg(ThumbName(k));
  }
  ~Game() {
    manager.reset();
    AppContext().layerManager = nullptr;
    AppContext().storyScreenManager = nullptr;
    AppContext().scriptContext = nullptr;
    main.reset();
    AppContext().textureCache = nullptr;
    AppContext().graphicsDevice = nullptr;
    cache.reset();
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

void BM_GalleryTab(benchmark::State& state) {
  Game game;
  auto* gallery = new Velmora_ExtraCG(game.manager->GetRootLayer());
  for (auto _ : state) {
    gallery->ShowTab(0);
    benchmark::DoNotOptimize(gallery->EntryRow(kEntries - 1));
  }
}
BENCHMARK(BM_GalleryTab)->Unit(benchmark::kMicrosecond);

void BM_TwentyThumbnails(benchmark::State& state) {
  Game game;
  std::vector<CSpriteLayer*> sprites;
  for (int k = 0; k < kEntries; ++k) sprites.push_back(new CSpriteLayer(game.manager->GetRootLayer(), 512 + k));
  for (auto _ : state) {
    for (int k = 0; k < kEntries; ++k) {
      sprites[static_cast<size_t>(k)]->ClearImage();
      const std::string path = ".\\Screen.pak|Extra|CG|thumbs|" + ThumbName(k) + ".png";
      benchmark::DoNotOptimize(sprites[static_cast<size_t>(k)]->LoadImage(path.c_str(), false));
    }
  }
}
BENCHMARK(BM_TwentyThumbnails)->Unit(benchmark::kMicrosecond);

void BM_StartReplay(benchmark::State& state) {
  Game game;
  CFrameLayer* root = game.manager->GetRootLayer();
  new CInfoLayer(root);
  auto* adv = new CAdvScreen_Manager(root);
  adv->Register();
  auto* scene = new Velmora_ExtraScene(root);
  adv->SetVisible(false);
  game.manager->SetCurrentScreen(scene);
  scene->SetVisible(true);
  for (auto _ : state) {
    benchmark::DoNotOptimize(scene->StartScene(0));
    state.PauseTiming();
    // Back on the list, as at the end of a replay: the replay context is gone.
    game.main->DestroyNested();
    StartScreenTransition({adv, scene, 0});
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartReplay)->Unit(benchmark::kMicrosecond);

void BM_CompileReplay(benchmark::State& state) {
  Game game;
  for (auto _ : state) {
    CScenarioCompile image;
    benchmark::DoNotOptimize(image.Compile(".\\Screen.pak|Extra|Scene|Scene|s00.txt"));
  }
}
BENCHMARK(BM_CompileReplay)->Unit(benchmark::kMicrosecond);

}  // namespace
