/*
 * Connects a layer's picture handle to the texture cache. The constructors get an image or text
 * entry, SetMask swaps a second entry, and the destructor releases both. Every method here returns
 * early when there is no cache.
 */
#include "gfx/ImageRef.h"

namespace velmora {

CImageRef::CImageRef(CTextureCache* cache, const char* path, const char* filterName)
    : cache_(cache), name_(path ? path : "") {
  // The flag false here and true in SetMask tell the picture entry apart from the mask entry.
  if (cache_) entry_ = cache_->GetImage(path, filterName, false);
}

CImageRef::CImageRef(CTextureCache* cache, const char* key, const char* text, const TextDescriptor& descriptor)
    : cache_(cache), descriptor_(std::make_unique<TextDescriptor>(descriptor)), name_(key ? key : ""), isText_(true) {
  if (cache_) entry_ = cache_->GetText(key, text, descriptor);
}

CImageRef::~CImageRef() {
  if (!cache_) return;
  cache_->Release(mask_);
  cache_->Release(entry_);
}

bool CImageRef::SetMask(const char* path) {
  if (!cache_) return false;
  // The old mask is released before the new one is looked up, so a failed lookup leaves no mask
  // rather than the previous one.
  if (mask_) {
    cache_->Release(mask_);
    mask_ = nullptr;
  }
  if (path && *path) mask_ = cache_->GetImage(path, nullptr, true);
  return mask_ != nullptr;
}

void CImageRef::ReleaseTextures() {
  if (!cache_) return;
  cache_->DropEntry(entry_);
  cache_->DropEntry(mask_);
}

void CImageRef::ReloadTextures() {
  if (!cache_) return;
  if (entry_) cache_->RestoreEntry(entry_);
  if (mask_) cache_->RestoreEntry(mask_);
}

}  // namespace velmora
