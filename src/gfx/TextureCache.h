// CTextureCache: every picture the layers draw, shared by key and counted.
//
// - GetImage / GetText / GetRenderTarget hand out an entry with one more
//   reference; Release gives one back. An image or text entry whose count
//   reaches 0 stays in the reuse list (oldest first) until the list's bytes
//   exceed the device's texture budget, so screens that come and go do not
//   decode again; with bNoVRamCache it is destroyed at once. Render targets
//   are destroyed at their last release.
// - A render target's texture let go (dropped or released) is kept as a
//   spare within the same budget (spares go first); the next render target
//   takes it instead of a new one, cleared to a new one's content if it was
//   bound for drawing. Screens that show a stage do not allocate and fill a
//   1024x576 texture each time. With bNoVRamCache spares are not kept.
// - DropEntry (a layer's screen was hidden) only marks the entry idle: its
//   textures stay, counted with the reuse list's bytes, until the budget
//   needs them (oldest idle first, before any reuse-list entry) or a
//   device reset; RestoreEntry of an idle entry that kept them is free.
//   With bNoVRamCache they go at once.
// - Around a device reset the cache drops every texture and rebuilds each
//   entry from its source (file, text or size); it registers itself with
//   the graphics device for that. Idle entries lose theirs and are not
//   rebuilt: their layers rebuild them when shown.
// - Keys: images "path" or "path$filter"; texts and render targets a key
//   chosen by the caller. Lookups compare keys without regard to ASCII case
//   (within the bucket of the key's byte sum).
//
// One instance, owned by the program-wide context, created after the
// graphics device and destroyed before it. Frame thread, or the window
// thread while the frame thread is paused; debug builds check this where
// entries are handed out, released, dropped and restored.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/NameMap.h"
#include "gfx/GraphicsDevice.h"
#include "gfx/PictureDecodeAhead.h"
#include "gfx/PictureSource.h"
#include "gfx/TextureEntry.h"
#include "platform/ThreadAffinity.h"
#include "res/PackedDib.h"

namespace velmora {

class CTextureCache : public IDeviceResetListener {
 public:
  // `source` null: the resource loaders. The cache keeps both pointers.
  explicit CTextureCache(CGraphicsDevice* device, IPictureSource* source = nullptr);
  ~CTextureCache() override;
  CTextureCache(const CTextureCache&) = delete;
  CTextureCache& operator=(const CTextureCache&) = delete;

  // Null when the picture is missing or cannot be decoded. `mask`: one
  // texture with the picture's luminance as alpha (transition masks).
  CTextureEntry* GetImage(const char* path, const char* filterName, bool mask);
  // Null for an empty text or one that cannot be rendered.
  CTextureEntry* GetText(const char* key, const char* text, const TextDescriptor& descriptor);
  // A 1024x576 render target; null when it cannot be made.
  CTextureEntry* GetRenderTarget(const char* name);
  void Release(CTextureEntry* entry);
  // Drops an unused cached picture of that path, so that the next load
  // reads the file again (a picture the program rewrites). A picture still
  // in use stays.
  void Forget(const char* path);
  // Starts decoding a picture GetImage will be asked for soon (same path
  // and filter, not a mask) on the decode-ahead worker, unless it is cached
  // already. GetImage then takes the decoded pixels instead of decoding;
  // the pictures are the same either way.
  void Prefetch(const char* path, const char* filterName);
  CPictureDecodeAhead& DecodeAhead() { return decodeAhead_; }

  // Reset handling: drop every entry's textures / rebuild those dropped.
  void DropDeviceObjects() override;
  void RestoreDeviceObjects() override;
  // One entry: release its textures (it keeps its place and count), or
  // build them again from its source. RestoreEntry is true when the entry
  // has its textures afterwards.
  void DropEntry(CTextureEntry* entry);
  bool RestoreEntry(CTextureEntry* entry);

  CGraphicsDevice* GetGraphicsDevice() const { return device_; }
  size_t EntryCount() const { return map_.Count(); }
  size_t ReuseCount() const { return reuse_.size(); }
  uint64_t ReuseBytes() const { return reuseBytes_; }
  size_t IdleCount() const { return idle_.size(); }
  uint64_t IdleBytes() const { return idleBytes_; }
  size_t SpareTargetCount() const { return spareTargets_.size(); }
  // Pictures decoded or texts rendered so far (for tests and reports).
  int LoadCount() const { return loads_; }

  // The file the cache would load for a path: the extension is replaced by
  // the first of ig2, bmp, png, mgf, hse, rle that exists, unless a cpc of
  // that name exists or none does.
  std::string ResolveExtension(const std::string& path);

 private:
  bool LoadImage(CTextureEntry* entry, const std::string& path);
  bool LoadText(CTextureEntry* entry);
  bool MakeRenderTarget(CTextureEntry* entry);
  // A render target's texture into the spares (or destroyed).
  void KeepSpareTarget(CTextureEntry* entry);
  // The newest spare, as a new one would be; null without one.
  std::unique_ptr<platform::RenderTexture> TakeSpareTarget();
  bool BuildTiles(CTextureEntry* entry, const BitmapInfoHeader* picture, bool mask);
  void TakeFromReuseList(CTextureEntry* entry);
  // An idle entry in use again (it keeps its textures).
  void TakeFromIdleList(CTextureEntry* entry);
  // Drops spare targets, idle textures, then reuse-list entries, oldest
  // first, until their bytes fit the device's texture budget.
  void TrimToBudget();
  // A cached entry handed out once more (back from the reuse list, its
  // device objects restored if they were dropped).
  CTextureEntry* TakeAgain(CTextureEntry* found);
  // A new entry into the map under `key`, with one reference.
  CTextureEntry* Register(std::unique_ptr<CTextureEntry> entry, std::string key);
  void Destroy(CTextureEntry* entry);

  CGraphicsDevice* device_;
  IPictureSource* source_;
  std::unique_ptr<IPictureSource> ownSource_;
  CNameMap<CTextureEntry> map_;
  std::vector<CTextureEntry*> reuse_;  // count 0, oldest first
  uint64_t reuseBytes_ = 0;
  std::vector<CTextureEntry*> idle_;  // idle with textures, oldest first
  uint64_t idleBytes_ = 0;
  struct SpareTarget {
    std::unique_ptr<platform::RenderTexture> texture;
    int memorySize = 0;
    bool drawn = false;
  };
  std::vector<SpareTarget> spareTargets_;  // oldest first
  uint64_t spareBytes_ = 0;
  int loads_ = 0;
  platform::ThreadAffinity thread_;
  CPictureDecodeAhead decodeAhead_;  // last: its worker ends first
};

// Copies a render-target texture into a 32-bit picture (save thumbnails).
// The copy is 1024x576 when powers of two are forced, else the texture's
// size. Null on failure.
DibPtr CaptureToImage(CGraphicsDevice& device, platform::RenderTexture* texture);

}  // namespace velmora
