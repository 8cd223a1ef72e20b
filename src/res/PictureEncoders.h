// Writers for the stored picture forms, so that an author can make every
// form the game reads (velmora-tool pic encode) and tests can make fixtures.
// Stateless; any thread.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "res/PackedDib.h"

namespace velmora {

// An 8-bit RGBA PNG, top row first, from a 32-bit picture; empty on failure.
std::vector<uint8_t> EncodePngRgba(const BitmapInfoHeader* picture32);

// RLLE with 24 bits per pixel from a 24- or 32-bit picture (alpha is not
// kept: the form has none). The escape byte is the least used blue, green or
// red value, so that literals rarely need a run of 1.
std::vector<uint8_t> EncodeRlle(const BitmapInfoHeader* picture);

// .mgf: the PNG with its 8 signature bytes replaced.
std::vector<uint8_t> EncodeMgf(const std::vector<uint8_t>& png);
// .hse: every byte negated.
std::vector<uint8_t> EncodeHse(const std::vector<uint8_t>& png);
// .ig2: seed, kind, then `payload` (RLLE for kIg2KindRlle, a negated PNG for
// kIg2KindNegatedPng) scrambled with the keystream of `pictureName`.
std::vector<uint8_t> EncodeIg2(uint8_t kind, const std::vector<uint8_t>& payload, uint32_t seed,
                               std::string_view pictureName);

}  // namespace velmora
