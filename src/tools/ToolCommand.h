// velmora-tool subcommands. Each subcommand family lives in its own file and
// registers itself with a static ToolRegistration:
//
//   static ToolRegistration reg{"pak", "list|cat|create ...", "archives", &RunPak};
//
// Run receives the arguments after the family name (argv[0] is the family)
// and returns the process exit status.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::tools {

struct ToolCommand {
  std::string name;
  std::string usage;    // arguments, shown by --help after the name
  std::string summary;  // one line
  int (*run)(int argc, char** argv);
};

std::vector<ToolCommand>& ToolCommands();

struct ToolRegistration {
  ToolRegistration(std::string name, std::string usage, std::string summary, int (*run)(int, char**)) {
    ToolCommands().push_back({std::move(name), std::move(usage), std::move(summary), run});
  }
};

// Prints "velmora-tool: <message>" to standard error and returns `status`.
int ToolError(int status, const std::string& message);

// Appends one dumped text value: an empty one is \N; backslash, tab, line
// feed and carriage return are escaped so that every row stays on one line;
// other bytes go out as they are.
void PrintCell(std::string_view cell, std::string& out);

}  // namespace velmora::tools
