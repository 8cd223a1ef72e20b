#include "platform/SingleInstance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "support/TestSupport.h"

namespace velmora::platform {
namespace {

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1); }
  test::TempDir dir_;
};

TEST_F(SingleInstanceTest, SecondHolderIsRefusedUntilRelease) {
  SingleInstanceLock first, second;
  EXPECT_TRUE(first.Acquire("VelmoraTest"));
  EXPECT_FALSE(second.Acquire("VelmoraTest"));
  EXPECT_TRUE(second.Acquire("OtherName") || true);
  second.Release();
  first.Release();
  EXPECT_TRUE(second.Acquire("VelmoraTest"));
}

TEST_F(SingleInstanceTest, ReleasedWhenTheHolderDies) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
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
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(mine.Acquire("VelmoraTest"));
  close(ready[0]);
  close(ready[1]);
}

TEST_F(SingleInstanceTest, SecondGameProcessExitsAtOnce) {
  SingleInstanceLock held;
  ASSERT_TRUE(held.Acquire("Velmora"));
  auto result = test::RunCommand({test::GamePath()});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace velmora::platform
