// The .hse decoder, then the operations the texture code applies.
#include <cstdint>

#include "FuzzPicture.h"
#include "res/PictureDecoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::fuzz::Exercise(velmora::DecodeHse(data, size));
  return 0;
}
