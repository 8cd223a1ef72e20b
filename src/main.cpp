// velmora: the game.
#include <unistd.h>

#include <cstdio>

#include "platform/Files.h"
#include "platform/SingleInstance.h"

int main() {
  using namespace velmora::platform;
  // Only one copy runs; a second one leaves at once, showing nothing.
  SingleInstanceLock instance;
  if (!instance.Acquire("Velmora")) return 0;
  // Resources are found beside the executable, wherever it was started from.
  if (chdir(ProgramFolder().c_str()) != 0) {
    std::fprintf(stderr, "velmora: cannot enter the program folder\n");
    return 1;
  }
  std::fprintf(stderr, "velmora: the game window is not built yet; nothing to play.\n");
  return 0;
}
