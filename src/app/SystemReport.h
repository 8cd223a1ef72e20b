// The system report "debug.txt": what this machine is and what the render
// device can do, for support.
//
// Written by start-up each time the graphics device is created (as the last
// step of its creation), on the window thread, in one pass, in Shift-JIS.
// The facts come from the platform's system facts (platform/SystemInfo.h:
// drives, processor, memory, operating system) and from the render device
// (name, driver and capabilities).
#pragma once

#include <string>

namespace velmora {

class CGraphicsDevice;

// Writes the report to `path` (created or truncated). False when the file
// cannot be opened; the caller tells the player and goes on.
bool WriteSystemReport(const CGraphicsDevice& device, const std::string& path);

// The report's text (UTF-8), as WriteSystemReport converts and writes it.
std::string BuildSystemReport(const CGraphicsDevice& device);

}  // namespace velmora
