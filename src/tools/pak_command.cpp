// velmora-tool pak: list, extract and create .pak archives through the code
// the game reads them with.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/TextEncoding.h"
#include "res/PakReader.h"
#include "res/PakWriter.h"
#include "res/ResourceStream.h"
#include "tools/ToolCommand.h"

namespace velmora::tools {

namespace {

constexpr const char* kUsage = "list ARCHIVE | cat RESOURCEPATH | create SRCDIR ARCHIVE";

// Command-line text is UTF-8; the game's paths are Shift-JIS.
std::string ToGamePath(const std::string& arg) {
  // A name that cannot be converted is passed on unchanged.
  if (auto sjis = platform::Utf8ToSjis(arg)) return *sjis;
  return arg;
}

// Each member prints as its inner path in UTF-8, a tab and its size; members listed before damage
// was found are still printed.
int PakList(const std::string& archive) {
  PakReader reader;
  if (!reader.Open(ToGamePath(archive))) return ToolError(1, "pak list: cannot open archive '" + archive + "'");
  bool ok = reader.List([](const std::string& innerPath, uint32_t size) {
    std::printf("%s\t%u\n", platform::SjisToUtf8(innerPath).c_str(), size);
  });
  // Flushed before any error message, so the listed lines come out ahead of it.
  std::fflush(stdout);
  if (!ok) return ToolError(1, "pak list: damaged directory table in '" + archive + "'");
  return 0;
}

int PakCat(const std::string& path) {
  auto bytes = ReadResource(ToGamePath(path));
  if (!bytes) return ToolError(1, "pak cat: no such resource: " + path);
  // An empty resource writes nothing and still succeeds, since fwrite is skipped for it.
  if (!bytes->empty() && std::fwrite(bytes->data(), 1, bytes->size(), stdout) != bytes->size()) {
    return ToolError(1, "pak cat: write failed");
  }
  return std::fflush(stdout) == 0 ? 0 : ToolError(1, "pak cat: write failed");
}

// Adds the folder tree under `dir` to the writer, names sorted by their bytes
// so that the same tree always gives the same archive.
bool AddTree(PakWriter& writer, const std::filesystem::path& dir, const std::string& innerPrefix,
             const std::filesystem::path& skip, std::string& error) {
  std::error_code ec;
  std::vector<std::filesystem::directory_entry> entries;
  // Entries are gathered first so they can be sorted; an error at opening or at any step ends the
  // walk and fails the whole create.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    entries.push_back(*it);
  }
  if (ec) {
    error = "cannot read folder '" + dir.string() + "'";
    return false;
  }
  // Compared as filename strings, so the order follows the bytes of the names and not the order
  // the filesystem lists them in.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename().string() < b.path().filename().string(); });
  for (const auto& entry : entries) {
    std::string diskName = entry.path().filename().string();
    auto name = platform::Utf8ToSjis(diskName);
    if (!name) {
      error = "name cannot be stored in Shift-JIS: '" + entry.path().string() + "'";
      return false;
    }
    std::string problem = PakWriter::CheckName(*name);
    if (!problem.empty()) {
      error = problem + ": '" + entry.path().string() + "'";
      return false;
    }
    // Levels are joined with '|', e.g. folder bg holding day.png becomes "bg|day.png".
    std::string inner = innerPrefix.empty() ? *name : innerPrefix + "|" + *name;
    // A directory is added before its contents; entries that are neither a directory nor a regular
    // file are passed over.
    if (entry.is_directory(ec)) {
      if (!writer.AddDirectory(inner, &error) || !AddTree(writer, entry.path(), inner, skip, error)) return false;
    } else if (entry.is_regular_file(ec)) {
      // An archive written into its own source folder is not packed into itself.
      if (!skip.empty() && std::filesystem::equivalent(entry.path(), skip, ec)) continue;
      if (!writer.AddFileMember(inner, entry.path().string(), &error)) {
        error += " (" + entry.path().string() + ")";
        return false;
      }
    }
  }
  return true;
}

int PakCreate(const std::string& srcDir, const std::string& archive) {
  std::error_code ec;
  if (!std::filesystem::is_directory(srcDir, ec)) return ToolError(1, "pak create: no such folder: " + srcDir);
  PakWriter writer;
  std::string error;
  // skip is set only when the archive already exists; a new archive is written after the walk, so
  // it cannot be among the entries.
  std::filesystem::path skip = std::filesystem::exists(archive, ec) ? std::filesystem::path(archive) : "";
  // The whole tree is gathered before WriteFile runs, and an error from either step is reported
  // with the message it left in error.
  if (!AddTree(writer, srcDir, "", skip, error) || !writer.WriteFile(archive, &error)) {
    return ToolError(1, "pak create: " + error);
  }
  return 0;
}

int RunPak(int argc, char** argv) {
  std::string verb = argc > 1 ? argv[1] : "";
  // Argument counts must match exactly; anything else is the usage error with status 2.
  if (verb == "list" && argc == 3) return PakList(argv[2]);
  if (verb == "cat" && argc == 3) return PakCat(argv[2]);
  if (verb == "create" && argc == 4) return PakCreate(argv[2], argv[3]);
  return ToolError(2, std::string("usage: velmora-tool pak ") + kUsage);
}

ToolRegistration registration{"pak", kUsage, "list, extract or create .pak archives", &RunPak};

}  // namespace

}  // namespace velmora::tools
