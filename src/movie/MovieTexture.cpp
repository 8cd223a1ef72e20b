/*
 * Builds the texture a movie's pictures are shown in. Create rounds each picture side up to a
 * power of two, checks that against the device's limits, makes the texture and paints it opaque
 * black. Upload then copies each whole picture, row by row, into its top-left corner. Without a
 * device, Create keeps only the sizes, and Upload then only checks the picture's size.
 */
#include "movie/MovieTexture.h"

#include <cstring>

namespace velmora {

// Doubles from 2 until the side covers the picture: 640 gives 1024, and 1 or 0 gives 2. The 1 <<
// 30 cap stops the shift before it overflows int.
int CMovieTexture::TextureSide(int videoSide) {
  int side = 2;
  while (side < videoSide && side < (1 << 30)) side <<= 1;
  return side;
}

std::unique_ptr<CMovieTexture> CMovieTexture::Create(platform::RenderDevice* device, int videoWidth, int videoHeight) {
  if (videoWidth <= 0 || videoHeight <= 0) return nullptr;
  std::unique_ptr<CMovieTexture> t(new CMovieTexture());
  t->videoWidth_ = videoWidth;
  t->videoHeight_ = videoHeight;
  t->textureWidth_ = TextureSide(videoWidth);
  t->textureHeight_ = TextureSide(videoHeight);
  if (!device) return t;
  const platform::RenderCaps& caps = device->Caps();
  // A limit of 0 or less counts as no limit.
  if ((caps.maxTextureWidth > 0 && t->textureWidth_ > caps.maxTextureWidth) ||
      (caps.maxTextureHeight > 0 && t->textureHeight_ > caps.maxTextureHeight)) {
    return nullptr;
  }
  t->texture_ = device->CreateTexture(t->textureWidth_, t->textureHeight_, platform::TextureFormat::A8R8G8B8,
                                      platform::TexturePool::Managed, platform::TextureUsage::None);
  // A texture smaller than the picture would make Upload's row copies run past its rows.
  if (!t->texture_ || t->texture_->Width() < videoWidth || t->texture_->Height() < videoHeight) return nullptr;
  // The device may have made it larger; u and v follow what it made.
  t->textureWidth_ = t->texture_->Width();
  t->textureHeight_ = t->texture_->Height();
  // The whole texture, padding included, starts black, so nothing shows before the first picture.
  if (!t->Fill(0xFF000000u)) return nullptr;
  return t;
}

bool CMovieTexture::Fill(uint32_t argb) {
  uint8_t* bits = nullptr;
  int pitch = 0;
  // The pitch is in bytes and may exceed width * 4, so each row starts at y * pitch.
  if (!texture_->Lock(&bits, &pitch)) return false;
  for (int y = 0; y < textureHeight_; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(bits + static_cast<size_t>(y) * pitch);
    for (int x = 0; x < textureWidth_; ++x) row[x] = argb;
  }
  texture_->Unlock();
  return true;
}

bool CMovieTexture::Upload(const platform::MoviePicture& picture) {
  // A 320x240 picture needs exactly 76800 pixels; any other count is refused before the texture is
  // touched.
  if (picture.argb.size() != static_cast<size_t>(videoWidth_) * videoHeight_) return false;
  // Without a texture (no device), the size check alone decides the result.
  if (!texture_) return true;
  uint8_t* bits = nullptr;
  int pitch = 0;
  if (!texture_->Lock(&bits, &pitch)) return false;
  for (int y = 0; y < videoHeight_; ++y) {
    // Only the picture's columns are copied; the padding keeps Fill's black.
    std::memcpy(bits + static_cast<size_t>(y) * pitch, picture.argb.data() + static_cast<size_t>(y) * videoWidth_,
                static_cast<size_t>(videoWidth_) * 4);
  }
  texture_->Unlock();
  return true;
}

}  // namespace velmora
