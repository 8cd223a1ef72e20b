// A page turn that shows a new 1024x576 background: the frame thread's cost
// of GetImage when the picture is decoded on the spot, next to the same call
// when it was prefetched while the page was read. The prefetched call only
// builds the textures.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "gfx/GraphicsDevice.h"
#include "gfx/TextureCache.h"
#include "res/PakWriter.h"
#include "res/PictureEncoders.h"

namespace {

using namespace velmora;

struct Fixture {
  std::filesystem::path dir;
  std::string picture;
  Fixture() {
    DibPtr dib = CreateDib(1024, 576, 32);
    uint32_t noise = 12345;
    for (int y = 0; y < 576; ++y) {
      uint8_t* row = DibImageRow(dib.get(), y);
      for (int x = 0; x < 1024; ++x) {
        noise = noise * 1103515245u + 12345u;
        row[4 * x] = static_cast<uint8_t>(x / 4 + ((noise >> 16) & 7));
        row[4 * x + 1] = static_cast<uint8_t>(y / 3 + ((noise >> 20) & 7));
        row[4 * x + 2] = static_cast<uint8_t>((x + y) / 6);
        row[4 * x + 3] = 255;
      }
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    PakWriter w;
    w.AddMember("BG|bg01.png", EncodePngRgba(dib.get()));
    w.WriteFile((dir / "Picture.pak").string());
    picture = (dir / "Picture.pak").string() + "|BG|bg01.png";
  }
  ~Fixture() { std::filesystem::remove_all(dir); }
};

void PageTurn(benchmark::State& state, bool prefetch) {
  Fixture data;
  GraphicsOptions options;
  options.headless = true;
  options.desktopWidth = 1024;
  options.desktopHeight = 576;
  CGraphicsDevice device(options);
  CTextureCache cache(&device);
  for (auto _ : state) {
    state.PauseTiming();
    cache.Forget(data.picture.c_str());  // a picture not seen before
    if (prefetch) {
      cache.Prefetch(data.picture.c_str(), nullptr);
      cache.DecodeAhead().WaitIdle();  // the player reads the page meanwhile
    }
    state.ResumeTiming();
    CTextureEntry* entry = cache.GetImage(data.picture.c_str(), nullptr, false);
    if (!entry) {
      state.SkipWithError("the picture did not load");
      break;
    }
    cache.Release(entry);
  }
}

void BM_PageTurnDecodingOnTheSpot(benchmark::State& state) { PageTurn(state, false); }
void BM_PageTurnPrefetched(benchmark::State& state) { PageTurn(state, true); }

BENCHMARK(BM_PageTurnDecodingOnTheSpot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageTurnPrefetched)->Unit(benchmark::kMillisecond);

}  // namespace
