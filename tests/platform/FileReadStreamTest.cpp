/*
 * Checks FileReadStream, which opens a file for positioned reads. ReadAt takes an offset and
 * returns the count read: short at the end, 0 at or past it, and -1 when nothing is open. No
 * position is carried between calls, so reads come in any order. Open refuses folders and missing
 * files. OpenGamePath matches a backslash path against the disk without regard to case. A move
 * leaves the source closed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "platform/FileReadStream.h"
#include "support/TestSupport.h"

namespace velmora::platform {
namespace {

using test::TempDir;
using test::WriteFile;

TEST(FileReadStream, ReadsAtOffsetsAndStopsAtTheEnd) {
  TempDir dir;
  WriteFile(dir / "data.bin", "0123456789");
  FileReadStream file;
  ASSERT_TRUE(file.Open(dir / "data.bin"));
  EXPECT_EQ(file.Size(), 10u);
  const struct {
    uint64_t offset;
    size_t size;
    int64_t got;
    std::string bytes;
  } cases[] = {
      {0, 4, 4, "0123"}, {6, 4, 4, "6789"}, {2, 3, 3, "234"},  // in the middle, reads in any order
      {8, 5, 2, "89"},                                         // cut at the end
      {10, 4, 0, ""},    {99, 1, 0, ""},                       // at and past the end
      {0, 0, 0, ""},
  };
  for (const auto& c : cases) {
    // The buffer is sized for the request and then cut to the count ReadAt reported, so the read
    // at offset 8 compares only "89"; a count of 0 or less leaves it empty.
    std::string out(c.size, '\0');
    EXPECT_EQ(file.ReadAt(c.offset, out.data(), c.size), c.got) << c.offset;
    out.resize(c.got > 0 ? static_cast<size_t>(c.got) : 0);
    EXPECT_EQ(out, c.bytes) << c.offset;
  }
}

TEST(FileReadStream, RefusesFoldersAndMissingFiles) {
  TempDir dir;
  WriteFile(dir / "sub/file.txt", "x");
  FileReadStream file;
  ASSERT_TRUE(file.Open(dir / "sub/file.txt"));
  EXPECT_FALSE(file.Open(dir / "sub"));  // closes the open file first
  EXPECT_FALSE(file.IsOpen());
  // A failed Open leaves the stream closed with size 0, and ReadAt then returns -1 instead of
  // reading.
  EXPECT_EQ(file.Size(), 0u);
  char byte;
  EXPECT_EQ(file.ReadAt(0, &byte, 1), -1);
  EXPECT_FALSE(file.Open(dir / "missing"));
}

TEST(FileReadStream, OpensGamePathsWithoutRegardToCase) {
  TempDir dir;
  WriteFile(dir / "ADV/Sound.pak", "abc");
  // Game paths are resolved against the working folder, so the test moves into the temporary
  // folder and returns to the saved one at the end.
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  const struct {
    const char* path;
    bool opens;
  } cases[] = {{".\\ADV\\Sound.pak", true}, {".\\adv\\SOUND.PAK", true}, {"ADV/Sound.pak", true},
               {".\\ADV", false},           {".\\ADV\\None.pak", false}, {"", false}};
  // A folder, a name not on disk and an empty path all fail to open; only the three spellings of
  // the existing file open, each with its 3 bytes.
  for (const auto& c : cases) {
    FileReadStream file;
    EXPECT_EQ(file.OpenGamePath(c.path), c.opens) << c.path;
    if (c.opens) {
      EXPECT_EQ(file.Size(), 3u) << c.path;
    }
  }
  ASSERT_EQ(chdir(old), 0);
}

TEST(FileReadStream, MovingHandsTheFileOver) {
  TempDir dir;
  WriteFile(dir / "data.bin", "xyz");
  FileReadStream first;
  ASSERT_TRUE(first.Open(dir / "data.bin"));
  // Construction and assignment from a moved stream both take over the open file: the source then
  // reports closed, and the last receiver still reads the data.
  FileReadStream second(std::move(first));
  EXPECT_FALSE(first.IsOpen());
  ASSERT_TRUE(second.IsOpen());
  FileReadStream third;
  third = std::move(second);
  EXPECT_FALSE(second.IsOpen());
  char out[3];
  EXPECT_EQ(third.ReadAt(0, out, 3), 3);
  EXPECT_EQ(std::string(out, 3), "xyz");
}

}  // namespace
}  // namespace velmora::platform
