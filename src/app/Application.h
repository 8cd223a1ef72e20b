// The program: start-up in its fixed order, the message loop, shutdown in
// its fixed order.
//
// RunApplication is the whole life of the game on the calling thread, which
// becomes the window thread. It fills AppContext() as the objects come to
// life and empties it again at shutdown.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

struct AppOptions {
  bool headless = false;     // no window, the soft renderer, scripted input
  bool manualClock = false;  // the program clock advances 1 ms per frame-thread iteration
  int64_t runMs = -1;        // end the run after this many ms of the program clock (-1: never)
  std::string inputScript;   // headless input script file
  std::vector<std::pair<uint32_t, std::string>> snapshots;  // picture at ms -> PNG file
  std::string renderer;                                     // "soft" or "gl"; empty: the best that works
  std::string soundCapture;                                 // headless: the game's sound mixed into this WAV file
};

// Parses the game's arguments (argv[0] is the program). False with a reason
// in `error` on a bad argument; `help` is set for --help.
bool ParseAppOptions(int argc, char** argv, AppOptions& options, bool& help, std::string* error);
const char* AppUsage();

// Runs the game; returns the process exit code.
int RunApplication(const AppOptions& options);

}  // namespace velmora
