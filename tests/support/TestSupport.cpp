/*
 * Gives tests their paths, files and child processes. Source and program paths come from
 * build-time macros, and the program paths can be overridden from the environment. TempDir makes a
 * unique folder with mkdtemp and removes it when destroyed. RunCommand forks, redirects the
 * child's standard streams, executes the program and collects its exit status and output.
 */
#include "support/TestSupport.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velmora::test {

std::string TestsDir() { return VELMORA_TESTS_DIR; }

TempDir::TempDir() {
  // mkdtemp replaces the six trailing X's in place, which is why the name is copied into a
  // writable NUL-terminated buffer.
  std::string base = std::filesystem::temp_directory_path().string() + "/velmora-test-XXXXXX";
  std::vector<char> name(base.begin(), base.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
  path_ = name.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::path p(path);
  // Creating the folders throws on failure; a failed write is not reported.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

namespace {

// Reads until end of file (0) or an error (-1).
std::string Drain(int fd) {
  std::string s;
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  return s;
}

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& workDir) {
  CommandResult result;
  // Standard output and error go to temporary files, so neither pipe can fill
  // up while the other is being read.
  FILE* outFile = tmpfile();
  FILE* errFile = tmpfile();
  if (!outFile || !errFile) return result;
  pid_t pid = fork();
  if (pid == 0) {
    // A failed chdir exits with the same 127 as a failed exec.
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(127);
    int devnull = open("/dev/null", O_RDONLY);
    // Standard input comes from /dev/null, so the child cannot wait for input from the test.
    dup2(devnull, 0);
    dup2(fileno(outFile), 1);
    dup2(fileno(errFile), 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so argv[0] must be a path to the program; it returns only on
    // failure.
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal reports 128 plus the signal number, so SIGKILL (9) gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // The child's descriptors share the file offset with the parent's, which is left at the end of
  // the output, so both files are rewound before reading.
  lseek(fileno(outFile), 0, SEEK_SET);
  lseek(fileno(errFile), 0, SEEK_SET);
  result.out = Drain(fileno(outFile));
  result.err = Drain(fileno(errFile));
  fclose(outFile);
  fclose(errFile);
  return result;
}

std::string ToolPath() {
  const char* p = std::getenv("VELMORA_TOOL");
  return p ? p : VELMORA_TOOL_PATH;
}

std::string GamePath() {
  const char* p = std::getenv("VELMORA_GAME");
  return p ? p : VELMORA_GAME_PATH;
}

}  // namespace velmora::test
