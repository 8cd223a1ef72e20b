// The .ig2 decoder (unscrambling, then RLLE or negated PNG), then the
// operations the texture code applies.
#include <cstdint>

#include "FuzzPicture.h"
#include "res/PictureDecoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::fuzz::Exercise(velmora::DecodeIg2(data, size, ".\\ADV\\Picture.pak|bg|bg01.ig2"));
  return 0;
}
