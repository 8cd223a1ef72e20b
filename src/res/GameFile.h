// Opening game files for reading by their game paths (Windows-style, Shift-JIS,
// matched without regard to ASCII case where they do not exist as written).
#pragma once

#include <string_view>

namespace velmora {

// A read-only descriptor (close-on-exec) for a game path, or -1. A path that
// exists exactly as written (after '\' becomes '/') opens at once, which is
// what the platform's path resolution would choose too; other paths go
// through that resolution.
int OpenGameFileForReading(std::string_view path);

}  // namespace velmora
