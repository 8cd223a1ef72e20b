// Helpers shared by the tests.
#pragma once

#include <string>
#include <vector>

namespace velmora::test {

// The tests/ folder of the source tree (fixtures and golden pictures).
std::string TestsDir();

// A fresh temporary folder, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Writes bytes to a file, creating missing folders.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

struct CommandResult {
  int exitCode = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs a program with an argument vector (no shell), optionally in a folder.
CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& workDir = "");

// Paths of the built programs: VELMORA_TOOL and VELMORA_GAME, else those of
// this build.
std::string ToolPath();
std::string GamePath();

}  // namespace velmora::test
