/*
 * Maps the game's Windows-style, possibly Shift-JIS paths onto this file system, and provides the
 * small file helpers the platform layer uses. ResolveGamePath walks a path one component at a
 * time; MatchComponent finds each component as it is spelt on disk, ignoring case, inside the part
 * already resolved. AtomicFileWriter writes to a uniquely named temporary file beside its target
 * and renames it over the target only in Commit. Abandon, which the destructor also runs, deletes
 * the temporary file of any write that was not committed. A process-wide hook, when set, hears
 * each writer step and makes Write go one flushed byte at a time.
 */
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/TextEncoding.h"

namespace velmora::platform {

namespace {

bool IsAscii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// Uses lstat, not stat, so a dangling symbolic link still counts as present and its name is kept
// as written rather than case-matched.
bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// Finds `name` in `folder`, first exactly and then without regard to ASCII
// case; returns the name as it stands on disk, or `name` when nothing matches.
std::string MatchComponent(const std::string& folder, const std::string& name) {
  std::string exact = folder.empty() ? name : (folder == "/" ? "/" + name : folder + "/" + name);
  if (Exists(exact)) return name;
  // An empty folder means nothing is resolved yet and the path is relative, so the working folder
  // is listed instead; if the folder cannot be opened, `name` comes back unchanged.
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return name;
  std::string found = name;
  // The first entry equal to `name` ignoring ASCII case wins; when several spellings exist,
  // readdir's order decides which one that is.
  while (dirent* entry = readdir(dir)) {
    if (EqualsAsciiNoCase(entry->d_name, name)) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

std::string ProgramFolder() {
  char buf[PATH_MAX];
  // One byte of the buffer is held back; readlink writes no terminator, so the string is built
  // from the returned length n.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, static_cast<size_t>(n));
  // Keeps everything before the last slash: "/usr/bin/game" gives "/usr/bin" and "/game" gives
  // "/".
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string ResolveGamePath(std::string_view gamePath) {
  // Only paths with a byte of 0x80 or above go through the Shift-JIS conversion, since pure ASCII
  // reads the same in both.
  std::string path = IsAscii(gamePath) ? std::string(gamePath) : SjisToUtf8(gamePath);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  std::string result;
  size_t pos = 0;
  // A leading slash is kept as the root, so an absolute path resolves from "/".
  if (!path.empty() && path[0] == '/') {
    result = "/";
    pos = 1;
  }
  // The <= makes the text after the last slash a component too. Example: ".\ADV\Sound.pak" becomes
  // "./ADV/Sound.pak", which resolves to ".", then "./ADV" (or "./adv" if the folder holds that),
  // then that plus "/Sound.pak".
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    std::string name = path.substr(pos, next - pos);
    pos = next + 1;
    // Empty components, from doubled or trailing slashes, are dropped.
    if (name.empty()) continue;
    // "." and ".." are appended as they are and never matched against a folder.
    std::string component = (name == "." || name == "..") ? name : MatchComponent(result, name);
    if (result.empty() || result == "/") {
      result += component;
    } else {
      result += "/" + component;
    }
  }
  // A path with no components at all, such as an empty one, yields ".".
  return result.empty() ? std::string(".") : result;
}

FILE* OpenGameFile(std::string_view gamePath, const char* mode) {
  return std::fopen(ResolveGamePath(gamePath).c_str(), mode);
}

std::string UserDataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  std::string base = (home && home[0]) ? home : ".";
  return base + "/.local/share";
}

// Creates each prefix that ends before a slash, with mode 0755 before the umask. "a/b" tries "a"
// and then "a/b". A prefix that already exists is passed over, and the final check returns false
// when the end of the path is a plain file.
bool MakeDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::string partial;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    partial = path.substr(0, next);
    pos = next + 1;
    if (partial.empty()) continue;
    if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return DirectoryExists(path);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file counts as a file.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  // Read straight into a buffer of the file's size; a file that grows
  // meanwhile is read on to its end.
  std::vector<uint8_t> bytes;
  struct stat st {};
  // The size from fstat sets the first read. A size of zero skips that read, and everything then
  // comes from the chunked loop.
  size_t expected = fstat(fileno(f), &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  bytes.resize(expected);
  size_t got = expected ? std::fread(bytes.data(), 1, expected, f) : 0;
  bytes.resize(got);
  uint8_t buf[65536];
  size_t n;
  // A short first read means the file ended or failed, so the loop is skipped. Otherwise reading
  // continues in 64 KiB chunks until fread returns zero.
  if (got == expected) {
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  }
  // A read error discards everything read so far; a file that is merely short is not a failure.
  bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) return std::nullopt;
  return bytes;
}

namespace {

// The function-local static holds one hook for the whole process, shared by every writer.
AtomicWriteHook& WriteHook() {
  static AtomicWriteHook hook = nullptr;
  return hook;
}

}  // namespace

void SetAtomicWriteHook(AtomicWriteHook hook) { WriteHook() = hook; }

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

bool AtomicFileWriter::Open(const std::string& path) {
  // Calling Open on a writer that is already open first drops the earlier, uncommitted write.
  Abandon();
  path_ = path;
  // mkostemp replaces the six X's with a unique suffix in the target's own folder, so the later
  // rename stays within one file system. O_CLOEXEC keeps the descriptor out of child processes.
  tempPath_ = path + ".tmpXXXXXX";
  std::vector<char> name(tempPath_.begin(), tempPath_.end());
  name.push_back('\0');
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  tempPath_ = name.data();
  // mkostemp creates the file 0600; player data is ordinary user data.
  fchmod(fd, 0644);
  file_ = fdopen(fd, "wb");
  if (!file_) {
    close(fd);
    unlink(tempPath_.c_str());
    return false;
  }
  failed_ = false;
  written_ = 0;
  if (WriteHook()) WriteHook()(path_, AtomicWriteStep::kOpened, 0);
  return true;
}

bool AtomicFileWriter::Write(const void* data, size_t size) {
  if (!file_) return false;
  if (AtomicWriteHook hook = WriteHook()) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // With a hook set, each byte is written and flushed before the hook hears the new count, so a
    // process stopped inside the hook has exactly that many bytes in the file. The loop ends at
    // the first failure.
    for (size_t i = 0; i < size && !failed_; ++i) {
      if (std::fwrite(bytes + i, 1, 1, file_) != 1 || std::fflush(file_) != 0) failed_ = true;
      hook(path_, AtomicWriteStep::kWrote, ++written_);
    }
    return !failed_;
  }
  // Once failed_ is set it stays set until the next Open, and Commit refuses.
  if (size && std::fwrite(data, 1, size, file_) != size) failed_ = true;
  written_ += size;
  return !failed_;
}

bool AtomicFileWriter::Commit(bool sync) {
  if (!file_) return false;
  bool ok = !failed_ && std::fflush(file_) == 0 && (!sync || fsync(fileno(file_)) == 0);
  // fclose is evaluated before `ok`, so the file is closed even when the flush or fsync has
  // already failed.
  ok = (std::fclose(file_) == 0) && ok;
  file_ = nullptr;
  // kSynced is heard before the rename, so a process stopped there leaves the old target alongside
  // the complete temporary file.
  if (ok && WriteHook()) WriteHook()(path_, AtomicWriteStep::kSynced, written_);
  if (ok) ok = std::rename(tempPath_.c_str(), path_.c_str()) == 0;
  // On any failure the temporary file is removed and the target is left as it was. file_ is
  // already null, so a later Abandon does nothing.
  if (!ok) unlink(tempPath_.c_str());
  if (ok && WriteHook()) WriteHook()(path_, AtomicWriteStep::kRenamed, written_);
  return ok;
}

void AtomicFileWriter::Abandon() {
  // After Commit or a failed Open, file_ is null and there is nothing to remove.
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  unlink(tempPath_.c_str());
}

bool WriteFileAtomic(const std::string& path, const void* data, size_t size, bool sync) {
  AtomicFileWriter writer;
  // Stops at the first step that fails; the writer's destructor then removes any temporary file.
  return writer.Open(path) && writer.Write(data, size) && writer.Commit(sync);
}

}  // namespace velmora::platform
