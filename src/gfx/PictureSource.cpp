/*
 * Implements the picture source over the resource loaders. Existence checks and loads pass
 * straight through. Text rendering copies the descriptor's cell size and face into the renderer's
 * parameters.
 */
#include "gfx/PictureSource.h"

#include <cstring>

#include "res/PictureLoader.h"
#include "res/ResourceStream.h"
#include "res/TextPicture.h"

namespace velmora {

bool CResPictureSource::Exists(std::string_view path) { return ResourceFileExists(path); }

DibPtr CResPictureSource::Load(std::string_view path, bool mask, std::string_view filterName, bool halfSize) {
  return PreparePicture(path, mask, filterName, halfSize);
}

DibPtr CResPictureSource::RenderText(std::string_view text, const TextDescriptor& descriptor) {
  TextPictureParams params;
  params.cellWidth = descriptor.cellWidth;
  params.cellHeight = descriptor.cellHeight;
  // strnlen stops at the end of the face array, so a face name with no terminating zero is read
  // only up to the array's end.
  params.face = std::string_view(descriptor.face, strnlen(descriptor.face, sizeof descriptor.face));
  return RenderTextPicture(text, params);
}

}  // namespace velmora
