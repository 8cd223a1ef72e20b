// Files and paths.
//
// The game names its files with Windows-style relative paths in Shift-JIS
// (".\ADV\Sound.pak", ".\Movie\op.lmf"). ResolveGamePath turns such a path
// into a path on this system: backslashes become separators, non-ASCII bytes
// are converted to UTF-8, and every component that does not exist as written
// is matched against its folder without regard to ASCII letter case, because
// the data names one file "Screen.pak" in one place and "screen.pak" in
// another. Relative paths are relative to the working folder, which the game
// sets to its program folder at start-up.
//
// Player data is written through AtomicFileWriter: the bytes go to a
// temporary file beside the target, which replaces the target only when the
// writer commits, so a crash never leaves a half-written file behind.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

// The folder holding the running executable (no trailing separator).
std::string ProgramFolder();

// Resolves a game path (see above). Components that match nothing are kept
// as written, so the result can also name a file about to be created.
std::string ResolveGamePath(std::string_view gamePath);

// Opens a game path with fopen semantics after resolving it.
FILE* OpenGameFile(std::string_view gamePath, const char* mode);

// The per-user data folder: $XDG_DATA_HOME, else $HOME/.local/share.
std::string UserDataFolder();

// Creates every missing folder along `path` (a path on this system).
// True when the whole path exists as a folder afterwards.
bool MakeDirectories(const std::string& path);

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);

// Reads a whole file (a path on this system); nullopt when it cannot be read.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path);

class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  // Abandons an uncommitted write: the temporary file is removed and the
  // target stays as it was.
  ~AtomicFileWriter();

  // Starts writing `path` (a path on this system); false when the temporary
  // file cannot be created.
  bool Open(const std::string& path);
  bool Write(const void* data, size_t size);
  // Flushes the data to the disk and renames the temporary file over the
  // target. False (and the target untouched) on any failure so far. Without
  // `sync` the rename still swaps the whole file in, but a power cut may take
  // the new contents with it: for files that are cheap to lose.
  bool Commit(bool sync = true);
  void Abandon();
  bool IsOpen() const { return file_ != nullptr; }

 private:
  FILE* file_ = nullptr;
  std::string path_;
  std::string tempPath_;
  size_t written_ = 0;
  bool failed_ = false;
};

// For tests that stop a process in the middle of a write to see what a kill
// leaves behind: the hook hears every step of every AtomicFileWriter. While
// one is set, Write goes to the temporary file a byte at a time, flushed,
// and the hook hears kWrote after each byte with the count so far.
enum class AtomicWriteStep { kOpened, kWrote, kSynced, kRenamed };
using AtomicWriteHook = void (*)(const std::string& path, AtomicWriteStep step, size_t bytes);
void SetAtomicWriteHook(AtomicWriteHook hook);

// Writes a whole file through AtomicFileWriter (`sync` as for Commit).
bool WriteFileAtomic(const std::string& path, const void* data, size_t size, bool sync = true);

}  // namespace velmora::platform
