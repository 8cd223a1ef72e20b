// Shell service: opening a folder or an address in the desktop's own
// program (the file manager, the web browser).
//
// The program is started with an argument vector, never through a shell, so
// no character of the path can change what runs. Any thread.
#pragma once

#include <string>
#include <vector>

namespace velmora::platform {

// The argument vector that opens `target` (a folder path or an address):
// {"xdg-open", target}. A target starting with '-' is made "./-..." so that
// the opener cannot take it for an option.
std::vector<std::string> ShellOpenCommand(const std::string& target);

// Starts the opener and returns at once (the child is reaped in the
// background). False when it could not be started.
bool ShellOpen(const std::string& target);

// Starts `argv` (argv[0] looked up on PATH) detached; false when it could not
// be started. The shared path of ShellOpen, for tests.
bool SpawnDetached(const std::vector<std::string>& argv);

}  // namespace velmora::platform
