/*
 * Opens a game path read-only: a non-empty, pure-ASCII path is first tried as written with
 * backslashes turned into slashes, and any other path, or a failed try, goes through platform path
 * resolution.
 */
#include "res/GameFile.h"

#include <fcntl.h>

#include <string>

#include "platform/Files.h"

namespace velmora {

int OpenGameFileForReading(std::string_view path) {
  bool ascii = true;
  for (unsigned char c : path) ascii = ascii && c < 0x80;
  if (ascii && !path.empty()) {
    std::string direct(path);
    for (char& c : direct) {
      if (c == '\\') c = '/';
    }
    int fd = ::open(direct.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) return fd;
  }
  return ::open(platform::ResolveGamePath(path).c_str(), O_RDONLY | O_CLOEXEC);
}

}  // namespace velmora
