/*
 * A list of decode requests is shared by the owner's thread and one worker, under one mutex and
 * one condition variable. Prefetch appends requests and starts the worker. Loop takes the oldest
 * queued request, decodes it with the lock released, and marks it done. Take waits on the
 * condition for a request still being decoded, then moves its picture out. The worker notifies
 * after each decode, which wakes Take and WaitIdle.
 */
#include "gfx/PictureDecodeAhead.h"

#include <utility>

#include "platform/TextEncoding.h"

namespace velmora {

CPictureDecodeAhead::CPictureDecodeAhead(IPictureSource* source, uint64_t budgetBytes)
    : source_(source), budgetBytes_(budgetBytes) {}

CPictureDecodeAhead::~CPictureDecodeAhead() {
  {
    // quit_ is set under the lock so the worker cannot miss it between testing its wait predicate
    // and sleeping. A decode in progress finishes before Loop returns.
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  cond_.notify_all();
  worker_.Join();
}

// The caller must hold mutex_. Requests marked forgotten are skipped, so a path whose decode
// Forget cut short can be queued again at once.
std::list<CPictureDecodeAhead::Request>::iterator CPictureDecodeAhead::Find(std::string_view path, bool mask,
                                                                            std::string_view filterName,
                                                                            bool halfSize) {
  for (auto it = requests_.begin(); it != requests_.end(); ++it) {
    if (!it->forgotten && it->mask == mask && it->halfSize == halfSize && platform::EqualsAsciiNoCase(it->path, path) &&
        platform::EqualsAsciiNoCase(it->filterName, filterName))
      return it;
  }
  return requests_.end();
}

void CPictureDecodeAhead::Prefetch(std::string_view path, bool mask, std::string_view filterName, bool halfSize) {
  if (!source_ || path.empty()) return;
  {
    std::lock_guard lock(mutex_);
    if (Find(path, mask, filterName, halfSize) != requests_.end()) return;
    size_t queued = 0;
    for (const Request& r : requests_) queued += r.state == State::kQueued ? 1 : 0;
    // Only queued requests count toward the cap. With 16 queued, the oldest queued one is dropped,
    // and the new request brings the count back to 16.
    if (queued >= kMaxQueued) {
      for (auto it = requests_.begin(); it != requests_.end(); ++it) {
        if (it->state == State::kQueued) {
          requests_.erase(it);
          break;
        }
      }
    }
    Request& request = requests_.emplace_back();
    request.path = path;
    request.mask = mask;
    request.filterName = filterName;
    request.halfSize = halfSize;
  }
  if (!workerStarted_) {
    workerStarted_ = true;
    // Without a thread the requests stay queued and Take hands them back
    // to the caller to decode.
    worker_.Start([this] { Loop(); });
  }
  cond_.notify_all();
}

bool CPictureDecodeAhead::Take(std::string_view path, bool mask, std::string_view filterName, bool halfSize,
                               DibPtr& picture) {
  std::unique_lock lock(mutex_);
  auto it = Find(path, mask, filterName, halfSize);
  if (it == requests_.end()) return false;
  if (it->state == State::kQueued) {
    requests_.erase(it);  // decoding it here is no slower than waiting for it
    return false;
  }
  // awaited keeps TrimLocked from discarding this result during the wait. No other code erases
  // this element meanwhile, so the iterator stays valid.
  it->awaited = true;
  cond_.wait(lock, [&] { return it->state == State::kDone; });
  picture = std::move(it->picture);
  decodedBytes_ -= it->bytes;
  requests_.erase(it);
  return true;
}

// Queued and done requests are erased at once. Queued ones hold 0 bytes. A request being decoded
// is only marked, and Loop erases it when Load returns.
void CPictureDecodeAhead::Forget(std::string_view path) {
  std::lock_guard lock(mutex_);
  for (auto it = requests_.begin(); it != requests_.end();) {
    if (!platform::EqualsAsciiNoCase(it->path, path)) {
      ++it;
    } else if (it->state == State::kDecoding) {
      (it++)->forgotten = true;
    } else {
      decodedBytes_ -= it->bytes;
      it = requests_.erase(it);
    }
  }
}

size_t CPictureDecodeAhead::PendingCount() {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const Request& r : requests_) n += r.forgotten ? 0 : 1;
  return n;
}

uint64_t CPictureDecodeAhead::DecodedBytes() {
  std::lock_guard lock(mutex_);
  return decodedBytes_;
}

void CPictureDecodeAhead::WaitIdle() {
  std::unique_lock lock(mutex_);
  cond_.wait(lock, [&] {
    // With no worker running, nothing can finish, so it returns at once.
    if (!workerStarted_ || !worker_.Joinable()) return true;
    for (const Request& r : requests_) {
      if (r.state != State::kDone) return false;
    }
    return true;
  });
}

void CPictureDecodeAhead::TrimLocked() {
  // Starts from the oldest request and drops done, unawaited pictures until the total fits the
  // budget. With a 12 MiB budget and done pictures of 5, 5 and 4 MiB, the total is 14, so the
  // first 5 MiB is dropped and 9 remains. A single picture larger than the budget is dropped as
  // soon as it is done.
  for (auto it = requests_.begin(); decodedBytes_ > budgetBytes_ && it != requests_.end();) {
    if (it->state != State::kDone || it->awaited) {
      ++it;
      continue;
    }
    decodedBytes_ -= it->bytes;
    it = requests_.erase(it);
  }
}

void CPictureDecodeAhead::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    Request* next = nullptr;
    cond_.wait(lock, [&] {
      if (quit_) return true;
      for (Request& r : requests_) {
        if (r.state == State::kQueued) {
          next = &r;
          return true;
        }
      }
      return false;
    });
    if (quit_) return;
    // next stays valid while the lock is released. Prefetch erases only queued requests,
    // TrimLocked and Take only done ones, and Forget only marks a decoding one.
    next->state = State::kDecoding;
    const std::string path = next->path;
    const std::string filterName = next->filterName;
    const bool mask = next->mask;
    const bool halfSize = next->halfSize;
    lock.unlock();
    DibPtr picture = source_->Load(path, mask, filterName, halfSize);
    lock.lock();
    if (next->forgotten) {
      requests_.remove_if([next](const Request& r) { return &r == next; });
    } else {
      next->state = State::kDone;
      // A failed decode is stored as a null picture of 0 bytes, so Take still reports it.
      next->bytes = picture ? DibByteSize(picture.get()) : 0;
      next->picture = std::move(picture);
      decodedBytes_ += next->bytes;
      TrimLocked();
    }
    cond_.notify_all();
  }
}

}  // namespace velmora
