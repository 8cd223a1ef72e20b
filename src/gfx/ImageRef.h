// CImageRef: the handle layers keep on a picture of the texture cache: an
// image (optionally with a colour filter) or a rendered text, and an
// optional mask entry. Destroying it releases its entries.
//
// Frame thread. The cache must outlive the object.
#pragma once

#include <memory>
#include <string>

#include "gfx/TextureCache.h"

namespace velmora {

class CImageRef {
 public:
  // An image, optionally through a colour filter.
  CImageRef(CTextureCache* cache, const char* path, const char* filterName = nullptr);
  // A rendered text under a caller's key.
  CImageRef(CTextureCache* cache, const char* key, const char* text, const TextDescriptor& descriptor);
  ~CImageRef();
  CImageRef(const CImageRef&) = delete;
  CImageRef& operator=(const CImageRef&) = delete;

  // Replaces the mask entry (one texture, luminance as alpha); null or ""
  // removes it. Returns whether a mask is set.
  bool SetMask(const char* path);

  CTextureEntry* Entry() const { return entry_; }
  CTextureEntry* MaskEntry() const { return mask_; }
  const TextDescriptor* Descriptor() const { return descriptor_.get(); }
  CGraphicsDevice* Device() const { return cache_ ? cache_->GetGraphicsDevice() : nullptr; }
  const std::string& Name() const { return name_; }
  bool IsText() const { return isText_; }

  // The entries' textures: release them (they come back on Reload or when
  // the picture is asked for again) / build them again.
  void ReleaseTextures();
  void ReloadTextures();

 private:
  CTextureCache* cache_;
  CTextureEntry* entry_ = nullptr;
  CTextureEntry* mask_ = nullptr;
  std::unique_ptr<TextDescriptor> descriptor_;
  std::string name_;
  bool isText_ = false;
};

}  // namespace velmora
