/*
 * Checks the file helpers that map Windows-style game paths onto the disk. ResolveGamePath turns
 * backslashes into slashes, collapses doubled separators, matches each component without regard to
 * case, and keeps unmatched parts as written. The tests also cover folder creation, writes that
 * replace a file only on commit, and the folders for user data and the program. The path tests run
 * inside InFolder because resolution starts from the working folder.
 */
#include "platform/Files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/TestSupport.h"

namespace velmora::platform {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Runs a body with the working folder set to `dir`.
template <typename Fn>
void InFolder(const std::string& dir, Fn&& fn) {
  // The previous working folder is saved and restored after the body, so tests that follow still
  // see their own relative paths.
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  fn();
  ASSERT_EQ(chdir(old), 0);
}

TEST(Files, ResolvesWindowsPathsWithoutRegardToCase) {
  TempDir dir;
  WriteFile(dir / "ADV/Sound.pak", "a");
  WriteFile(dir / "Screen.pak", "b");
  WriteFile(dir / "Movie/OP.lmf", "c");
  InFolder(dir.path(), [] {
    struct Case {
      const char* game;
      const char* expected;
    };
    // Each case names a path in game form and the disk path it must resolve to; where a component
    // is not found, as with new.lmf or the Missing folder, the rest keeps the case it was written
    // in.
    const Case cases[] = {
        {".\\ADV\\Sound.pak", "./ADV/Sound.pak"},    // exact
        {".\\adv\\SOUND.PAK", "./ADV/Sound.pak"},    // every component in other case
        {"screen.pak", "Screen.pak"},                // no leading dot
        {".\\Movie\\op.lmf", "./Movie/OP.lmf"},      //
        {".\\Movie\\new.lmf", "./Movie/new.lmf"},    // missing: kept as written
        {".\\Missing\\X.pak", "./Missing/X.pak"},    //
        {".\\\\ADV\\\\sound.pak", "./ADV/Sound.pak"}  // doubled separators
    };
    for (const auto& c : cases) EXPECT_EQ(ResolveGamePath(c.game), c.expected) << c.game;
    // OpenGameFile resolves the path the same way before opening, so this other-case spelling
    // still reads the file's single byte.
    FILE* f = OpenGameFile(".\\adv\\sound.PAK", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'a');
    std::fclose(f);
  });
}

TEST(Files, ResolvesShiftJisNamesToUtf8OnDisk) {
  TempDir dir;
  WriteFile(dir / "\xE6\x97\xA5\xE6\x9C\xAC.txt", "x");  // "日本.txt" in UTF-8
  // The name is given in Shift-JIS bytes with an upper-case extension; it must resolve to the
  // UTF-8 name stored on disk with its lower-case extension.
  InFolder(dir.path(), [] { EXPECT_EQ(ResolveGamePath("\x93\xfa\x96\x7b.TXT"), "\xE6\x97\xA5\xE6\x9C\xAC.txt"); });
}

TEST(Files, MakeDirectoriesCreatesEveryMissingFolder) {
  TempDir dir;
  // A trailing slash is accepted, and a folder that already exists counts as success; a file in
  // the way or an empty path fails.
  EXPECT_TRUE(MakeDirectories(dir / "a/b/c/"));
  EXPECT_TRUE(DirectoryExists(dir / "a/b/c"));
  EXPECT_TRUE(MakeDirectories(dir / "a/b"));  // already there
  WriteFile(dir / "file", "x");
  EXPECT_FALSE(MakeDirectories(dir / "file/sub"));  // a file is in the way
  EXPECT_FALSE(MakeDirectories(""));
}

TEST(Files, AtomicWriteReplacesOnlyOnCommit) {
  TempDir dir;
  const std::string target = dir / "global.sav";
  ASSERT_TRUE(WriteFileAtomic(target, "old", 3));
  EXPECT_EQ(ReadFile(target), "old");
  {
    // Interrupted before the rename: the old file stays whole, no temporary
    // file is left behind.
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(target));
    ASSERT_TRUE(writer.Write("new data", 8));
  }
  EXPECT_EQ(ReadFile(target), "old");
  // Only the target is left in the folder: the writer that was not committed removed its temporary
  // file when it went out of scope.
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
  AtomicFileWriter writer;
  ASSERT_TRUE(writer.Open(target));
  ASSERT_TRUE(writer.Write("new", 3));
  ASSERT_TRUE(writer.Commit());
  EXPECT_EQ(ReadFile(target), "new");
  // A target in a folder that does not exist fails; the write does not create folders.
  EXPECT_FALSE(WriteFileAtomic(dir / "no/such/folder/x", "x", 1));
}

TEST(Files, UserDataFolderFollowsXdg) {
  // XDG_DATA_HOME is used when set, and otherwise HOME plus /.local/share. The saved value is put
  // back so later tests start from the same environment.
  const char* saved = std::getenv("XDG_DATA_HOME");
  std::string savedValue = saved ? saved : "";
  setenv("XDG_DATA_HOME", "/somewhere/data", 1);
  EXPECT_EQ(UserDataFolder(), "/somewhere/data");
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/home/x", 1);
  EXPECT_EQ(UserDataFolder(), std::string(std::getenv("HOME")) + "/.local/share");
  if (saved) setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
}

TEST(Files, ProgramFolderHoldsTheExecutable) {
  std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(DirectoryExists(folder));
  // The folder returned must hold this test program's own executable.
  EXPECT_TRUE(FileExists(folder + "/test_platform"));
}

}  // namespace
}  // namespace velmora::platform
