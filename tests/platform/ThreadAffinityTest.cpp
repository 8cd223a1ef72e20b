/*
 * Tests an object's thread binding. The first Check binds the object to the calling thread, and a
 * Check from another thread aborts with a message naming the object. HandOffThread or Release lets
 * a different thread bind next, and a thread inside a hold passes Check without binding anything.
 * These tests compile only without NDEBUG. The hand-off hooks are tested in every build: a hook
 * runs on the thread calling HandOffThread until it is removed by its id.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/ThreadAffinity.h"

namespace velmora::platform {
namespace {

#ifndef NDEBUG

// Runs `body` on a thread of its own and waits for it.
template <typename Fn>
void OnOtherThread(Fn&& body) {
  std::thread other(std::forward<Fn>(body));
  other.join();
}

TEST(ThreadAffinityDeathTest, UseFromASecondThreadAborts) {
  // The threadsafe style re-runs the test binary for the death statement, which starts a second
  // thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ThreadAffinity owned;
        owned.Check("the test object");
        OnOtherThread([&] { owned.Check("the test object"); });
      },
      "the test object is used by thread");
}

TEST(ThreadAffinity, FirstUserBindsAndAHandoffPassesItOn) {
  ThreadAffinity owned;
  OnOtherThread([&] { owned.Check("created elsewhere"); });  // not bound by construction
  HandOffThread();                                           // as a thread that is done with it would
  owned.Check("used here");
  owned.Check("used here");
  HandOffThread();
  OnOtherThread([&] { owned.Check("next user"); });
  owned.Release();
  owned.Check("bound again");
}

TEST(ThreadAffinity, AHoldingThreadPassesWithoutBinding) {
  ThreadAffinity owned;
  OnOtherThread([&] {
    ScopedThreadHold hold;
    EXPECT_TRUE(IsHoldingThreads());
    owned.Check("held");  // binds nothing
  });
  EXPECT_FALSE(IsHoldingThreads());
  owned.Check("first real user");
  OnOtherThread([&] {
    EnterThreadHold();
    owned.Check("held again");
    LeaveThreadHold();
  });
}

#endif

TEST(ThreadAffinity, HandOffHooksRunOnTheHandingThread) {
  std::thread::id ranOn;
  int runs = 0;
  const int id = AddHandOffHook([&] {
    ranOn = std::this_thread::get_id();
    ++runs;
  });
  std::thread::id other;
  std::thread t([&] {
    other = std::this_thread::get_id();
    HandOffThread();
  });
  t.join();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ranOn, other);
  RemoveHandOffHook(id);
  HandOffThread();
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace velmora::platform
