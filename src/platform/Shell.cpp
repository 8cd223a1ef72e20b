/*
 * Opens a path or address by spawning xdg-open with posix_spawnp, which looks the program up on
 * PATH and passes the current environment; no shell is involved. A detached thread then waits for
 * each child, so the caller returns at once and no zombie remains.
 */
#include "platform/Shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace velmora::platform {

std::vector<std::string> ShellOpenCommand(const std::string& target) {
  std::string arg = target;
  // For example "-x" becomes "./-x", which the opener reads as a path.
  if (!arg.empty() && arg[0] == '-') arg = "./" + arg;
  return {"xdg-open", arg};
}

bool SpawnDetached(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return false;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  // Reap the child whenever it ends so that no zombie stays behind.
  try {
    std::thread([pid] {
      int status = 0;
      // Retries only when a signal interrupts the wait.
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
  }
  // The result is true even if the reaping thread could not be created; the child has already
  // started.
  return true;
}

bool ShellOpen(const std::string& target) {
  if (target.empty()) return false;
  return SpawnDetached(ShellOpenCommand(target));
}

}  // namespace velmora::platform
