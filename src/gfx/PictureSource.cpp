#include "gfx/PictureSource.h"

#include <cstring>

#include "res/PictureLoader.h"
#include "res/ResourceStream.h"
#if __has_include("res/TextPicture.h")
#include "res/TextPicture.h"
#define TMP_HAS_TEXT 1
#endif

namespace velmora {

bool CResPictureSource::Exists(std::string_view path) { return ResourceFileExists(path); }

DibPtr CResPictureSource::Load(std::string_view path, bool mask, std::string_view filterName, bool halfSize) {
  return PreparePicture(path, mask, filterName, halfSize);
}

DibPtr CResPictureSource::RenderText(std::string_view text, const TextDescriptor& descriptor) {
#ifndef TMP_HAS_TEXT
  (void)text, (void)descriptor;
  return nullptr;
#else
  TextPictureParams params;
  params.cellWidth = descriptor.cellWidth;
  params.cellHeight = descriptor.cellHeight;
  params.face = std::string_view(descriptor.face, strnlen(descriptor.face, sizeof descriptor.face));
  return RenderTextPicture(text, params);
#endif
}

}  // namespace velmora
