// CTextureEntry: one picture of the texture cache: a decoded image cut into
// tiles, a rendered text (also tiled) or a render target (one texture).
//
// Entries are made, shared, rebuilt and destroyed only by CTextureCache;
// layers read them through the pointers the cache hands out, on the frame
// thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gfx/TextDescriptor.h"
#include "platform/RenderDevice.h"

namespace velmora {

enum TextureEntryKind { kEntryImage = 1, kEntryText = 2, kEntryRenderTarget = 3 };

// One texture of a tiled picture. Texel (0, 0) shows picture pixel
// (copyX, copyY); the tile stands for the picture area (areaLeft, areaTop)
// - (areaRight, areaBottom). Neighbouring areas touch; the copies overlap by
// 2 pixels so that bilinear filtering finds the neighbour's pixels at a seam.
struct CTextureTile {
  std::unique_ptr<platform::RenderTexture> texture;
  int copyX = 0, copyY = 0;
  int areaLeft = 0, areaTop = 0, areaRight = 0, areaBottom = 0;
};

struct CTextureEntry {
  // Render targets: the texture; its level 0 is the surface drawn into.
  std::unique_ptr<platform::RenderTexture> texture;
  // Images and texts: rows of tiles (one tile for small pictures).
  std::vector<std::vector<CTextureTile>> tiles;
  int imageWidth = 0, imageHeight = 0;
  int bitDepth = 0;
  int tileWidth = 0, tileHeight = 0;
  TextDescriptor textDescriptor;
  int tileColumns = 0, tileRows = 0;
  int refCount = 0;
  int kind = kEntryImage;
  std::string key;
  std::string filterName;  // empty: no filter
  std::string text;        // text entries: the text rendered
  int memorySize = 0;
  int keyHash = 0;
  bool mask = false;
  float uScale = 0, vScale = 0;
  float halfTexelU = 0, halfTexelV = 0;
  bool needsRestore = false;
  // The layers let the textures go (their screen was hidden); the cache
  // keeps them while its budget allows, so showing the screen again does
  // not decode the picture again.
  bool idle = false;
  // Render targets: bound for drawing since the texture was made (a spare
  // that was is cleared before it serves again).
  bool drawn = false;

  bool HasDeviceObjects() const { return texture != nullptr || !tiles.empty(); }
  // The render-target surface (null unless a render target with objects).
  platform::RenderTexture* Surface() const { return texture.get(); }
  // The one texture of a mask or single-tile picture.
  platform::RenderTexture* FirstTile() const {
    return tiles.empty() || tiles[0].empty() ? nullptr : tiles[0][0].texture.get();
  }
  void ReleaseDeviceObjects() {
    texture.reset();
    tiles.clear();
  }
};

}  // namespace velmora
