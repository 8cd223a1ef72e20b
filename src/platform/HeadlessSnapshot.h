// Pictures of a headless run: writes 0xAARRGGBB pixels (rows top to bottom)
// as an 8-bit RGB PNG file. Any thread.
#pragma once

#include <cstdint>
#include <string>

namespace velmora::platform {

// False when the file cannot be written (nothing is left behind then).
bool WriteSnapshotPng(const std::string& path, int width, int height, const uint32_t* argb);

}  // namespace velmora::platform
