// Decoders for the stored picture forms, each from bytes in memory to a
// packed DIB (see PackedDib.h). Every decoder checks what it reads: a wrong
// magic, a size above kMaxPictureSide, truncated or corrupt data give null
// and never a read or write outside a buffer. No message is printed.
//
// Forms:
//   .png  PNG (8-bit grey, RGB, palette, grey+alpha, RGBA; other depths are
//         brought to 8 bits; grey gets a grey colour table)
//   .mgf  a PNG whose first 8 bytes are not examined
//   .hse  a PNG with every byte negated
//   .bmp  a Windows bitmap file (8, 16, 24, 32 bits, uncompressed)
//   .rle  the RLLE run-length form (below)
//   .ig2  an RLLE or negated PNG, scrambled with a keystream from the
//         picture's name
// Stateless; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "res/PackedDib.h"

namespace velmora {

// The .ig2 keystream: k = the sum over the lower-cased base name's bytes of
// (byte + kIg2NameAddend); an MT19937 seeded with the stored seed discards k
// outputs, then the low bytes of the next outputs are XORed over the first
// kIg2ScrambleMultiple * k bytes of the data.
constexpr uint32_t kIg2NameAddend = 0x1F;
constexpr uint32_t kIg2ScrambleMultiple = 8;
constexpr uint8_t kIg2KindRlle = 0;
constexpr uint8_t kIg2KindNegatedPng = 1;

// RLLE header: "RLLE" (any case), width, height, bitcount (16 bits each), the
// escape byte, 9 unused bytes; then a blue, a green and a red block, each a
// 32-bit length and that many code bytes. A code other than the escape is one
// pixel's value; escape, value, count is a run of count pixels.
constexpr size_t kRlleHeaderSize = 20;

DibPtr DecodePng(const uint8_t* data, size_t size);
DibPtr DecodeMgf(const uint8_t* data, size_t size);
DibPtr DecodeHse(const uint8_t* data, size_t size);
DibPtr DecodeBmp(const uint8_t* data, size_t size);
DibPtr DecodeRlle(const uint8_t* data, size_t size);
// `pictureName` is the resource path (or any path): its base name keys the
// keystream.
DibPtr DecodeIg2(const uint8_t* data, size_t size, std::string_view pictureName);

// The lower-cased base name that keys an .ig2 keystream: the text after the
// last '|' (else after the last '\' or '/'), without its extension.
std::string Ig2KeyName(std::string_view pictureName);
// XORs the keystream over `data` (the bytes after the 5-byte header);
// scrambling and unscrambling are the same operation.
void ScrambleIg2(uint8_t* data, size_t size, uint32_t seed, std::string_view pictureName);

}  // namespace velmora
