// CMovieTexture: the texture a movie's pictures are shown in.
//
// Its size is the smallest power of two at least as large as the picture
// (and at least 2) on each side, in A8R8G8B8, managed, so a device reset
// keeps it. The picture fills its top-left corner, top row first, which is
// what a quad from (0, 0) to (u, v) shows upright; u and v are the picture's
// share of the texture. Before the first picture it is opaque black.
//
// Threads: the frame thread only (it uploads the whole pictures the player
// hands over, between draws).
#pragma once

#include <memory>

#include "platform/MovieDecoder.h"
#include "platform/RenderDevice.h"

namespace velmora {

class CMovieTexture {
 public:
  // The texture side for a picture side.
  static int TextureSide(int videoSide);

  // Without a device only the sizes exist (tools). Null when the device
  // cannot make a texture that large.
  static std::unique_ptr<CMovieTexture> Create(platform::RenderDevice* device, int videoWidth, int videoHeight);

  // Copies a whole picture of the video size into the texture.
  bool Upload(const platform::MoviePicture& picture);

  platform::RenderTexture* Texture() const { return texture_.get(); }
  int VideoWidth() const { return videoWidth_; }
  int VideoHeight() const { return videoHeight_; }
  int TextureWidth() const { return textureWidth_; }
  int TextureHeight() const { return textureHeight_; }
  float U() const { return static_cast<float>(videoWidth_) / static_cast<float>(textureWidth_); }
  float V() const { return static_cast<float>(videoHeight_) / static_cast<float>(textureHeight_); }

 private:
  CMovieTexture() = default;
  bool Fill(uint32_t argb);

  std::unique_ptr<platform::RenderTexture> texture_;
  int videoWidth_ = 0, videoHeight_ = 0;
  int textureWidth_ = 0, textureHeight_ = 0;
};

}  // namespace velmora
