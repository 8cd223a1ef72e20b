// The texture cache: sharing, reuse, eviction, tiling, restore after a
// device loss, render targets, image references and captures.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "gfx/ImageRef.h"
#include "gfx/RenderTarget.h"
#include "gfx/TextureCache.h"
#include "res/PictureEncoders.h"
#include "support/GfxScenes.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

using namespace platform;

// Builds a 32-bit picture of w by h filled with test::TestPattern, each pixel XORed with seed;
// seed 0 gives the bare pattern, which is what the hand-built whole texture in TileSeamsDoNotShow
// holds, so the two can be compared pixel for pixel.
DibPtr PatternPicture(int w, int h, uint32_t seed = 0) {
  DibPtr dib = CreateDib(w, h, 32);
  auto pattern = test::TestPattern(w, h);
  for (int y = 0; y < h; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(DibImageRow(dib.get(), y));
    // The pattern is row-major, so pixel (x, y) is entry y * w + x; widening y to size_t first
    // keeps the product in size_t.
    for (int x = 0; x < w; ++x) row[x] = pattern[static_cast<size_t>(y) * w + x] ^ seed;
  }
  return dib;
}

// Pictures by name, with a count of decodes.
struct FakeSource : IPictureSource {
  // Width and height per known path; Exists and Load consult it, and tests replace the whole map
  // (SetUp, ExtensionResolution) to choose which files exist.
  std::map<std::string, std::pair<int, int>> pictures;  // path -> size
  // Every Load and RenderText call is appended in order, misses included, so tests check both how
  // many decodes happened and which ones.
  std::vector<std::string> loads;
  bool Exists(std::string_view path) override { return pictures.count(std::string(path)) != 0; }
  // Mask and half-size are ignored; only a non-empty filter changes the pixels (XOR 0x00FF00FF),
  // so a filtered entry differs from the plain one of the same path.
  DibPtr Load(std::string_view path, bool, std::string_view filter, bool) override {
    loads.emplace_back(path);
    auto it = pictures.find(std::string(path));
    // A miss is recorded before returning null; the eviction test relies on "e.png" showing up in
    // loads.
    if (it == pictures.end()) return nullptr;
    return PatternPicture(it->second.first, it->second.second, filter.empty() ? 0 : 0x00FF00FFu);
  }
  // Text renders cellWidth per character wide and cellHeight high: "abc" with cellWidth 12 gives
  // 36, as TextEntries checks; empty text gives null.
  DibPtr RenderText(std::string_view text, const TextDescriptor& d) override {
    loads.emplace_back(text);
    if (text.empty()) return nullptr;
    return PatternPicture(d.cellWidth * static_cast<int>(text.size()), d.cellHeight);
  }
};

// Each test gets a headless device with a 1024x576 desktop, the size render targets and captures
// are checked against.
struct TextureCacheTest : ::testing::Test {
  GraphicsOptions Options() {
    GraphicsOptions o;
    o.headless = true;
    o.desktopWidth = 1024;
    o.desktopHeight = 576;
    return o;
  }
  // The old cache is destroyed before its device is replaced, so it never outlives the device it
  // was created with.
  void Make(const GraphicsOptions& o) {
    cache.reset();
    gd = std::make_unique<CGraphicsDevice>(o);
    cache = std::make_unique<CTextureCache>(gd.get(), &source);
  }
  // Four same-size 100x50 pictures feed the budget tests, big.png the tiling tests, and dot/two
  // the one-tile edge cases.
  void SetUp() override {
    source.pictures = {{"a.png", {100, 50}},     {"b.png", {100, 50}}, {"c.png", {100, 50}}, {"d.png", {100, 50}},
                       {"big.png", {1024, 576}}, {"dot.png", {1, 1}},  {"two.png", {2, 2}}};
    Make(Options());
  }
  // Members are destroyed in reverse order, so cache goes first, then gd, then the source both of
  // them use.
  FakeSource source;
  std::unique_ptr<CGraphicsDevice> gd;
  std::unique_ptr<CTextureCache> cache;
};

TEST_F(TextureCacheTest, SharedEntriesAndReuseWithoutDecoding) {
  CTextureEntry* a = cache->GetImage("a.png", nullptr, false);
  ASSERT_TRUE(a);
  // A null filter and an empty filter name the same entry; the second request only raises the
  // count, with no second decode.
  EXPECT_EQ(cache->GetImage("a.png", "", false), a);
  EXPECT_EQ(a->refCount, 2);
  EXPECT_EQ(source.loads.size(), 1u);
  // A filter makes a separate entry keyed "path$filter", decoded on its own.
  CTextureEntry* sepia = cache->GetImage("a.png", "sepia", false);
  ASSERT_TRUE(sepia);
  EXPECT_NE(sepia, a);
  EXPECT_EQ(sepia->key, "a.png$sepia");
  EXPECT_EQ(sepia->filterName, "sepia");

  // At count 0 the entry is not freed but moved to the reuse list, whose byte total is its
  // memorySize.
  cache->Release(a);
  cache->Release(a);
  EXPECT_EQ(a->refCount, 0);
  EXPECT_EQ(cache->ReuseCount(), 1u);
  EXPECT_EQ(cache->ReuseBytes(), static_cast<uint64_t>(a->memorySize));
  cache->Release(a);  // one release too many changes nothing
  EXPECT_EQ(cache->ReuseCount(), 1u);
  // Asking again returns the same entry from the reuse list without decoding and takes it off that
  // list.
  EXPECT_EQ(cache->GetImage("a.png", nullptr, false), a);
  EXPECT_EQ(a->refCount, 1);
  EXPECT_EQ(cache->ReuseCount(), 0u);
  EXPECT_EQ(source.loads.size(), 2u);  // a.png once, a.png$sepia once
  // Unknown and empty paths both give null.
  EXPECT_EQ(cache->GetImage("missing.png", nullptr, false), nullptr);
  EXPECT_EQ(cache->GetImage("", nullptr, false), nullptr);
  cache->Release(a);
  cache->Release(sepia);
}

TEST_F(TextureCacheTest, EvictionOldestFirstPastTheBudget) {
  // One 100x50 picture is one 128x128 tile: 64 KiB. A budget of 3 of them.
  GraphicsOptions o = Options();
  // The device budget is a quarter of this option (checked just below): 4 * 3 * 65536 gives 3 *
  // 65536, room for three 64 KiB tiles.
  o.softTuning.softTextureMemory = 4 * 3 * 65536;
  Make(o);
  ASSERT_EQ(gd->GetTextureBudget(), 3u * 65536);
  std::vector<CTextureEntry*> entries;
  for (const char* p : {"a.png", "b.png", "c.png", "d.png"}) entries.push_back(cache->GetImage(p, nullptr, false));
  ASSERT_EQ(entries[0]->memorySize, 65536);
  // Releasing a, b, c, d in that order overflows the reuse budget by one; a, the oldest, is
  // evicted, as its decode at 295 shows.
  for (CTextureEntry* e : entries) cache->Release(e);
  EXPECT_EQ(cache->ReuseCount(), 3u);
  EXPECT_EQ(cache->EntryCount(), 3u);
  source.loads.clear();
  // Taking b back and releasing it moves it to the newest end, leaving c the oldest.
  cache->Release(cache->GetImage("b.png", nullptr, false));  // back to the list's end
  cache->Release(cache->GetImage("e.png", nullptr, false));  // missing: no change
  EXPECT_TRUE(source.loads.size() == 1 && source.loads[0] == "e.png");
  // a must be decoded again; adding it passes the budget and evicts c.
  cache->Release(cache->GetImage("a.png", nullptr, false));  // decoded again; evicts c, the oldest
  EXPECT_EQ(source.loads.back(), "a.png");
  source.loads.clear();
  // b, d and a are all still on the reuse list, so none of them decodes.
  for (const char* p : {"b.png", "d.png", "a.png"}) cache->Release(cache->GetImage(p, nullptr, false));
  EXPECT_TRUE(source.loads.empty());
  cache->Release(cache->GetImage("c.png", nullptr, false));
  EXPECT_EQ(source.loads.size(), 1u);

  // Without the video-memory cache a released entry is destroyed at once and nothing is kept for
  // reuse.
  o.bNoVRamCache = true;
  Make(o);
  CTextureEntry* a = cache->GetImage("a.png", nullptr, false);
  EXPECT_EQ(cache->EntryCount(), 1u);
  cache->Release(a);
  EXPECT_EQ(cache->EntryCount(), 0u);
  EXPECT_EQ(cache->ReuseCount(), 0u);
}

// Pictures of one or two pixels a side are one tile (the two-pixel overlap
// leaves them no step).
TEST_F(TextureCacheTest, TinyPicturesAreOneTile) {
  // With a two-pixel overlap a tile of one or two pixels advances no distance, so these must come
  // out as a single tile starting at copy 0.
  for (const char* name : {"dot.png", "two.png"}) {
    SCOPED_TRACE(name);
    CTextureEntry* e = cache->GetImage(name, nullptr, false);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->tileColumns, 1);
    EXPECT_EQ(e->tileRows, 1);
    EXPECT_EQ(e->tiles[0][0].copyX, 0);
    cache->Release(e);
  }
}

// 1024x576 is cut into 512-pixel tiles advancing 510 each: areas start at 0, 510, 1020, so 3
// columns reach 1024 and 2 rows reach 576.
TEST_F(TextureCacheTest, LargePicturesAreCutIntoOverlappingTiles) {
  CTextureEntry* e = cache->GetImage("big.png", nullptr, false);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->tileWidth, 512);
  ASSERT_EQ(e->tileColumns, 3);
  ASSERT_EQ(e->tileRows, 2);
  // Each copy origin lies one pixel before its area, giving a border texel on the shared edge; the
  // first tile has no left neighbour and starts at 0.
  const int copyX[] = {0, 509, 1019}, areaX[] = {0, 510, 1020}, copyY[] = {0, 509}, areaY[] = {0, 510};
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) {
      const CTextureTile& t = e->tiles[r][c];
      EXPECT_EQ(t.copyX, copyX[c]);
      EXPECT_EQ(t.copyY, copyY[r]);
      EXPECT_EQ(t.areaLeft, areaX[c]);
      EXPECT_EQ(t.areaTop, areaY[r]);
    }
  }
  EXPECT_EQ(e->tiles[1][2].areaRight, 1024);
  EXPECT_EQ(e->tiles[1][2].areaBottom, 576);
  // Six full 512x512 tiles at 4 bytes a pixel, even though the last column and row are partly
  // empty.
  EXPECT_EQ(e->memorySize, 512 * 512 * 4 * 6);
  EXPECT_FLOAT_EQ(e->uScale, 2.0f);
  EXPECT_FLOAT_EQ(e->halfTexelU, 0.5f / 512);
  // Texel (0, 0) of the middle tile is picture pixel (509, 0).
  auto pattern = test::TestPattern(1024, 576);
  // A one-pixel target reads back exactly one texel: the quad spans pixel centre -0.5..0.5 with u
  // and v 0..1/512, one texel of the middle tile, and Modulate with white vertex colour passes it
  // through unchanged.
  uint32_t px[1];
  auto rt =
      gd->GetDevice()->CreateTexture(1, 1, TextureFormat::A8R8G8B8, TexturePool::Default, TextureUsage::RenderTarget);
  RenderDevice& dev = *gd->GetDevice();
  dev.SetRenderTarget(rt.get());
  dev.SetZEnable(false);
  dev.SetAlphaBlendEnable(false);
  dev.SetTextureStage(0, TextureStage::Modulate());
  dev.SetTexture(0, e->tiles[0][1].texture.get());
  TransformedVertex v[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0, 0, 0},
                            {0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1.0f / 512, 0, 0, 0},
                            {0.5f, 0.5f, 0, 1, 0xFFFFFFFF, 1.0f / 512, 1.0f / 512, 0, 0},
                            {-0.5f, 0.5f, 0, 1, 0xFFFFFFFF, 0, 1.0f / 512, 0, 0}};
  dev.Draw(PrimitiveType::TriangleFan, v, 4);
  dev.ReadPixels(rt.get(), {0, 0, 1, 1}, px);
  // Row 0, column 509 of the picture: the middle tile's copyX.
  EXPECT_EQ(px[0], pattern[509]);
  dev.SetTexture(0, nullptr);
  dev.SetRenderTarget(nullptr);
  cache->Release(e);

  // Mask entries are not tiled: one texture the picture's own size, so uScale is 1.
  CTextureEntry* m = cache->GetImage("a.png", nullptr, true);
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->mask);
  EXPECT_EQ(m->tileColumns * m->tileRows, 1);
  EXPECT_EQ(m->tileWidth, 100);  // one texture of the picture's size
  EXPECT_FLOAT_EQ(m->uScale, 1.0f);
  cache->Release(m);
}

// Draws an entry's tiles as the sprite layer does: each tile's area at
// `scale`, texture coordinates from the copy origin.
void DrawTiles(RenderDevice& dev, const CTextureEntry& e, float scale) {
  // Each tile's area is scaled and shifted by -0.5 to put texel centres on pixel centres; u is
  // measured from the copy origin, e.g. the middle tile with area 510..1020 and copyX 509 gives u
  // 1/512 to 511/512, skipping its border texel.
  for (const auto& row : e.tiles) {
    for (const CTextureTile& t : row) {
      dev.SetTexture(0, t.texture.get());
      const float tw = static_cast<float>(e.tileWidth), th = static_cast<float>(e.tileHeight);
      float l = t.areaLeft * scale - 0.5f, r = t.areaRight * scale - 0.5f;
      float top = t.areaTop * scale - 0.5f, b = t.areaBottom * scale - 0.5f;
      float u0 = (t.areaLeft - t.copyX) / tw, u1 = (t.areaRight - t.copyX) / tw;
      float v0 = (t.areaTop - t.copyY) / th, v1 = (t.areaBottom - t.copyY) / th;
      TransformedVertex v[4] = {{l, top, 0, 1, 0xFFFFFFFF, u0, v0, 0, 0},
                                {r, top, 0, 1, 0xFFFFFFFF, u1, v0, 0, 0},
                                {r, b, 0, 1, 0xFFFFFFFF, u1, v1, 0, 0},
                                {l, b, 0, 1, 0xFFFFFFFF, u0, v1, 0, 0}};
      dev.Draw(PrimitiveType::TriangleFan, v, 4);
    }
  }
  dev.SetTexture(0, nullptr);
}

// Clears the target to opaque black, draws the tiles with the given sampler filter and scale, and
// reads back a fixed 1024x576 area, so the target must be at least that large.
std::vector<uint32_t> DrawPicture(CGraphicsDevice& gd, CTextureEntry& e, RenderTexture* target, TextureFilter filter,
                                  float scale) {
  RenderDevice& dev = *gd.GetDevice();
  dev.SetRenderTarget(target);
  dev.Clear(kClearTarget, 0xFF000000u, 1, 0);
  dev.SetZEnable(false);
  gd.SetBlendMode(0);
  dev.SetTextureStage(0, TextureStage::Modulate());
  dev.SetSamplerFilter(0, filter, filter, filter);
  DrawTiles(dev, e, scale);
  std::vector<uint32_t> px(1024 * 576);
  dev.ReadPixels(target, {0, 0, 1024, 576}, px.data());
  dev.SetRenderTarget(nullptr);
  return px;
}

TEST_F(TextureCacheTest, TileSeamsDoNotShow) {
  CTextureEntry* tiled = cache->GetImage("big.png", nullptr, false);
  ASSERT_TRUE(tiled);
  // The same picture as one texture, drawn the same way.
  CTextureEntry whole;
  whole.imageWidth = 1024;
  whole.imageHeight = 576;
  whole.tileWidth = whole.tileHeight = 1024;
  whole.tiles.emplace_back();
  whole.tiles[0].push_back({});
  whole.tiles[0][0].areaRight = 1024;
  whole.tiles[0][0].areaBottom = 576;
  whole.tiles[0][0].texture = test::MakeFilledTexture(*gd->GetDevice(), 1024, 576, test::TestPattern(1024, 576));
  // Tile size equals the texture's 1024x576, so u and v run from 0 to 1 over the whole picture.
  whole.tileWidth = 1024;
  whole.tileHeight = 576;
  auto target = gd->MakeImageTexture(1024, 576, true);
  struct Case {
    TextureFilter filter;
    float scale;
  } cases[] = {{TextureFilter::Point, 1.0f}, {TextureFilter::Linear, 1.0f}, {TextureFilter::Linear, 0.93f}};
  for (const Case& c : cases) {
    auto a = DrawPicture(*gd, *tiled, target.get(), c.filter, c.scale);
    auto b = DrawPicture(*gd, whole, target.get(), c.filter, c.scale);
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      // Largest difference of any of the four 8-bit channels over every pixel.
      for (int s = 0; s < 32; s += 8) worst = std::max(worst, std::abs(int(a[i] >> s & 255) - int(b[i] >> s & 255)));
    }
    // Quad corners snap to 1/256 pixel, so the tiles' texture coordinates
    // differ from the whole picture's by a hair and a bilinear weight may
    // round the other way; a missing border would differ by far more.
    EXPECT_LE(worst, 2) << "filter " << static_cast<int>(c.filter) << " scale " << c.scale;
    // Only the scaled linear case is compared to the golden crop; at scale 0.93 picture 495-529
    // lands at screen 460-492, around the seam at 510.
    if (c.scale != 1.0f) {
      // Around the seams of the first two tiles (picture 495-529 in x and y).
      std::vector<uint32_t> crop;
      for (int y = 460; y < 492; ++y) {
        for (int x = 460; x < 492; ++x) crop.push_back(a[y * 1024 + x]);
      }
      EXPECT_TRUE(test::MatchesGoldenArgb("gfx", "tile_seam_linear", crop.data(), 32, 32));
    }
  }
  cache->Release(tiled);
}

TEST_F(TextureCacheTest, RestoreAfterADeviceLossDrawsTheSamePicture) {
  GraphicsOptions o = Options();
  // Default-pool textures are lost on reset, so every entry has to be rebuilt from its source.
  o.bTextureManaged = false;  // image textures in the default pool must go for the reset
  Make(o);
  CTextureEntry* big = cache->GetImage("big.png", nullptr, false);
  CTextureEntry* text = cache->GetText("hello^10 20", "hello", TextDescriptor{});
  CRenderTarget rt(cache.get());
  ASSERT_TRUE(big && text && rt.Create("scene"));
  auto before = DrawPicture(*gd, *big, rt.Texture(), TextureFilter::Linear, 0.8f);
  source.loads.clear();

  // After the loss, Reset rebuilds entries at once: big.png is decoded again and the text
  // re-rendered, in that order, and the drawing matches the one before.
  ASSERT_TRUE(gd->GetDevice()->SimulateDeviceLoss());
  EXPECT_TRUE(gd->Reset());
  EXPECT_TRUE(big->HasDeviceObjects());
  EXPECT_TRUE(text->HasDeviceObjects());
  EXPECT_FALSE(big->needsRestore);
  ASSERT_TRUE(rt.Texture());
  EXPECT_EQ(source.loads, (std::vector<std::string>{"big.png", "hello"}));
  EXPECT_EQ(DrawPicture(*gd, *big, rt.Texture(), TextureFilter::Linear, 0.8f), before);
  cache->Release(big);
  cache->Release(text);
}

// Textures a layer lets go stay while the budget allows: taking them back
// decodes nothing. Past the budget the oldest idle textures go first; a
// device reset drops idle textures for good; without the video-memory cache
// a drop is at once.
TEST_F(TextureCacheTest, DroppedTexturesStayIdleUntilTheBudgetOrAResetNeedsThem) {
  GraphicsOptions o = Options();
  o.softTuning.softTextureMemory = 4 * 3 * 65536;  // three 100x50 pictures
  Make(o);
  std::vector<CTextureEntry*> e;
  for (const char* p : {"a.png", "b.png", "c.png", "d.png"}) e.push_back(cache->GetImage(p, nullptr, false));
  // Dropping keeps the textures and marks the entry idle; a second drop changes nothing.
  cache->DropEntry(e[0]);
  cache->DropEntry(e[0]);  // twice is once
  EXPECT_TRUE(e[0]->idle);
  EXPECT_TRUE(e[0]->HasDeviceObjects());
  EXPECT_EQ(cache->IdleBytes(), 65536u);
  // The load count stays at the four first decodes, so restoring an idle entry that still has its
  // textures decodes nothing.
  EXPECT_TRUE(cache->RestoreEntry(e[0]));
  EXPECT_FALSE(e[0]->idle);
  EXPECT_EQ(cache->IdleCount(), 0u);
  EXPECT_EQ(source.loads.size(), 4u) << "restored by decoding again";

  // Four idle entries overflow the three-picture budget; e[0], dropped first, loses its textures,
  // leaving three idle.
  for (CTextureEntry* entry : e) cache->DropEntry(entry);
  EXPECT_EQ(cache->IdleCount(), 3u);
  EXPECT_FALSE(e[0]->HasDeviceObjects()) << "the oldest idle textures stay past the budget";
  EXPECT_TRUE(e[1]->HasDeviceObjects());
  // An idle entry released to count 0 moves to the reuse list.
  cache->Release(e[3]);
  EXPECT_EQ(cache->IdleCount(), 2u);
  EXPECT_EQ(cache->ReuseCount(), 1u);
  EXPECT_FALSE(e[3]->idle);

  // A drop and restore of device objects leaves idle entries without textures and off the idle
  // list, while the reuse list's entry still has its textures.
  gd->DropDeviceObjects();
  gd->RestoreDeviceObjects();
  EXPECT_EQ(cache->IdleCount(), 0u);
  EXPECT_FALSE(e[1]->HasDeviceObjects()) << "idle textures came back after a reset";
  EXPECT_TRUE(e[3]->HasDeviceObjects()) << "the reuse list's entry was not rebuilt";
  source.loads.clear();
  // Restoring an idle entry that lost its textures decodes its picture again.
  EXPECT_TRUE(cache->RestoreEntry(e[1]));
  EXPECT_EQ(source.loads, std::vector<std::string>{"b.png"});
  for (int i = 0; i < 3; ++i) cache->Release(e[i]);

  // Without the video-memory cache, dropping frees the textures at once and the entry is never
  // idle.
  o.bNoVRamCache = true;
  Make(o);
  CTextureEntry* a = cache->GetImage("a.png", nullptr, false);
  cache->DropEntry(a);
  EXPECT_FALSE(a->HasDeviceObjects());
  EXPECT_FALSE(a->idle);
  cache->Release(a);
}

TEST_F(TextureCacheTest, TextEntries) {
  TextDescriptor d;
  d.cellWidth = 12;
  // Empty text renders null, so no entry is made.
  EXPECT_EQ(cache->GetText("k", "", d), nullptr);
  // The key is separate from the rendered text; the width is 3 characters times cellWidth 12.
  CTextureEntry* t = cache->GetText("abc^12 20 face", "abc", d);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->kind, kEntryText);
  EXPECT_EQ(t->imageWidth, 36);
  EXPECT_EQ(t->textDescriptor.cellWidth, 12);
  EXPECT_EQ(cache->GetText("abc^12 20 face", "abc", d), t);
  EXPECT_EQ(source.loads.size(), 1u);
  // Text textures are lost with the device's objects and RestoreEntry renders the text again from
  // the stored descriptor.
  gd->DropDeviceObjects();
  EXPECT_FALSE(t->HasDeviceObjects());
  EXPECT_TRUE(cache->RestoreEntry(t));
  EXPECT_EQ(source.loads.back(), "abc");
  cache->Release(t);
  // Two gets, two releases: the entry then sits on the reuse list.
  cache->Release(t);
  EXPECT_EQ(cache->ReuseCount(), 1u);
}

// A prefetched picture is decoded on the worker and not again when it is
// asked for; a cached one is not prefetched; the pixels are the same.
TEST_F(TextureCacheTest, PrefetchedPicturesAreNotDecodedAgain) {
  // Prefetch resolves extensions as GetImage does, so a.png is what is decoded; WaitIdle makes
  // both decodes finish before the order is checked.
  cache->Prefetch("a.bmp", nullptr);  // resolved like GetImage: a.png
  cache->Prefetch("b.png", "sepia");
  cache->DecodeAhead().WaitIdle();
  EXPECT_EQ(source.loads, (std::vector<std::string>{"a.png", "b.png"}));
  // Both requests are taken from the prefetched pictures, so the load count stays 2 and nothing
  // remains pending.
  CTextureEntry* a = cache->GetImage("a.png", nullptr, false);
  CTextureEntry* b = cache->GetImage("b.png", "sepia", false);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(source.loads.size(), 2u);
  EXPECT_EQ(cache->DecodeAhead().PendingCount(), 0u);
  // A path already in the cache is not queued.
  cache->Prefetch("a.png", nullptr);  // in the cache already
  EXPECT_EQ(cache->DecodeAhead().PendingCount(), 0u);

  // Drawn, the prefetched picture looks as one decoded on the spot.
  CRenderTarget rt(cache.get());
  ASSERT_TRUE(rt.Create("scene"));
  const auto prefetched = DrawPicture(*gd, *a, rt.Texture(), TextureFilter::Point, 1.0f);
  cache->Release(a);
  // Forget drops the released entry, so the next request decodes on the spot, giving a reference
  // drawing for the prefetched one.
  cache->Forget("a.png");
  a = cache->GetImage("a.png", nullptr, false);
  ASSERT_TRUE(a);
  EXPECT_EQ(source.loads.size(), 3u);
  EXPECT_EQ(DrawPicture(*gd, *a, rt.Texture(), TextureFilter::Point, 1.0f), prefetched);
  cache->Release(a);
  cache->Release(b);
}

TEST_F(TextureCacheTest, ExtensionResolution) {
  source.pictures = {{"x.ig2", {4, 4}}, {"x.png", {4, 4}}, {"y.cpc", {4, 4}}, {"y.png", {4, 4}}, {"z.mgf", {4, 4}}};
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"x.png", "x.ig2"}, {"x.bmp", "x.ig2"}, {"y.png", "y.png"}, {"y.cpc#2", "y.cpc#2"},
               {"z.png", "z.mgf"}, {"w.png", "w.png"}, {"noext", "noext"}};
  // x.ig2 is chosen over an existing x.png and is found from x.bmp; y.png stays though y.cpc
  // exists; z.png, absent, becomes z.mgf; "#" names, names with nothing found and names with no
  // extension come back unchanged.
  for (const Case& c : cases) EXPECT_EQ(cache->ResolveExtension(c.in), c.out) << c.in;
}

TEST_F(TextureCacheTest, RenderTargetsBindAndCapture) {
  CRenderTarget rt(cache.get());
  // Binding fails until Create has made the target.
  EXPECT_FALSE(rt.Bind());
  ASSERT_TRUE(rt.Create("TopRenderLayer"));
  CTextureEntry* e = rt.Entry();
  EXPECT_EQ(e->kind, kEntryRenderTarget);
  EXPECT_EQ(e->bitDepth, 32);
  // Render targets take the desktop size at 4 bytes a pixel: 4 * 1024 * 576.
  EXPECT_EQ(e->memorySize, 4 * 1024 * 576);
  EXPECT_FLOAT_EQ(e->uScale, 1.0f);
  RenderDevice& dev = *gd->GetDevice();
  ASSERT_TRUE(rt.Bind());
  EXPECT_EQ(dev.GetRenderTarget(), rt.Texture());
  dev.Clear(kClearTarget, 0xFF102030u, 1, 0);
  // The quad covers pixel centres 0..9 of row 0 only, so row 0 starts red and row 1 keeps the
  // clear colour.
  TransformedVertex v[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFF0000u, 0, 0, 0, 0},
                            {9.5f, -0.5f, 0, 1, 0xFFFF0000u, 0, 0, 0, 0},
                            {9.5f, 0.5f, 0, 1, 0xFFFF0000u, 0, 0, 0, 0},
                            {-0.5f, 0.5f, 0, 1, 0xFFFF0000u, 0, 0, 0, 0}};
  dev.SetTexture(0, nullptr);
  dev.SetZEnable(false);
  dev.Draw(PrimitiveType::TriangleFan, v, 4);
  rt.Unbind();
  EXPECT_EQ(dev.GetRenderTarget(), nullptr);

  // The capture's first row is the top of the target: red, with the clear colour below.
  DibPtr shot = CaptureToImage(*gd, rt.Texture());
  ASSERT_TRUE(shot);
  EXPECT_EQ(DibWidth(shot.get()), 1024);
  EXPECT_EQ(DibHeight(shot.get()), 576);
  uint32_t topLeft, below;
  std::memcpy(&topLeft, DibImageRow(shot.get(), 0), 4);
  std::memcpy(&below, DibImageRow(shot.get(), 1), 4);
  EXPECT_EQ(topLeft, 0xFFFF0000u);
  EXPECT_EQ(below, 0xFF102030u);

  // A second owner of the same name shares the entry; the last release
  // destroys it at once.
  {
    CRenderTarget again(cache.get());
    ASSERT_TRUE(again.Create("TopRenderLayer"));
    EXPECT_EQ(again.Entry(), e);
    EXPECT_EQ(e->refCount, 2);
  }
  // After its device objects are dropped the target cannot bind until they are restored.
  rt.DropDeviceObjects();
  EXPECT_FALSE(rt.Bind());
  EXPECT_TRUE(rt.RestoreDeviceObjects());
  EXPECT_TRUE(rt.Bind());
  rt.Unbind();
  // Creating under another name releases "TopRenderLayer"; that last release destroys it at once
  // rather than adding it to the reuse list.
  EXPECT_TRUE(rt.Create("Other"));
  EXPECT_EQ(cache->EntryCount(), 1u);
  EXPECT_EQ(cache->ReuseCount(), 0u);

  // With forced powers of two the target is 1024x1024 and the capture 1024x576.
  GraphicsOptions o = Options();
  // Forced powers of two round the target height up to 1024, but the capture is cut back to the
  // 576 rows asked for.
  o.bIsPow2Conditional = true;
  CGraphicsDevice pow2(o);
  auto target = pow2.MakeImageTexture(1024, 576, true);
  ASSERT_EQ(target->Height(), 1024);
  DibPtr cut = CaptureToImage(pow2, target.get());
  ASSERT_TRUE(cut);
  EXPECT_EQ(DibHeight(cut.get()), 576);
}

// A target's texture let go serves the next target, looking new: one that
// was drawn into is cleared first. Spares count against the budget, are not
// kept without the video-memory cache and do not survive a device reset.
TEST_F(TextureCacheTest, SpareRenderTargetsServeAgainAsNew) {
  {
    RenderDevice& dev = *gd->GetDevice();
    auto firstPixel = [&](RenderTexture* t) {
      uint32_t px = 1;
      EXPECT_TRUE(dev.ReadPixels(t, {0, 0, 1, 1}, &px));
      return px;
    };
    CRenderTarget stage(cache.get()), other(cache.get());
    ASSERT_TRUE(stage.Create("Stage"));
    // Pixel of a never-used target, the reference for "looks new".
    const uint32_t fresh = firstPixel(stage.Texture());
    ASSERT_TRUE(stage.Bind());
    dev.Clear(kClearTarget, 0xFF102030u, 1, 0);
    stage.Unbind();
    RenderTexture* drawn = stage.Texture();
    stage.DropDeviceObjects();
    EXPECT_EQ(cache->SpareTargetCount(), 1u);
    // The drawn texture serves the next target and is cleared before it is handed over, so its
    // first pixel matches a new one.
    ASSERT_TRUE(other.Create("Other"));
    EXPECT_EQ(other.Texture(), drawn);
    EXPECT_EQ(firstPixel(other.Texture()), fresh);
    EXPECT_EQ(cache->SpareTargetCount(), 0u);
    // The last release of a target gives its texture over too.
    ASSERT_TRUE(other.Create("Third"));
    EXPECT_EQ(other.Texture(), drawn);

    other.DropDeviceObjects();
    EXPECT_EQ(cache->SpareTargetCount(), 1u);
    // A device reset discards the spares; the target still restores and binds.
    ASSERT_TRUE(dev.SimulateDeviceLoss());
    EXPECT_TRUE(gd->Reset());
    EXPECT_EQ(cache->SpareTargetCount(), 0u);
    EXPECT_TRUE(other.RestoreDeviceObjects());
    EXPECT_TRUE(other.Bind());
    other.Unbind();
  }

  struct Case {
    const char* what;
    uint64_t textureMemory;
    bool noVRamCache;
  };
  // The option is divided by four as at 284, leaving 589,824 bytes, under one target's 2,359,296,
  // so no spare fits.
  const Case cases[] = {{"budget below one target", 4ull * 1024 * 576, false},
                        {"without the video-memory cache", 512ull << 20, true}};
  for (const Case& c : cases) {
    GraphicsOptions o = Options();
    o.softTuning.softTextureMemory = c.textureMemory;
    o.bNoVRamCache = c.noVRamCache;
    Make(o);
    CRenderTarget rt(cache.get());
    ASSERT_TRUE(rt.Create("Stage"));
    rt.DropDeviceObjects();
    EXPECT_EQ(cache->SpareTargetCount(), 0u) << c.what;
  }
}

TEST_F(TextureCacheTest, ImageReferencesReleaseTheirEntries) {
  {
    CImageRef ref(cache.get(), "a.png", "sepia");
    ASSERT_TRUE(ref.Entry());
    EXPECT_FALSE(ref.IsText());
    // The mask is a second entry loaded with mask set.
    EXPECT_TRUE(ref.SetMask("b.png"));
    EXPECT_TRUE(ref.MaskEntry()->mask);
    // Releasing a reference's textures makes its entry idle; reloading takes it back with
    // textures.
    ref.ReleaseTextures();
    EXPECT_TRUE(ref.Entry()->idle);
    ref.ReloadTextures();
    EXPECT_FALSE(ref.Entry()->idle);
    EXPECT_TRUE(ref.Entry()->HasDeviceObjects());
    CImageRef text(cache.get(), "t^1", "t", TextDescriptor{});
    EXPECT_TRUE(text.IsText());
    ASSERT_TRUE(text.Descriptor());
    CImageRef missing(cache.get(), "none.png");
    EXPECT_EQ(missing.Entry(), nullptr);
  }
  // Leaving the scope releases all three entries (sepia picture, mask, text) to the reuse list;
  // the missing picture made none.
  EXPECT_EQ(cache->ReuseCount(), cache->EntryCount());
  EXPECT_EQ(cache->EntryCount(), 3u);
}

// The resource loaders behind the cache, with a real PNG file.
TEST_F(TextureCacheTest, LoadsRealPictureFiles) {
  test::TempDir dir;
  DibPtr pic = PatternPicture(40, 30);
  auto png = EncodePngRgba(pic.get());
  test::WriteFile(dir / "pic.png", std::string(png.begin(), png.end()));
  test::WriteFile(dir / "broken.png", "not a picture");
  // Built without a fake source, the cache uses the real resource loaders.
  CTextureCache real(gd.get());
  // pic.bmp does not exist and is found as pic.png, which becomes the entry's key.
  CTextureEntry* e = real.GetImage((dir / "pic.bmp").c_str(), nullptr, false);  // found as .png
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, dir / "pic.png");
  EXPECT_EQ(e->imageWidth, 40);
  // A file that is not a picture gives null.
  EXPECT_EQ(real.GetImage((dir / "broken.png").c_str(), nullptr, false), nullptr);
  real.Release(e);
}

}  // namespace
}  // namespace velmora
