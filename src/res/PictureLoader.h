// Loading pictures by resource path and preparing them for textures.
//
// Every loader reads the whole member through CResourceStream and decodes
// from memory (PictureDecoders.h); a missing file or a picture that does not
// decode gives null, silently. Called by the texture cache on the frame
// thread and by tools; stateless, so several threads may load at once.
#pragma once

#include <string_view>

#include "res/PackedDib.h"

namespace velmora {

// Chooses the decoder by the path's extension (case ignored): cpc (a
// composite picture; "x.cpc#3" selects part row 3), ig2, bmp, png, mgf, hse,
// rle. Another extension gives null.
DibPtr LoadPicture(std::string_view path);

// Tries the name with the extensions ig2, mgf, hse, rle, png and bmp in this
// order and returns the first that decodes.
DibPtr LoadPictureAnyFormat(std::string_view name);

// A composite picture: the base picture named in row 0 of the table at
// `path` (column 6), with part row `row` (1 <= row < rows) blended over it
// at (column 2, column 3), taking (0, 0, column 4, column 5) of the part.
// Names are relative to the table's folder; a part's name starts at the
// third byte of its cell. A missing part gives the base picture alone.
DibPtr LoadCompositePicture(std::string_view path, int row);

// A 32-bit picture (blue, green, red, alpha) made from any picture; the input
// is consumed. With alphaFromBrightness, 8- and 24-bit pictures get alpha =
// (blue + green + red) / 3 and 16-bit ones grey in all four bytes; without
// it, 8-bit pictures take alpha from the colour table's reserved byte, 24-bit
// ones are opaque and 16-bit ones keep their alpha. Colour indices past the
// colour table read as 0.
DibPtr ConvertTo32Bit(DibPtr picture, bool alphaFromBrightness);

// The texture cache's preparation: LoadPicture, ConvertTo32Bit with the
// mask flag, the colour filter named (if any; a name of no filter applies
// none), halving in both directions when asked.
DibPtr PreparePicture(std::string_view path, bool mask, std::string_view filterName, bool halfSize);

}  // namespace velmora
