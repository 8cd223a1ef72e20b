// The message text layer's layout of a full page against the glyphs alone.
//
// BM_LayOutFullPage: a CMessageStringLayer is given a page of 1023 bytes
// (full-width text with a full stop and a closing bracket now and then, so
// that lines break at 54 bytes and the line-start rule walks) and lays it out
// into its glyph layers. BM_GlyphsWithoutLayout: the same glyph layers, with
// the same face, size, colours and style, created and measured one after
// the other with no tokens, breaks or placing. The layout should cost at
// most 1.3 times the glyphs alone; both run in the same binary so that one
// run compares them on the same machine and font.
// Run: bench_adv_message_layout [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "adv/MessageStringLayer.h"
#include "base/AppContext.h"
#include "gfx/GraphicsDevice.h"
#include "gfx/TextureCache.h"
#include "layer/LayerManager.h"
#include "layer/ScreenLayer.h"
#include "layer/StringLayer.h"
#include "scenario/AdvMessage.h"

using namespace velmora;

namespace {

// The reference graphics device, a texture cache and a layer manager in the
// program context, with one screen to hang the layers on.
struct GlyphScene {
  std::unique_ptr<CGraphicsDevice> graphics;
  std::unique_ptr<CTextureCache> cache;
  std::unique_ptr<CLayerManager> manager;
  CScreenLayer* screen = nullptr;

  GlyphScene() {
    GraphicsOptions options;
    options.headless = true;
    options.renderer = "soft";
    options.desktopWidth = 1024;
    options.desktopHeight = 576;
    graphics = std::make_unique<CGraphicsDevice>(options);
    cache = std::make_unique<CTextureCache>(graphics.get());
    AppContext().graphicsDevice = graphics.get();
    AppContext().textureCache = cache.get();
    manager = std::make_unique<CLayerManager>();
    AppContext().layerManager = manager.get();
    screen = new CScreenLayer(manager->GetRootLayer(), 0);
    screen->SetVisible(true);
  }
  ~GlyphScene() {
    manager.reset();
    AppContext().layerManager = nullptr;
    AppContext().textureCache = nullptr;
    AppContext().graphicsDevice = nullptr;
    cache.reset();
  }
};

// The page's characters, each one or two Shift-JIS bytes, 1023 bytes in all.
std::vector<std::string> PageCharacters() {
  // "灯台の歌が町じゅうに響いていた" and, after it, "」" and "。".
  const std::string run =
      "\x93\x94\x91\xe4\x82\xcc\x89\xcc\x82\xaa\x92\xac\x82\xb6\x82\xe3\x82\xa4\x82\xc9\x8b\xbf\x82\xa2\x82\xc4"
      "\x82\xa2\x82\xbd\x81\x76\x81\x42";
  std::vector<std::string> characters;
  size_t bytes = 0;
  for (size_t i = 0; bytes + 2 <= CMessageStringLayer::kTextCapacity - 1; i = (i + 2) % run.size()) {
    characters.push_back(run.substr(i, 2));
    bytes += 2;
  }
  characters.push_back("a");  // the 1023rd byte
  return characters;
}

constexpr int kFontSize = 26;

void BM_LayOutFullPage(benchmark::State& state) {
  GlyphScene scene;
  std::string page;
  for (const std::string& c : PageCharacters()) page += c;
  MessageTextSettings settings;
  for (auto _ : state) {
    auto* text = new CMessageStringLayer(scene.screen, 4, &settings);
    text->SetRectXYWH(157, 423, 750, 125);
    text->AppendText(page.c_str());
    text->SendMessage(ADVMSG_WAIT_CLICK, 0, 0);
    benchmark::DoNotOptimize(text->Glyphs().data());
    state.PauseTiming();
    delete text;
    state.ResumeTiming();
  }
  state.counters["glyphs"] = static_cast<double>(PageCharacters().size());
}
BENCHMARK(BM_LayOutFullPage)->Unit(benchmark::kMillisecond);

void BM_GlyphsWithoutLayout(benchmark::State& state) {
  GlyphScene scene;
  const std::vector<std::string> characters = PageCharacters();
  for (auto _ : state) {
    auto* parent = new CFrameLayer(scene.screen, 4);
    parent->SetRectXYWH(157, 423, 750, 125);
    int widths = 0;
    int id = 0;
    for (const std::string& c : characters) {
      auto* glyph = new CStringLayer(parent, id++);
      glyph->SetAlignment(kStringKeepFace);
      glyph->SetCellSize(kFontSize / 2, kFontSize);
      glyph->SetUpperColour(0xFFFFFFFFu);
      glyph->SetLowerColour(0xFFFFFFFFu);
      glyph->SetStyle(kStringShadow | kStringTwoColourFill);
      glyph->SetVisible(true);
      glyph->SetOpacity(0);
      glyph->SetText(c.c_str());
      widths += glyph->GetTextWidth() + glyph->GetTextHeight();
      glyph->SetRectXYWH(0, 0, glyph->GetTextWidth(), glyph->GetTextHeight());
    }
    benchmark::DoNotOptimize(widths);
    state.PauseTiming();
    delete parent;
    state.ResumeTiming();
  }
  state.counters["glyphs"] = static_cast<double>(characters.size());
}
BENCHMARK(BM_GlyphsWithoutLayout)->Unit(benchmark::kMillisecond);

}  // namespace
