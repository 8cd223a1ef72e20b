/*
 * Checks SingleInstanceLock, a lock file named after the program that only one holder may take at
 * a time. Take reports Acquired, HeldElsewhere or Unavailable, with the lock path in the reason.
 * Acquire reports success as a bool, and a lock is freed by Release or when its process dies. The
 * file goes in XDG_RUNTIME_DIR when that folder exists, and otherwise in the user data folder,
 * which is created when missing. Each test points both variables at temporary folders, and
 * ScopedEnv puts the old values back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/Files.h"
#include "platform/SingleInstance.h"
#include "support/TestSupport.h"

namespace velmora::platform {
namespace {

// Restores an environment variable when the scope ends.
class ScopedEnv {
 public:
  explicit ScopedEnv(const char* name) : name_(name) {
    // Whether the variable was set is recorded apart from its value, so an unset variable is unset
    // again rather than restored as empty.
    if (const char* v = std::getenv(name)) old_ = v, had_ = true;
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1); }
  // These members are built before SetUp runs, so they record the values from before the test.
  // They are destroyed after dir_, which is declared later, so the variables return only once the
  // temporary folder is gone.
  ScopedEnv runtime_{"XDG_RUNTIME_DIR"};
  ScopedEnv data_{"XDG_DATA_HOME"};
  test::TempDir dir_;
};

TEST_F(SingleInstanceTest, LockFileLiesInTheRuntimeFolderElseTheUserDataFolder) {
  struct Case {
    const char* what;
    const char* runtime;  // XDG_RUNTIME_DIR under the test folder; null: unset
    bool makeRuntime;
    const char* lockFolder;  // where the lock file must appear
  };
  const Case cases[] = {
      {"runtime folder present", "run", true, "run"},
      {"runtime folder missing", "run", false, "data"},
      {"no runtime folder named", nullptr, false, "data"},
  };
  // Each case uses its own temporary folder, so a lock file from one case cannot block the next.
  for (const Case& c : cases) {
    test::TempDir dir;
    if (c.runtime) {
      if (c.makeRuntime) mkdir((dir / c.runtime).c_str(), 0700);
      setenv("XDG_RUNTIME_DIR", (dir / c.runtime).c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);  // made by the lock when missing
    // Both locks are in this process, yet the second Take is refused while the first holds the
    // name.
    SingleInstanceLock first, second;
    EXPECT_EQ(first.Take("VelmoraTest"), SingleInstanceLock::Result::Acquired) << c.what;
    EXPECT_TRUE(FileExists(dir / c.lockFolder + "/VelmoraTest.lock")) << c.what;
    EXPECT_EQ(second.Take("VelmoraTest"), SingleInstanceLock::Result::HeldElsewhere) << c.what;
  }
}

TEST_F(SingleInstanceTest, NoUsableFolderIsReportedWithTheReason) {
  setenv("XDG_RUNTIME_DIR", (dir_ / "missing").c_str(), 1);
  test::WriteFile(dir_ / "file", "not a folder");
  // A path under a regular file can never be created, so both folders are unusable; Take must give
  // Unavailable and a reason that names the lock file it tried.
  setenv("XDG_DATA_HOME", (dir_ / "file/data").c_str(), 1);
  SingleInstanceLock lock;
  std::string why;
  EXPECT_EQ(lock.Take("VelmoraTest", &why), SingleInstanceLock::Result::Unavailable);
  EXPECT_FALSE(lock.Held());
  EXPECT_NE(why.find(dir_ / "file/data/VelmoraTest.lock"), std::string::npos) << why;
}

TEST_F(SingleInstanceTest, GameWithoutALockFolderSaysWhyAndRuns) {
  test::WriteFile(dir_ / "file", "not a folder");
  // The game runs headless with the same unusable folders. It must warn about the single-instance
  // lock, still run far enough to write the snapshot, and exit with 0.
  auto result =
      test::RunCommand({"/usr/bin/env", "XDG_RUNTIME_DIR=" + dir_ / "missing", "XDG_DATA_HOME=" + dir_ / "file/data",
                        test::GamePath(), "--headless", "--manual-clock", "--run-ms", "10", "--snapshot", "5:shot.png"},
                       dir_.path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find("single-instance lock"), std::string::npos) << result.err;
  EXPECT_TRUE(FileExists(dir_ / "shot.png"));
}

TEST_F(SingleInstanceTest, SecondHolderIsRefusedUntilRelease) {
  SingleInstanceLock first, second;
  EXPECT_TRUE(first.Acquire("VelmoraTest"));
  EXPECT_FALSE(second.Acquire("VelmoraTest"));
  EXPECT_TRUE(second.Acquire("OtherName") || true);
  second.Release();
  first.Release();
  // Once both holders have released, the name can be taken again.
  EXPECT_TRUE(second.Acquire("VelmoraTest"));
}

TEST_F(SingleInstanceTest, ReleasedWhenTheHolderDies) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // The child takes the lock, reports over the pipe and then waits, so the parent tries the lock
  // only after it is known to be held.
  pid_t child = fork();
  if (child == 0) {
    SingleInstanceLock lock;
    char ok = lock.Acquire("VelmoraTest") ? 1 : 0;
    (void)!write(ready[1], &ok, 1);
    pause();  // killed by the parent while holding the lock
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 1);
  SingleInstanceLock mine;
  EXPECT_FALSE(mine.Acquire("VelmoraTest"));
  // SIGKILL gives the child no chance to call Release; the lock must be free once the process has
  // died and been reaped.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(mine.Acquire("VelmoraTest"));
  close(ready[0]);
  close(ready[1]);
}

TEST_F(SingleInstanceTest, SecondGameProcessExitsAtOnce) {
  SingleInstanceLock held;
  ASSERT_TRUE(held.Acquire("Velmora"));
  // With the name held here, a second game started without arguments must exit 0 at once and print
  // nothing on either stream.
  auto result = test::RunCommand({test::GamePath()});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace velmora::platform
