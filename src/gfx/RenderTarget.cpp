/*
 * Holds one counted render-target entry of the texture cache: Create takes it, Bind makes it the
 * device's target and remembers the previous one, and Unbind puts that back. The destructor and
 * DropDeviceObjects unbind before the entry goes.
 */
#include "gfx/RenderTarget.h"

namespace velmora {

CRenderTarget::CRenderTarget(CTextureCache* cache) : cache_(cache) {}

CRenderTarget::~CRenderTarget() {
  if (bound_) Unbind();
  if (entry_ && cache_) cache_->Release(entry_);
}

bool CRenderTarget::Create(const char* name) {
  if (!cache_) return false;
  if (entry_) {
    if (bound_) Unbind();
    cache_->Release(entry_);
    entry_ = nullptr;
  }
  entry_ = cache_->GetRenderTarget(name);
  name_ = name ? name : "";
  return entry_ != nullptr;
}

bool CRenderTarget::Bind() {
  if (!entry_ || !entry_->texture || !cache_ || !cache_->GetGraphicsDevice()->HasDevice()) return false;
  platform::RenderDevice* dev = cache_->GetGraphicsDevice()->GetDevice();
  // The target is saved only on the first Bind, so a second Bind still lets Unbind return to the
  // earlier target.
  if (!bound_) saved_ = dev->GetRenderTarget();
  if (!dev->SetRenderTarget(entry_->texture.get())) return false;
  bound_ = true;
  entry_->drawn = true;
  return true;
}

void CRenderTarget::Unbind() {
  if (!bound_) return;
  bound_ = false;
  if (cache_ && cache_->GetGraphicsDevice()->HasDevice())
    cache_->GetGraphicsDevice()->GetDevice()->SetRenderTarget(saved_);
  saved_ = nullptr;
}

void CRenderTarget::DropDeviceObjects() {
  if (bound_) Unbind();
  if (cache_ && entry_) cache_->DropEntry(entry_);
}

bool CRenderTarget::RestoreDeviceObjects() { return cache_ && entry_ && cache_->RestoreEntry(entry_); }

}  // namespace velmora
