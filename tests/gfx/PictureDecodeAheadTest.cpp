// Decoding ahead: a prefetched picture is handed over exactly as the
// source decodes it, decoded once, within the byte budget.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "gfx/PictureDecodeAhead.h"
#include "platform/Thread.h"

namespace velmora {
namespace {

// Pictures whose pixels depend on every request field, a count of decodes
// per path, and a gate that holds decodes of "slow.png" until opened.
struct FakeSource : IPictureSource {
  std::map<std::string, int> sides = {{"a.png", 8}, {"b.png", 8}, {"c.png", 8}, {"slow.png", 8}};
  std::mutex mutex;
  std::condition_variable cond;
  std::map<std::string, int> loads;
  bool gateOpen = true;
  bool slowStarted = false;

  bool Exists(std::string_view path) override { return sides.count(std::string(path)) != 0; }
  DibPtr Load(std::string_view path, bool mask, std::string_view filter, bool halfSize) override {
    std::unique_lock lock(mutex);
    ++loads[std::string(path)];
    if (path == "slow.png") {
      slowStarted = true;
      cond.notify_all();
      cond.wait(lock, [&] { return gateOpen; });
    }
    auto it = sides.find(std::string(path));
    if (it == sides.end()) return nullptr;
    const int side = halfSize ? it->second / 2 : it->second;
    DibPtr dib = CreateDib(side, side, 32);
    const uint8_t seed = static_cast<uint8_t>(path[0] + (mask ? 1 : 0) + filter.size() * 3);
    for (int y = 0; y < side; ++y) {
      uint8_t* row = DibImageRow(dib.get(), y);
      for (int x = 0; x < side * 4; ++x) row[x] = static_cast<uint8_t>(seed + x * 7 + y * 13);
    }
    return dib;
  }
  DibPtr RenderText(std::string_view, const TextDescriptor&) override { return nullptr; }
  int Loads(const std::string& path) {
    std::lock_guard lock(mutex);
    return loads[path];
  }
};

bool SamePicture(const BitmapInfoHeader* a, const BitmapInfoHeader* b) {
  if (!a || !b) return a == b;
  return DibByteSize(a) == DibByteSize(b) && std::memcmp(a, b, DibByteSize(a)) == 0;
}

TEST(PictureDecodeAhead, TakesWhatTheSourceDecodesOnceAndOnlyForTheSameRequest) {
  struct Case {
    const char* path;
    bool mask;
    const char* filter;
    bool halfSize;
  };
  const Case cases[] = {
      {"a.png", false, "", false},
      {"b.png", true, "", false},
      {"c.png", false, "sepia", true},
      {"missing.png", false, "", false},  // fails the same way: null
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FakeSource source;
    CPictureDecodeAhead ahead(&source);
    ahead.Prefetch(c.path, c.mask, c.filter, c.halfSize);
    ahead.Prefetch(c.path, c.mask, c.filter, c.halfSize);  // once is enough
    ahead.WaitIdle();
    EXPECT_EQ(source.Loads(c.path), 1);
    DibPtr other;
    EXPECT_FALSE(ahead.Take(c.path, !c.mask, c.filter, c.halfSize, other));
    EXPECT_FALSE(ahead.Take(c.path, c.mask, "grayscale", c.halfSize, other));
    EXPECT_FALSE(ahead.Take(c.path, c.mask, c.filter, !c.halfSize, other));
    DibPtr taken;
    ASSERT_TRUE(ahead.Take(c.path, c.mask, c.filter, c.halfSize, taken));
    DibPtr direct = source.Load(c.path, c.mask, c.filter, c.halfSize);
    EXPECT_TRUE(SamePicture(taken.get(), direct.get()));
    EXPECT_EQ(taken == nullptr, std::strcmp(c.path, "missing.png") == 0);
    // Taken means forgotten: the next request decodes again.
    EXPECT_FALSE(ahead.Take(c.path, c.mask, c.filter, c.halfSize, taken));
    EXPECT_EQ(ahead.PendingCount(), 0u);
    EXPECT_EQ(ahead.DecodedBytes(), 0u);
  }
}

TEST(PictureDecodeAhead, TheBudgetDropsTheOldestDecodedPictures) {
  FakeSource source;
  const uint64_t pictureBytes = DibByteSize(source.Load("a.png", false, "", false).get());
  CPictureDecodeAhead ahead(&source, 2 * pictureBytes);
  for (const char* path : {"a.png", "b.png", "c.png"}) {
    ahead.Prefetch(path, false, "", false);
    ahead.WaitIdle();
  }
  EXPECT_EQ(ahead.DecodedBytes(), 2 * pictureBytes);
  DibPtr picture;
  EXPECT_FALSE(ahead.Take("a.png", false, "", false, picture));
  EXPECT_TRUE(ahead.Take("b.png", false, "", false, picture));
  EXPECT_TRUE(ahead.Take("c.png", false, "", false, picture));
}

TEST(PictureDecodeAhead, ForgetDropsEveryRequestOfThePath) {
  FakeSource source;
  CPictureDecodeAhead ahead(&source);
  ahead.Prefetch("A.PNG", false, "", false);
  ahead.Prefetch("a.png", true, "", false);
  ahead.Prefetch("b.png", false, "", false);
  ahead.WaitIdle();
  ahead.Forget("a.png");
  DibPtr picture;
  EXPECT_FALSE(ahead.Take("a.png", false, "", false, picture));
  EXPECT_FALSE(ahead.Take("a.png", true, "", false, picture));
  EXPECT_TRUE(ahead.Take("b.png", false, "", false, picture));
}

// Taking a picture whose decode runs waits for that decode instead of
// decoding it a second time; the caller gets the finished picture.
TEST(PictureDecodeAhead, TakingAPictureBeingDecodedWaitsForIt) {
  FakeSource source;
  source.gateOpen = false;
  CPictureDecodeAhead ahead(&source);
  ahead.Prefetch("slow.png", false, "", false);
  {
    std::unique_lock lock(source.mutex);
    source.cond.wait(lock, [&] { return source.slowStarted; });
  }
  std::thread opener([&] {
    platform::SleepMs(20);  // lets Take start waiting first; the result holds either way
    std::lock_guard lock(source.mutex);
    source.gateOpen = true;
    source.cond.notify_all();
  });
  DibPtr picture;
  EXPECT_TRUE(ahead.Take("slow.png", false, "", false, picture));
  opener.join();
  ASSERT_TRUE(picture);
  EXPECT_EQ(DibWidth(picture.get()), 8);
  EXPECT_EQ(source.Loads("slow.png"), 1);
}

// A request still waiting in the queue is handed back to the caller to
// decode, and ending the object with requests open neither hangs nor leaks.
TEST(PictureDecodeAhead, QueuedRequestsAreLeftToTheCaller) {
  FakeSource source;
  source.gateOpen = false;
  auto ahead = std::make_unique<CPictureDecodeAhead>(&source);
  ahead->Prefetch("slow.png", false, "", false);
  ahead->Prefetch("a.png", false, "", false);
  {
    std::unique_lock lock(source.mutex);
    source.cond.wait(lock, [&] { return source.slowStarted; });
  }
  DibPtr picture;
  EXPECT_FALSE(ahead->Take("a.png", false, "", false, picture));
  {
    std::lock_guard lock(source.mutex);
    source.gateOpen = true;
    source.cond.notify_all();
  }
  ahead.reset();
  EXPECT_EQ(source.Loads("a.png"), 0);
}

}  // namespace
}  // namespace velmora
