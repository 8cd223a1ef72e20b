// CPictureDecodeAhead: pictures decoded on a worker thread before the frame
// thread asks for them, so that showing a picture the story is about to
// show does not stall a frame on its decode.
//
// - Prefetch queues a decode of a picture with the preparation the texture
//   cache will ask for (mask, filter, half size). A request already queued,
//   being decoded or decoded is not queued again.
// - Take hands over the decoded result of exactly that request and forgets
//   it: a decode still running is waited for, one still queued is taken off
//   the queue and decoded by the caller. It returns false for a picture
//   never requested (the caller decodes it itself). The result is what
//   the source's Load gives, null included, so a picture fails the same way
//   with and without the look-ahead.
// - Decoded pictures not yet taken are kept within a byte budget; past it
//   the oldest go first. The queue holds at most kMaxQueued requests; older
//   ones go first. Forget drops every request of a path (a file rewritten).
//
// The worker starts with the first request and ends with the object. The
// source's Load must allow calls from the worker while the owner's thread
// uses the source too (the resource loaders do). Prefetch, Take and Forget
// belong to the owner's thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <string_view>

#include "gfx/PictureSource.h"
#include "platform/Thread.h"
#include "res/PackedDib.h"

namespace velmora {

class CPictureDecodeAhead {
 public:
  static constexpr uint64_t kDefaultBudgetBytes = 12u << 20;
  static constexpr size_t kMaxQueued = 16;

  explicit CPictureDecodeAhead(IPictureSource* source, uint64_t budgetBytes = kDefaultBudgetBytes);
  ~CPictureDecodeAhead();
  CPictureDecodeAhead(const CPictureDecodeAhead&) = delete;
  CPictureDecodeAhead& operator=(const CPictureDecodeAhead&) = delete;

  void Prefetch(std::string_view path, bool mask, std::string_view filterName, bool halfSize);
  // True when the picture was requested: `picture` is then its result.
  bool Take(std::string_view path, bool mask, std::string_view filterName, bool halfSize, DibPtr& picture);
  void Forget(std::string_view path);

  // Requests waiting, being decoded or decoded and not yet taken.
  size_t PendingCount();
  // Bytes of the decoded pictures not yet taken.
  uint64_t DecodedBytes();
  // Blocks until nothing is queued or being decoded (tests).
  void WaitIdle();

 private:
  enum class State { kQueued, kDecoding, kDone };
  struct Request {
    std::string path;
    bool mask = false;
    std::string filterName;
    bool halfSize = false;
    State state = State::kQueued;
    DibPtr picture;
    uint64_t bytes = 0;
    bool forgotten = false;  // dropped while being decoded
    bool awaited = false;    // Take waits for it: the budget leaves it
  };

  std::list<Request>::iterator Find(std::string_view path, bool mask, std::string_view filterName, bool halfSize);
  void TrimLocked();
  void Loop();

  IPictureSource* source_;
  const uint64_t budgetBytes_;
  std::mutex mutex_;
  std::condition_variable cond_;
  std::list<Request> requests_;  // oldest first; the worker holds on to one
  uint64_t decodedBytes_ = 0;
  bool quit_ = false;
  platform::Thread worker_;
  bool workerStarted_ = false;
};

}  // namespace velmora
