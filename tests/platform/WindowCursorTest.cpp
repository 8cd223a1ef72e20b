// The cursor point a window keeps for other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>

#include "platform/HeadlessWindow.h"

namespace velmora::platform {
namespace {

TEST(WindowCursor, KeepsEveryPointExactly) {
  HeadlessWindow window;
  const struct {
    int x, y;
  } points[] = {{0, 0}, {1023, 575}, {-1, -1}, {-40, 300}, {300, -40}, {INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}};
  for (const auto& p : points) {
    window.SetCursorPos(p.x, p.y);
    int x = 7, y = 7;
    ASSERT_TRUE(window.GetCursorPos(x, y));
    EXPECT_EQ(x, p.x);
    EXPECT_EQ(y, p.y);
  }
}

// The window thread moves the cursor along the diagonal while another thread
// reads it: a reader must never see the x of one move with the y of another.
TEST(WindowCursor, ReadersNeverSeeHalfAMove) {
  HeadlessWindow window;
  window.SetCursorPos(0, 0);
  std::atomic<bool> done{false};
  std::thread mover([&] {
    for (int i = 1; i <= 200000; ++i) window.SetCursorPos(i, i);
    done = true;
  });
  int torn = 0;
  while (!done.load()) {
    int x = 0, y = 0;
    if (window.GetCursorPos(x, y) && x != y) ++torn;
  }
  mover.join();
  EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace velmora::platform
