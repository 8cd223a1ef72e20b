// IPictureSource: where the texture cache gets its pictures. The program
// uses CResPictureSource (the resource loaders and the text renderer); tests
// hand in their own to count and vary decodes.
//
// Called on the thread that uses the cache (the frame thread, or the window
// thread during a reset while the frame thread is paused).
#pragma once

#include <string_view>

#include "gfx/TextDescriptor.h"
#include "res/PackedDib.h"

namespace velmora {

class IPictureSource {
 public:
  virtual ~IPictureSource() = default;
  // Whether a picture file (plain or pipe path) exists.
  virtual bool Exists(std::string_view path) = 0;
  // Decodes a picture and prepares it as a 32-bit picture: luminance as
  // alpha for masks, the colour filter when named, halved when asked. Null
  // when it cannot be had.
  virtual DibPtr Load(std::string_view path, bool mask, std::string_view filterName, bool halfSize) = 0;
  // A 32-bit picture of a Shift-JIS text, white with coverage in alpha; null
  // for an empty text.
  virtual DibPtr RenderText(std::string_view text, const TextDescriptor& descriptor) = 0;
};

class CResPictureSource : public IPictureSource {
 public:
  bool Exists(std::string_view path) override;
  DibPtr Load(std::string_view path, bool mask, std::string_view filterName, bool halfSize) override;
  DibPtr RenderText(std::string_view text, const TextDescriptor& descriptor) override;
};

}  // namespace velmora
