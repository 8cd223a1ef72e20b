// velmora-tool: the author's kit and the tests' way into every data format.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tools/ToolCommand.h"

namespace velmora::tools {

std::vector<ToolCommand>& ToolCommands() {
  // A function-local static is built on first call, so code running during another file's static
  // initialisation still gets a constructed vector.
  static std::vector<ToolCommand> commands;
  return commands;
}

// Returning the status lets callers write "return ToolError(...)"; status 0 prints a note without
// failing.
int ToolError(int status, const std::string& message) {
  std::fprintf(stderr, "velmora-tool: %s\n", message.c_str());
  return status;
}

}  // namespace velmora::tools

namespace {

void PrintHelp(FILE* out) {
  using velmora::tools::ToolCommands;
  // A sorted copy is listed, leaving the order of the shared list as it was.
  auto commands = ToolCommands();
  std::sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  std::fprintf(out, "usage: velmora-tool COMMAND [ARGS...]\n\ncommands:\n");
  for (const auto& c : commands) {
    std::fprintf(out, "  %s %s\n      %s\n", c.name.c_str(), c.usage.c_str(), c.summary.c_str());
  }
  if (commands.empty()) std::fprintf(out, "  (none yet)\n");
  std::fprintf(out, "\n  --help    this list\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
      std::strcmp(argv[1], "help") == 0) {
    PrintHelp(stdout);
    // No command at all prints help and exits 2; an explicit request for help exits 0.
    return argc < 2 ? 2 : 0;
  }
  for (const auto& c : velmora::tools::ToolCommands()) {
    // The first command whose name matches runs, with argv shifted so that its argv[0] is its own
    // name.
    if (c.name == argv[1]) return c.run(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "velmora-tool: unknown command '%s' (see velmora-tool --help)\n", argv[1]);
  return 2;
}
