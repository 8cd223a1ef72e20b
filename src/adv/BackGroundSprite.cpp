/*
 * Builds and places one background slot. LoadPicture or LoadMovie puts a single content child (id
 * 0) under the slot and records its kind, and GetPicture and GetMovie return that child only while
 * the recorded kind matches. ApplyCamera reads the picture's source size and lets PlaceForCamera
 * turn the camera into a rectangle and magnification. The two aligned offsets read that placement
 * back to find where the drawn picture's top or bottom edge lies.
 */
#include "adv/BackGroundSprite.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "layer/SpriteLayer.h"
#include "movie/MovieTextureTestLayer.h"
#include "platform/ScreenSize.h"

namespace velmora {

namespace {

// (int) of the design's casts, saturated so that a far-out camera cannot
// overflow the conversion.
int64_t Trunc(double v) {
  // NaN fails both tests and so comes out as INT_MIN; values out of range stop at the int limits.
  if (!(v > static_cast<double>(INT_MIN))) return INT_MIN;
  if (!(v < static_cast<double>(INT_MAX))) return INT_MAX;
  return static_cast<int64_t>(v);
}

// A quarter of the int range leaves room to add the picture's width or height to a clamped corner.
int ClampInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN / 4, INT_MAX / 4)); }

}  // namespace

CBackGroundSprite::CBackGroundSprite(CFrameLayer* parent, int id, float baseScale)
    : CFrameLayer(parent, id), baseScale_(baseScale) {
  SetName("CBackGroundSprite");
  SetRectXYWH(0, 0, kScreenWidth, kScreenHeight);
}

CSpriteLayer* CBackGroundSprite::GetPicture() const {
  return kind_ == kKindPicture ? dynamic_cast<CSpriteLayer*>(FindChild(kIdContent)) : nullptr;
}

bool CBackGroundSprite::LoadPicture(const char* path, const char* filterName) {
  // The name is kept before loading, even when the load then fails, and the sprite is given the
  // kept string.
  filterName_ = filterName ? filterName : "";
  auto* sprite = new CSpriteLayer(this, kIdContent);
  sprite->SetFilterName(filterName_.c_str());
  if (!sprite->LoadImage(path, false)) {
    delete sprite;
    return false;
  }
  sprite->SetOpacity(255);
  sprite->SetVisible(true);
  // Until ApplyCamera runs, the picture fills a 2048 x 1152 rectangle centred on the 1024 x 576
  // slot.
  sprite->SetRect({-512, -288, 1536, 864});
  kind_ = kKindPicture;
  return true;
}

bool CBackGroundSprite::LoadMovie(const char* path, int volume) {
  auto* movie = new CMovieTextureTestLayer(this, kIdContent);
  movie->SetRectXYWH(0, 0, kScreenWidth, kScreenHeight);
  movie->SetOpacity(255);
  movie->SetVisible(true);
  movie->SetPath(path);
  movie->SetLoop(true);
  CMoviePlayer* player = movie->OpenPlayer() ? movie->GetPlayer() : nullptr;
  if (!player || !player->IsPlayable()) {
    delete movie;
    return false;
  }
  moviePath_ = path;
  // The kind must be set before SetMovieVolume, which finds the movie through GetMovie and would
  // otherwise reach no player.
  kind_ = kKindMovie;
  SetMovieVolume(volume);
  player->SetRunning(true);
  player->Run();
  return true;
}

CMovieTextureTestLayer* CBackGroundSprite::GetMovie() const {
  return kind_ == kKindMovie ? dynamic_cast<CMovieTextureTestLayer*>(FindChild(kIdContent)) : nullptr;
}

void CBackGroundSprite::SetMovieVolume(int volume) {
  movieVolume_ = volume;
  CMovieTextureTestLayer* movie = GetMovie();
  // The player is told only when its volume differs; the stored volume changes even when there is
  // no movie.
  if (movie && movie->GetPlayer() && movie->GetPlayer()->GetVolume() != volume) movie->GetPlayer()->SetVolume(volume);
}

bool CBackGroundSprite::SetPictureMask(const char* maskPath) {
  CSpriteLayer* picture = GetPicture();
  if (!picture || !picture->SetMaskImage(maskPath)) return false;
  picture->SetMaskMode(1);
  return true;
}

BackGroundPlacement CBackGroundSprite::PlaceForCamera(float cameraX, float cameraY, float cameraZoom, float baseScale,
                                                      int width, int height) {
  const float s = baseScale;
  // Zoom 800 gives a = 1 and u = 0, so at base scale 0.5 the scale is 0.5 and f and fy are 0,
  // which centres the picture.
  const float a = cameraZoom / 800.0f;
  const float u = (1.0f - a) * s;
  BackGroundPlacement out;
  out.scale = s != 1.0f ? u + 0.5f : 2.0f * (u + 0.5f);
  const float d = u * 512.0f;
  const int64_t e = Trunc(512.0f - d);
  const int64_t f = Trunc(d + 512.0f) - e;
  const float d2 = d * 2.0f * s;
  const int64_t g = Trunc(512.0f - d2);
  const float h = u * 288.0f;
  const float b2 = 2.0f * s * h;
  const int64_t l = Trunc(288.0f - b2);
  const int64_t m = Trunc(288.0f - h);
  const int64_t fy = Trunc(h + 288.0f) - m;
  if (f < 1 || fy < 1) {
    // No room to pan: centred.
    const int x = (kScreenWidth - width) / 2;
    const int y = (kScreenHeight - height) / 2;
    out.rect = {x, y, x + width, y + height};
    return out;
  }
  // As the camera x runs from e to e + f, the picture moves across a span of Trunc(d2 + 512) - g.
  // At base scale 0.5 and zoom 400: u is 0.25, the scale 0.75, e 384, f 256, g 384 and the span
  // 256. So camera x 512 gives x = 512 - width / 2 (centred), and camera x 640 moves the picture
  // 128 further left.
  const int64_t x = kScreenWidth - (Trunc(cameraX) - e) * (Trunc(d2 + 512.0f) - g) / f - g - width / 2;
  const int64_t y = kScreenHeight - (Trunc(cameraY) - m) * (Trunc(b2 + 288.0f) - l) / fy - l - height / 2;
  out.rect = {ClampInt(x), ClampInt(y), ClampInt(x) + width, ClampInt(y) + height};
  return out;
}

void CBackGroundSprite::ApplyCamera(float cameraX, float cameraY, float cameraZoom) {
  CSpriteLayer* picture = GetPicture();
  if (!picture) return;
  const LayerRect& source = picture->GetSourceRect();
  BackGroundPlacement place =
      PlaceForCamera(cameraX, cameraY, cameraZoom, baseScale_, source.right - source.left, source.bottom - source.top);
  picture->SetRect(place.rect);
  picture->SetMagnification(place.scale, place.scale);
}

int CBackGroundSprite::TopAlignedOffset() const {
  CSpriteLayer* picture = GetPicture();
  if (!picture) return 0;
  LayerRect r;
  picture->GetRect(r);
  // The magnification works around the rectangle's centre, so the drawn top is the centre minus
  // half the scaled height: a rectangle 0..576 at magnification 1.5 has its top at -144 and needs
  // an offset of 144.
  const double centre = (r.top + r.bottom) / 2.0;
  const double top = centre - (r.bottom - r.top) * static_cast<double>(picture->GetMagnificationY()) / 2.0;
  return static_cast<int>(std::lround(-top));
}

int CBackGroundSprite::BottomAlignedOffset() const {
  CSpriteLayer* picture = GetPicture();
  if (!picture) return 0;
  LayerRect r;
  picture->GetRect(r);
  const double centre = (r.top + r.bottom) / 2.0;
  const double bottom = centre + (r.bottom - r.top) * static_cast<double>(picture->GetMagnificationY()) / 2.0;
  return static_cast<int>(std::lround(kScreenHeight - bottom));
}

}  // namespace velmora
