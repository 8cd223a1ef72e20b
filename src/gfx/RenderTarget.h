// CRenderTarget: owns one 1024x576 render-target entry of the texture cache
// (render-target layers, screen transitions) and binds it as the device's
// render target 0.
//
// Frame thread. The cache must outlive the object.
#pragma once

#include <string>

#include "gfx/TextureCache.h"

namespace velmora {

class CRenderTarget {
 public:
  explicit CRenderTarget(CTextureCache* cache);
  virtual ~CRenderTarget();
  CRenderTarget(const CRenderTarget&) = delete;
  CRenderTarget& operator=(const CRenderTarget&) = delete;

  // Releases any previous entry and gets the render target of that name.
  bool Create(const char* name);
  // Saves the device's render target 0 and makes this target render target
  // 0. False without an entry or without its texture.
  bool Bind();
  // Sets the saved render target back.
  void Unbind();
  // Releases the entry's texture (hidden layers hold no video memory) /
  // makes it again.
  void DropDeviceObjects();
  bool RestoreDeviceObjects();

  CTextureEntry* Entry() const { return entry_; }
  platform::RenderTexture* Texture() const { return entry_ ? entry_->texture.get() : nullptr; }
  const std::string& Name() const { return name_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  CTextureCache* cache_;
  int width_ = kScreenWidth, height_ = kScreenHeight;
  CTextureEntry* entry_ = nullptr;
  platform::RenderTexture* saved_ = nullptr;  // null: the back buffer
  bool bound_ = false;
  std::string name_;
};

}  // namespace velmora
