// EncodeMovie: any file the decoder libraries read, made into the game's
// movie form: an MPEG program stream with MPEG-1 video and, when the input
// has sound, MP2 at 44.1 kHz stereo. The author's tool uses it; the game
// only plays.
//
// Pictures are taken at the output rate (each output picture shows the input
// picture of its time), scaled to the output size; the sound is resampled
// and placed so that after decoding it stands where it stood in the input,
// sample for sample (the codec's delay is made good). The same input gives
// the same bytes every time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::platform {

struct MovieEncodeOptions {
  int width = 0, height = 0;  // 0: the input's size (rounded up to even)
  int fps = 0;                // 24, 25, 30, 50 or 60; 0: the MPEG-1 rate nearest the input's
};

// The MPEG-1 picture rates an output may have, as numerator/denominator.
bool IsMpeg1Rate(int fps);

// False with the reason in `error` when the input cannot be read or the
// output not made.
bool EncodeMovie(const std::string& inPath, const MovieEncodeOptions& options, std::vector<uint8_t>* out,
                 std::string* error);

}  // namespace velmora::platform
