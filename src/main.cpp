// velmora: the game.
#include <cstdio>
#include <string>

#include "app/Application.h"

int main(int argc, char** argv) {
  velmora::AppOptions options;
  bool help = false;
  std::string error;
  // An option that cannot be parsed ends the program with code 2 and prints the error and the
  // usage to stderr.
  if (!velmora::ParseAppOptions(argc, argv, options, help, &error)) {
    std::fprintf(stderr, "velmora: %s\n%s", error.c_str(), velmora::AppUsage());
    return 2;
  }
  // A help request prints the usage to stdout and exits with 0; otherwise the application's own
  // result is the exit code.
  if (help) {
    std::fputs(velmora::AppUsage(), stdout);
    return 0;
  }
  return velmora::RunApplication(options);
}
