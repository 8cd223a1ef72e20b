// CBackGroundSprite: one picture slot of a background manager (ids 0 and
// 1): either a picture in a CSpriteLayer child (id 0) placed and scaled by
// the stage camera, or a background movie covering the screen.
//
// The slot itself covers the screen (0, 0, 1024, 576); its own position is
// the offset of sliding and scrolling transitions, its opacity the fade. The
// child carries the camera placement (rect and magnification) and, for the
// kind 9 transition, the turn.
//
// Frame thread only; owned by its background manager.
#pragma once

#include <string>

#include "layer/FrameLayer.h"
#include "layer/LayerGraphics.h"

namespace velmora {

class CMovieTextureTestLayer;
class CSpriteLayer;

// Where the camera puts a background picture: its rectangle inside the slot
// and its magnification (both axes, around the rectangle's centre).
struct BackGroundPlacement {
  LayerRect rect;
  float scale = 1.0f;
};

class CBackGroundSprite : public CFrameLayer {
 public:
  static constexpr int kKindNone = -1;
  static constexpr int kKindPicture = 0;
  static constexpr int kKindMovie = 1;
  static constexpr int kIdContent = 0;

  CBackGroundSprite(CFrameLayer* parent, int id, float baseScale);

  // Loads a picture through the colour filter (null or empty: none) into a
  // new sprite child at opacity 255; false when it cannot be had (the slot
  // then stays empty).
  bool LoadPicture(const char* path, const char* filterName);
  // Makes the slot a background movie of `path` (a movie layer over the
  // screen whose player starts at once, looping, at `volume` on the
  // -10000..0 scale). False, and the slot stays empty, when the player
  // cannot play it.
  bool LoadMovie(const char* path, int volume);
  // The movie's volume from now on.
  void SetMovieVolume(int volume);
  // Switches the picture to the threshold mask of `maskPath`; false (mask
  // mode stays off) when the mask cannot be loaded.
  bool SetPictureMask(const char* maskPath);

  int GetKind() const { return kind_; }
  float GetBaseScale() const { return baseScale_; }
  const std::string& GetFilterName() const { return filterName_; }
  const std::string& GetMoviePath() const { return moviePath_; }
  int GetMovieVolume() const { return movieVolume_; }
  // The picture child, or null for a movie or an empty slot.
  CSpriteLayer* GetPicture() const;
  // The movie child, or null for a picture or an empty slot.
  CMovieTextureTestLayer* GetMovie() const;

  // Places and scales the picture for a camera; movies are not panned.
  void ApplyCamera(float cameraX, float cameraY, float cameraZoom);

  // The camera placement of a picture of w x h drawn at base scale s with
  // the camera (x, y, zoom): integer arithmetic after the casts, so that the
  // picture pans within its own edges.
  static BackGroundPlacement PlaceForCamera(float cameraX, float cameraY, float cameraZoom, float baseScale, int width,
                                            int height);

  // Slot offsets that align the picture as drawn with the top and with the
  // bottom of the screen (both 0 for a movie, an empty slot or a picture
  // exactly as tall as the screen when centred).
  int TopAlignedOffset() const;
  int BottomAlignedOffset() const;

 private:
  int kind_ = kKindNone;
  float baseScale_;
  std::string filterName_;
  std::string moviePath_;
  int movieVolume_ = 0;
};

}  // namespace velmora
