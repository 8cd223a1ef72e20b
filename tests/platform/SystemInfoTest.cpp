// The system facts of this machine, as far as every Linux has them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/SystemInfo.h"

namespace velmora::platform {
namespace {

// Every listed path must be distinct and must not be /proc, /sys or /dev/pts. Any drive whose size
// is known must be Fixed, with a non-zero total and free space no larger than the total. "/" must
// be among the drives.
TEST(SystemInfoTest, DrivesAreRealMountsEachOnceWithTheirSpace) {
  std::set<std::string> seen;
  bool root = false;
  for (const DriveInfo& drive : MountedDrives()) {
    EXPECT_TRUE(seen.insert(drive.path).second) << drive.path << " twice";
    for (const char* pseudo : {"/proc", "/sys", "/dev/pts"}) EXPECT_NE(drive.path, pseudo);
    if (drive.sizeKnown) {
      EXPECT_EQ(drive.kind, DriveInfo::Kind::Fixed) << drive.path;
      EXPECT_GT(drive.totalBytes, 0u) << drive.path;
      EXPECT_LE(drive.freeBytes, drive.totalBytes) << drive.path;
    }
    if (drive.path == "/") root = true;
  }
  EXPECT_TRUE(root) << "the root file system is mounted";
}

// Available memory must lie between 0 and the total. The system name must be exactly "Linux", with
// a non-empty release and machine.
TEST(SystemInfoTest, MemoryAndSystemAreKnown) {
  const MemoryInfo memory = Memory();
  EXPECT_GT(memory.totalMb, 0);
  EXPECT_GE(memory.availableMb, 0);
  EXPECT_LE(memory.availableMb, memory.totalMb);
  const OsInfo os = OperatingSystem();
  EXPECT_EQ(os.name, "Linux");
  EXPECT_FALSE(os.release.empty());
  EXPECT_FALSE(os.machine.empty());
}

}  // namespace
}  // namespace velmora::platform
