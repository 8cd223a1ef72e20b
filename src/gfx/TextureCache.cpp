/*
 * Keeps the textures the layers draw in a name map, counted per entry and keyed by path,
 * path$filter or a caller's key. An entry whose count falls to zero joins a reuse list, a dropped
 * entry that keeps its textures joins an idle list, and a released render-target texture joins a
 * spare list. TrimToBudget frees spares, then idle textures, then reuse entries, oldest first,
 * whenever their bytes exceed the device budget. Pictures are decoded here or taken from the
 * decode-ahead worker, then cut into overlapping power-of-two tiles. Render targets reuse cleared
 * spares when any are kept.
 */
#include "gfx/TextureCache.h"

#include <algorithm>
#include <cstring>

#include "res/PictureOps.h"

namespace velmora {

using namespace platform;

namespace {

constexpr size_t kBuckets = 4096;
constexpr int kMaxTileSide = 512;

// Gives the smallest power of two not below v, capped at 1 << 30; v 600 gives 1024, and v 0 or 1
// gives 1.
int NextPowerOfTwo(int v) {
  int p = 1;
  while (p < v && p < (1 << 30)) p <<= 1;
  return p;
}

}  // namespace

// With no source given, the cache makes its own and holds it in ownSource_, so ownSource_ is null
// exactly when the caller keeps ownership; decodeAhead_ is built last, from the final source_.
CTextureCache::CTextureCache(CGraphicsDevice* device, IPictureSource* source)
    : device_(device),
      source_(source ? source : new CResPictureSource()),
      ownSource_(source ? nullptr : source_),
      map_(kBuckets, true),
      decodeAhead_(source_) {
  // Registered here so that the device's reset calls reach this cache; the destructor unregisters
  // before tearing anything down.
  if (device_) device_->AddResetListener(this);
}

CTextureCache::~CTextureCache() {
  if (device_) device_->RemoveResetListener(this);
  // The lists hold raw pointers to map-owned entries, so they are emptied before map_.Clear
  // deletes those entries.
  reuse_.clear();
  idle_.clear();
  spareTargets_.clear();
  map_.Clear();
}

std::string CTextureCache::ResolveExtension(const std::string& path) {
  // Only the last dot counts: for "bg/a.b.png" the base is "bg/a.b.", and each candidate extension
  // is appended to it in turn.
  size_t dot = path.rfind('.');
  if (dot == std::string::npos) return path;
  const std::string base = path.substr(0, dot + 1);
  if (source_->Exists(base + "cpc")) return path;
  for (const char* ext : {"ig2", "bmp", "png", "mgf", "hse", "rle"}) {
    if (source_->Exists(base + ext)) return base + ext;
  }
  return path;
}

void CTextureCache::TakeFromReuseList(CTextureEntry* entry) {
  // A linear search; an entry that is not in the list leaves the byte total unchanged.
  auto it = std::find(reuse_.begin(), reuse_.end(), entry);
  if (it == reuse_.end()) return;
  reuse_.erase(it);
  reuseBytes_ -= static_cast<uint64_t>(entry->memorySize);
}

void CTextureCache::TakeFromIdleList(CTextureEntry* entry) {
  // The flag check spares the search for entries that were never queued.
  if (!entry->idle) return;
  entry->idle = false;
  auto it = std::find(idle_.begin(), idle_.end(), entry);
  if (it == idle_.end()) return;
  idle_.erase(it);
  idleBytes_ -= static_cast<uint64_t>(entry->memorySize);
}

void CTextureCache::TrimToBudget() {
  const uint64_t budget = device_->GetTextureBudget();
  // Each stage tests a narrower sum, so spares go first and reuse entries go only when they alone
  // overflow; with budget 100, reuse 60, idle 50 and spares 30, all spares go, then the oldest
  // idle entries until idle bytes are 40 or less, and the reuse list stays.
  while (reuseBytes_ + idleBytes_ + spareBytes_ > budget && !spareTargets_.empty()) {
    spareBytes_ -= static_cast<uint64_t>(spareTargets_.front().memorySize);
    spareTargets_.erase(spareTargets_.begin());
  }
  while (reuseBytes_ + idleBytes_ > budget && !idle_.empty()) {
    CTextureEntry* oldest = idle_.front();
    TakeFromIdleList(oldest);
    // The idle entry keeps its map place and count; only its textures go, and RestoreEntry builds
    // them again later.
    oldest->ReleaseDeviceObjects();
  }
  while (reuseBytes_ > budget && !reuse_.empty()) {
    CTextureEntry* oldest = reuse_.front();
    reuse_.erase(reuse_.begin());
    reuseBytes_ -= static_cast<uint64_t>(oldest->memorySize);
    // A reuse entry has count 0, so Destroy removes it from the map for good.
    Destroy(oldest);
  }
}

void CTextureCache::Destroy(CTextureEntry* entry) {
  TakeFromReuseList(entry);
  TakeFromIdleList(entry);
  // An entry held by the map under its own key is deleted by removing it there; any other entry is
  // deleted directly.
  if (!entry->key.empty() && map_.Find(entry->key) == entry) {
    map_.Remove(entry->key);  // the map owns its entries
  } else {
    delete entry;
  }
}

CTextureEntry* CTextureCache::TakeAgain(CTextureEntry* found) {
  // A count of 0 means the entry waits in the reuse list, so it leaves that list before the count
  // rises.
  if (found->refCount <= 0) TakeFromReuseList(found);
  // Idle entries go through RestoreEntry as well, which takes them off the idle list and returns
  // at once when their textures survived.
  if (!found->HasDeviceObjects() || found->idle) RestoreEntry(found);
  ++found->refCount;
  return found;
}

CTextureEntry* CTextureCache::Register(std::unique_ptr<CTextureEntry> entry, std::string key) {
  entry->key = std::move(key);
  entry->keyHash = static_cast<int>(NameByteSum(entry->key));
  entry->refCount = 1;
  CTextureEntry* raw = entry.release();
  // The key is read back from the entry after the move, so the map and the entry hold the same key
  // that Destroy and Release compare.
  map_.Insert(raw->key, raw);
  return raw;
}

CTextureEntry* CTextureCache::GetImage(const char* path, const char* filterName, bool mask) {
  thread_.Check("the texture cache");
  if (!path || !*path || !device_ || !device_->HasDevice()) return nullptr;
  // The key comes from the resolved file name, so paths that resolve to the same file share one
  // entry, and a filter adds "$filter", as in "bg/sky.png$blur".
  const std::string resolved = ResolveExtension(path);
  const bool hasFilter = filterName && *filterName;
  std::string key = resolved;
  if (hasFilter) key += std::string("$") + filterName;

  if (CTextureEntry* found = map_.Find(key)) return TakeAgain(found);
  auto entry = std::make_unique<CTextureEntry>();
  entry->kind = kEntryImage;
  entry->mask = mask;
  if (hasFilter) entry->filterName = filterName;
  // On a failed load the unique_ptr frees the new entry, so nothing reaches the map.
  if (!LoadImage(entry.get(), resolved)) return nullptr;
  return Register(std::move(entry), key);
}

CTextureEntry* CTextureCache::GetText(const char* key, const char* text, const TextDescriptor& descriptor) {
  thread_.Check("the texture cache");
  if (!key || !*key || !text || !*text || !device_ || !device_->HasDevice()) return nullptr;
  if (CTextureEntry* found = map_.Find(key)) return TakeAgain(found);
  auto entry = std::make_unique<CTextureEntry>();
  entry->kind = kEntryText;
  entry->textDescriptor = descriptor;
  // The copy always ends in NUL, even when the caller's descriptor fills all 256 bytes.
  entry->textDescriptor.face[sizeof entry->textDescriptor.face - 1] = '\0';
  entry->text = text;
  if (!LoadText(entry.get())) return nullptr;
  return Register(std::move(entry), key);
}

CTextureEntry* CTextureCache::GetRenderTarget(const char* name) {
  thread_.Check("the texture cache");
  if (!name || !device_ || !device_->HasDevice()) return nullptr;
  // A hit only gains a reference; render targets never enter the reuse list, because their last
  // Release destroys them.
  if (CTextureEntry* found = map_.Find(name)) {
    ++found->refCount;
    return found;
  }
  auto entry = std::make_unique<CTextureEntry>();
  entry->kind = kEntryRenderTarget;
  if (!MakeRenderTarget(entry.get())) return nullptr;
  return Register(std::move(entry), name);
}

void CTextureCache::Release(CTextureEntry* entry) {
  thread_.Check("the texture cache");
  if (!entry) return;
  // An entry the map does not hold under its own key is deleted at once, whatever its count.
  if (entry->key.empty() || map_.Find(entry->key) != entry) {
    delete entry;
    return;
  }
  // A second release of an entry already waiting in the reuse list would
  // queue it twice; the count never goes below zero.
  if (entry->refCount <= 0) return;
  if (--entry->refCount > 0) return;
  // A render target's texture becomes a spare before its entry is destroyed; with bNoVRamCache,
  // image and text entries are destroyed as well instead of being kept.
  if (entry->kind == kEntryRenderTarget || device_->Options().bNoVRamCache) {
    if (entry->kind == kEntryRenderTarget) KeepSpareTarget(entry);
    Destroy(entry);
    return;
  }
  TakeFromIdleList(entry);  // the reuse list holds it now
  reuse_.push_back(entry);
  reuseBytes_ += static_cast<uint64_t>(entry->memorySize);
  // Trimming starts with the oldest entries, but it can destroy this newest entry too when the
  // reuse bytes still exceed the budget.
  TrimToBudget();
}

void CTextureCache::Forget(const char* path) {
  thread_.Check("the texture cache");
  if (!path || !*path) return;
  // Only the unfiltered key of the path is looked up, so filtered entries of the same picture
  // stay; pixels waiting in the decode-ahead worker are forgotten as well.
  CTextureEntry* found = map_.Find(ResolveExtension(path));
  if (found && found->refCount <= 0) Destroy(found);
  decodeAhead_.Forget(ResolveExtension(path));
}

void CTextureCache::Prefetch(const char* path, const char* filterName) {
  thread_.Check("the texture cache");
  if (!path || !*path || !device_ || !device_->HasDevice()) return;
  const std::string resolved = ResolveExtension(path);
  const bool hasFilter = filterName && *filterName;
  std::string key = resolved;
  if (hasFilter) key += std::string("$") + filterName;
  // An entry that still has textures needs no decode; one whose textures were dropped is decoded
  // ahead, so its restore can take the pixels.
  if (CTextureEntry* found = map_.Find(key); found && found->HasDeviceObjects()) return;
  // Mask false and the current half-size option match what LoadImage passes for a non-mask entry,
  // so Take can find these pixels.
  decodeAhead_.Prefetch(resolved, false, hasFilter ? filterName : "", device_->Options().bHarfSizeTexture);
}

void CTextureCache::DropEntry(CTextureEntry* entry) {
  // Entries already idle or without textures are left alone, so a second drop does not queue an
  // entry twice.
  if (!entry || entry->idle || !entry->HasDeviceObjects()) return;
  if (entry->kind == kEntryRenderTarget) {
    // The texture moves to the spares; the entry keeps its count without a texture until
    // RestoreEntry makes one, possibly from this same spare.
    KeepSpareTarget(entry);
    return;
  }
  if (device_->Options().bNoVRamCache) {
    entry->ReleaseDeviceObjects();
    return;
  }
  // An idle entry keeps its textures, and their bytes now count against the budget.
  entry->idle = true;
  idle_.push_back(entry);
  idleBytes_ += static_cast<uint64_t>(entry->memorySize);
  TrimToBudget();
}

void CTextureCache::DropDeviceObjects() {
  thread_.Check("the texture cache");
  // Idle textures are not restored: their layers rebuild them when shown.
  for (CTextureEntry* entry : idle_) {
    entry->idle = false;
    entry->ReleaseDeviceObjects();
  }
  idle_.clear();
  idleBytes_ = 0;
  spareTargets_.clear();
  spareBytes_ = 0;
  // Entries still holding textures, in use or in the reuse list, are marked; idle ones were
  // released above without the mark, so RestoreDeviceObjects skips them.
  map_.ForEach([](std::string_view, CTextureEntry* e) {
    if (!e->HasDeviceObjects()) return;
    e->ReleaseDeviceObjects();
    e->needsRestore = true;
  });
}

void CTextureCache::RestoreDeviceObjects() {
  thread_.Check("the texture cache");
  // needsRestore is cleared even when the rebuild fails, so a failed entry is not tried again at
  // the next restore.
  map_.ForEach([this](std::string_view, CTextureEntry* e) {
    if (!e->needsRestore) return;
    RestoreEntry(e);
    e->needsRestore = false;
  });
}

bool CTextureCache::RestoreEntry(CTextureEntry* entry) {
  if (!entry) return false;
  // Leaving the idle list first lets an idle entry whose textures survived come back without any
  // load.
  TakeFromIdleList(entry);
  if (entry->HasDeviceObjects()) return true;
  bool ok = false;
  switch (entry->kind) {
    case kEntryImage: {
      std::string path = entry->key;
      // An image key carries "$filter" after the path, so cutting the filter length plus one gives
      // the path back: "a.png$soft" less 5 characters is "a.png".
      if (!entry->filterName.empty()) path.resize(path.size() - entry->filterName.size() - 1);
      ok = LoadImage(entry, path);
      break;
    }
    case kEntryText:
      ok = LoadText(entry);
      break;
    // Any other kind is a render target, made again at screen size, possibly from a spare.
    default:
      ok = MakeRenderTarget(entry);
      break;
  }
  if (ok) entry->needsRestore = false;
  return ok;
}

bool CTextureCache::LoadImage(CTextureEntry* entry, const std::string& path) {
  ++loads_;
  const bool halfSize = device_->Options().bHarfSizeTexture;
  DibPtr picture;
  // Pixels decoded ahead with the same mask, filter and half-size setting are taken; otherwise the
  // source decodes on this thread now.
  if (!decodeAhead_.Take(path, entry->mask, entry->filterName, halfSize, picture))
    picture = source_->Load(path, entry->mask, entry->filterName, halfSize);
  // Only 32-bit pictures are tiled; any other depth fails the load, and the entry keeps no
  // textures.
  if (!picture || DibBitCount(picture.get()) != 32) return false;
  entry->imageWidth = DibWidth(picture.get());
  entry->imageHeight = DibHeight(picture.get());
  entry->bitDepth = DibBitCount(picture.get());
  return BuildTiles(entry, picture.get(), entry->mask);
}

bool CTextureCache::LoadText(CTextureEntry* entry) {
  ++loads_;
  // The same descriptor and text are kept in the entry, so a restore renders the same picture
  // again.
  DibPtr picture = source_->RenderText(entry->text, entry->textDescriptor);
  if (!picture || DibBitCount(picture.get()) != 32) return false;
  entry->imageWidth = DibWidth(picture.get());
  entry->imageHeight = DibHeight(picture.get());
  entry->bitDepth = DibBitCount(picture.get());
  return BuildTiles(entry, picture.get(), false);
}

void CTextureCache::KeepSpareTarget(CTextureEntry* entry) {
  // The texture moves into the spare list with its drawn flag, so TakeSpareTarget knows whether it
  // must clear it; the entry is left without a texture.
  if (!entry->texture || device_->Options().bNoVRamCache) {
    entry->ReleaseDeviceObjects();
    return;
  }
  spareTargets_.push_back({std::move(entry->texture), entry->memorySize, entry->drawn});
  spareBytes_ += static_cast<uint64_t>(entry->memorySize);
  entry->drawn = false;
  TrimToBudget();
}

std::unique_ptr<RenderTexture> CTextureCache::TakeSpareTarget() {
  // Every target is made at the same size, so any spare fits.
  while (!spareTargets_.empty()) {
    // The newest spare is tried first; a drawn spare that cannot be bound and cleared is dropped
    // and the next one tried, and the previous device target is put back either way.
    SpareTarget spare = std::move(spareTargets_.back());
    spareTargets_.pop_back();
    spareBytes_ -= static_cast<uint64_t>(spare.memorySize);
    if (!spare.drawn) return std::move(spare.texture);
    // A new target is black (transparent where it has alpha); so must a
    // reused one be, whatever was drawn into it.
    RenderDevice* dev = device_->GetDevice();
    RenderTexture* saved = dev->GetRenderTarget();
    const bool cleared = dev->SetRenderTarget(spare.texture.get()) && dev->Clear(kClearTarget, 0, 1.0f, 0);
    dev->SetRenderTarget(saved);
    if (cleared) return std::move(spare.texture);
  }
  return nullptr;
}

bool CTextureCache::MakeRenderTarget(CTextureEntry* entry) {
  auto texture = TakeSpareTarget();
  // The texture's reported width and height, which can differ from the screen size, set the tile
  // size and scales: a 1024-high texture holding a 576-high screen gives vScale 0.5625.
  if (!texture) texture = device_->MakeImageTexture(kScreenWidth, kScreenHeight, true);
  if (!texture) return false;
  entry->drawn = false;
  const int w = texture->Width(), h = texture->Height();
  switch (texture->Format()) {
    case TextureFormat::X8R8G8B8:
      entry->bitDepth = 32;
      break;
    case TextureFormat::R5G6B5:
      entry->bitDepth = 16;
      break;
    default:
      entry->bitDepth = 0;
      break;
  }
  entry->imageWidth = kScreenWidth;
  entry->imageHeight = kScreenHeight;
  entry->tileWidth = w;
  entry->tileHeight = h;
  entry->uScale = static_cast<float>(kScreenWidth) / w;
  entry->vScale = static_cast<float>(kScreenHeight) / h;
  entry->halfTexelU = 0.5f / w;
  entry->halfTexelV = 0.5f / h;
  // The byte count uses the texture's full size, so the budget sees what the device actually
  // holds.
  entry->memorySize = BytesPerPixel(texture->Format()) * w * h;
  entry->texture = std::move(texture);
  return true;
}

namespace {

// Copies the picture's rectangle at (x, y) into the texture's top-left
// corner; the rest of the texture is transparent black. 32-bit textures get
// pixels with alpha 0 as transparent white (so filtering at a transparent
// edge does not darken the picture); 16-bit ones take the reduced words.
bool FillTexture(RenderTexture* texture, const BitmapInfoHeader* picture, const BitmapInfoHeader* reduced, int x,
                 int y) {
  uint8_t* bits;
  int pitch;
  if (!texture->Lock(&bits, &pitch)) return false;
  const int tw = texture->Width(), th = texture->Height();
  const int bpp = BytesPerPixel(texture->Format());
  for (int row = 0; row < th; ++row)
    std::memset(bits + static_cast<size_t>(row) * pitch, 0, static_cast<size_t>(tw) * bpp);
  // The copy is clipped to the picture: a 512 tile at x 1020 of a 1200-wide picture copies 180
  // columns.
  const int w = std::min(tw, DibWidth(picture) - x), h = std::min(th, DibHeight(picture) - y);
  for (int row = 0; row < h; ++row) {
    uint8_t* out = bits + static_cast<size_t>(row) * pitch;
    if (bpp == 2) {
      if (!reduced) break;
      std::memcpy(out, DibImageRow(reduced, y + row) + static_cast<size_t>(x) * 2, static_cast<size_t>(w) * 2);
      continue;
    }
    const uint8_t* in = DibImageRow(picture, y + row) + static_cast<size_t>(x) * 4;
    for (int col = 0; col < w; ++col) {
      uint32_t px;
      std::memcpy(&px, in + col * 4, 4);
      if ((px >> 24) == 0) px = 0x00FFFFFFu;
      std::memcpy(out + col * 4, &px, 4);
    }
  }
  texture->Unlock();
  return true;
}

}  // namespace

bool CTextureCache::BuildTiles(CTextureEntry* entry, const BitmapInfoHeader* picture, bool mask) {
  const int w = DibWidth(picture), h = DibHeight(picture);
  if (w <= 0 || h <= 0) return false;
  DibPtr reduced;
  // The 4444 copy is made at most once, on the first tile whose texture has that format, and is
  // shared by every later tile.
  auto reducedFor = [&](const RenderTexture* t) -> const BitmapInfoHeader* {
    if (t->Format() != TextureFormat::A4R4G4B4) return nullptr;
    if (!reduced) reduced = ReduceTo4444(picture);
    return reduced.get();
  };

  std::vector<std::vector<CTextureTile>> rows;
  int tileW = 0, tileH = 0;
  // A mask is one texture at the picture's size and is never cut; its area covers the whole
  // picture.
  if (mask) {
    CTextureTile tile;
    tile.texture = device_->MakeImageTexture(w, h, false);
    if (!tile.texture || !FillTexture(tile.texture.get(), picture, reducedFor(tile.texture.get()), 0, 0)) {
      return false;
    }
    tile.areaRight = w;
    tile.areaBottom = h;
    tileW = tile.texture->Width();
    tileH = tile.texture->Height();
    rows.emplace_back();
    rows.back().push_back(std::move(tile));
  } else {
    // The side is the larger of the two powers of two, capped at 512: for 1200x300 it is max(512,
    // 512) = 512 and the step is 510, giving one row of tiles at 0, 510 and 1020.
    const int side = std::max(std::min(kMaxTileSide, NextPowerOfTwo(w)), std::min(kMaxTileSide, NextPowerOfTwo(h)));
    // Tiles overlap by two pixels; a picture of one or two pixels a side
    // fits one tile (a step of side - 2 would not advance).
    const int step = side > 2 ? side - 2 : side;
    for (int oy = 0; oy < h; oy += step) {
      rows.emplace_back();
      for (int ox = 0; ox < w; ox += step) {
        CTextureTile tile;
        // Each copy starts one pixel before its area and is two pixels wider than the step, so a
        // tile also holds one pixel past each of its edges.
        tile.copyX = ox == 0 ? 0 : ox - 1;
        tile.copyY = oy == 0 ? 0 : oy - 1;
        tile.areaLeft = ox;
        tile.areaTop = oy;
        tile.areaRight = std::min(w, ox + step);
        tile.areaBottom = std::min(h, oy + step);
        tile.texture = device_->MakeImageTexture(side, side, false);
        if (!tile.texture ||
            !FillTexture(tile.texture.get(), picture, reducedFor(tile.texture.get()), tile.copyX, tile.copyY)) {
          return false;
        }
        rows.back().push_back(std::move(tile));
      }
    }
    tileW = tileH = side;
  }
  // The loops run at least once because w and h are positive, so rows[0][0] exists.
  const RenderTexture* first = rows[0][0].texture.get();
  entry->tiles = std::move(rows);
  entry->tileRows = static_cast<int>(entry->tiles.size());
  entry->tileColumns = static_cast<int>(entry->tiles[0].size());
  entry->tileWidth = tileW;
  entry->tileHeight = tileH;
  // The byte count takes every tile to be the size and format of the first; three 512 tiles at 4
  // bytes a pixel count 3 MiB.
  entry->memorySize = tileW * tileH * BytesPerPixel(first->Format()) * entry->tileColumns * entry->tileRows;
  entry->uScale = static_cast<float>(entry->imageWidth) / tileW;
  entry->vScale = static_cast<float>(entry->imageHeight) / tileH;
  entry->halfTexelU = 0.5f / tileW;
  entry->halfTexelV = 0.5f / tileH;
  return true;
}

DibPtr CaptureToImage(CGraphicsDevice& device, RenderTexture* texture) {
  if (!device.HasDevice() || !texture || !texture->IsRenderTarget()) return nullptr;
  int w = texture->Width(), h = texture->Height();
  // Without non-power-of-two support, or when it is forced, the read is capped at the screen size
  // and takes the top-left part of a larger texture.
  if (!device.IsNonPow2Supported() || device.Options().bIsPow2Conditional) {
    w = std::min(w, kScreenWidth);
    h = std::min(h, kScreenHeight);
  }
  DibPtr picture = CreateDib(w, h, 32);
  if (!picture) return nullptr;
  // 32-bit rows have no padding: the pixels are read top row first straight
  // into the picture and the rows turned over in place to its bottom-up order.
  uint8_t* pixels = DibPixels(picture.get());
  if (!device.GetDevice()->ReadPixels(texture, {0, 0, w, h}, reinterpret_cast<uint32_t*>(pixels))) return nullptr;
  const size_t stride = DibStride(picture.get());
  // Swaps row y with row h-1-y across the top half; the middle row of an odd height stays where it
  // is.
  for (int y = 0; y < h / 2; ++y) {
    uint8_t* top = pixels + static_cast<size_t>(y) * stride;
    std::swap_ranges(top, top + stride, pixels + static_cast<size_t>(h - 1 - y) * stride);
  }
  return picture;
}

}  // namespace velmora
