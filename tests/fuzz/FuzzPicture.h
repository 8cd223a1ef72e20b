// Shared by the picture fuzz targets: whatever a decoder returns goes through
// the conversions and operations the texture code applies, so that a header
// that lies about its contents shows up as a bad read.
#pragma once

#include "res/PackedDib.h"
#include "res/PictureLoader.h"
#include "res/PictureOps.h"

namespace velmora::fuzz {

inline void Exercise(DibPtr picture) {
  if (!picture) return;
  // Big pictures are valid; keep the per-input work small.
  if (static_cast<long>(DibWidth(picture.get())) * DibHeight(picture.get()) > (1 << 20)) return;
  DibPtr reduced = ReduceTo4444(picture.get());
  ApplyColorFilter(picture.get(), ColorFilterNumber("sepia"));
  DibPtr full = ConvertTo32Bit(std::move(picture), true);
  if (!full) return;
  DibPtr half = ScalePicture(full.get(), 0.5, 0.5);
  DibPtr target = CreateDib(16, 16, 32);
  BlendRect(target.get(), -3, 5, {0, 0, DibWidth(full.get()), DibHeight(full.get())}, full.get());
  EncodeBmpFile(full.get());
}

}  // namespace velmora::fuzz
