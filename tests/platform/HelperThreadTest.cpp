#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/HelperThread.h"

namespace velmora::platform {
namespace {

// One job at a time runs on the helper, not on the caller; while it runs a
// second job is refused (its caller does the work), and the helper takes
// jobs again once the first is waited for.
TEST(HelperThread, RunsOneJobAtATime) {
  std::atomic<bool> release{false};
  std::thread::id ranOn;
  HelperJob first;
  ASSERT_TRUE(first.Start([&] {
    ranOn = std::this_thread::get_id();
    while (!release.load()) std::this_thread::yield();
  }));
  HelperJob second;
  EXPECT_FALSE(second.Start([] {}));
  release = true;
  first.Wait();
  EXPECT_NE(ranOn, std::this_thread::get_id());

  int runs = 0;
  for (int i = 0; i < 3; ++i) {
    HelperJob again;
    ASSERT_TRUE(again.Start([&] { ++runs; }));
  }  // each waits as it goes
  EXPECT_EQ(runs, 3);
}

// Changes that come while the waiter still looks and after it has gone to
// sleep are both seen.
TEST(HelperThread, WaitForChangeSeesEarlyAndLateChanges) {
  for (int delayMs : {0, 20}) {
    std::atomic<uint32_t> value{7};
    std::thread setter([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      value.store(8);
      value.notify_all();
    });
    EXPECT_EQ(WaitForChange(value, 7u), 8u) << delayMs;
    setter.join();
  }
}

}  // namespace
}  // namespace velmora::platform
