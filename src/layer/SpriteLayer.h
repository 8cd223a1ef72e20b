// CSpriteLayer: shows a picture (or a sub-rectangle of it) from the texture
// cache, scaled and rotated around the layer's on-screen centre, with one of
// the seven blend modes and an optional mask.
//
// Loading a picture sizes the layer to it. The screen convention applies:
// broadcast 0 reloads the picture's textures, broadcast 1 releases them;
// drawing also reloads textures that were lost.
//
// Frame thread only.
#pragma once

#include <string>

#include "layer/RenderLayer.h"

namespace velmora {

class CCsvTable;

class CSpriteLayer : public CRenderLayer {
 public:
  CSpriteLayer(CFrameLayer* parent, int id);

  void Draw(const DrawContext& context) override;
  int OnBroadcast(int code, LayerParam a1, LayerParam a2) override;
  int GetDebugText(char* buffer, int size) override;

  virtual void DrawTiles(const DrawContext& context);
  virtual void SetDrawType(int type);
  // Loads a picture (through the layer's colour filter) and takes its size;
  // with releaseAtOnce its textures are released right away. False when the
  // picture cannot be had.
  virtual bool LoadImage(const char* path, bool releaseAtOnce);
  virtual void ClearImage();
  virtual void SetMagnification(float x, float y);
  virtual void SetRotation(float degrees);
  virtual bool HasImage() const;
  virtual bool IsImageLoaded() const;
  virtual bool HasMaskReady() const;

  // The colour filter for later loads; null or empty clears it.
  void SetFilterName(const char* name);
  // A mask picture drawn with the picture by the mask mode (0 multiply the
  // alpha, 1 threshold wipe); null removes it.
  bool SetMaskImage(const char* path);
  void SetMaskMode(int mode) { maskMode_ = mode; }

  void SetSourceRect(const LayerRect& rect) { sourceRect_ = rect; }
  const LayerRect& GetSourceRect() const { return sourceRect_; }
  int GetDrawType() const { return drawType_; }
  float GetMagnificationX() const { return magX_; }
  float GetMagnificationY() const { return magY_; }
  float GetRotation() const { return rotation_; }

  // A sprite for row n (from 1) of a layout table: id n, x, y, width, height
  // from cells 3-6, the picture folderPrefix + cell 7 (released at once while
  // the program starts up), opacity 255, visible.
  static CSpriteLayer* CreateFromLayout(const CCsvTable& table, int row, CFrameLayer* parent, const char* folderPrefix);

 protected:
  // The stage setup and second texture for the picture (mask or none).
  layergfx::StageSetup TileStages(platform::RenderTexture** maskTexture) const;

  LayerRect sourceRect_{};
  float magX_ = 1.0f;
  float magY_ = 1.0f;
  float rotation_ = 0;
  int maskMode_ = 0;
  int drawType_ = 0;
  std::string filterName_;
  std::unique_ptr<layergfx::LayerImage> mask_;
};

}  // namespace velmora
