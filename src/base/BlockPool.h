// CBlockPool: objects of one type made in blocks of many, for tables that
// fill with thousands of entries at once (a map's nodes, a scenario's
// labels): a few allocations instead of one per entry.
//
// Objects never move. A destroyed object's place is used again by the next
// Make. The owner destroys every object it made before Release or before
// the pool goes; the pool does not know which places are in use.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace velmora {

template <typename T>
class CBlockPool {
 public:
  CBlockPool() = default;
  CBlockPool(const CBlockPool&) = delete;
  CBlockPool& operator=(const CBlockPool&) = delete;

  template <typename... Args>
  T* Make(Args&&... args) {
    Slot* slot;
    if (free_) {
      slot = free_;
      free_ = free_->next;
    } else {
      // A new block holds as many objects as the pool has room for (at
      // least 8), so blocks are few however many objects come.
      if (next_ == end_) AddBlock(std::max<size_t>(8, capacity_));
      slot = next_++;
    }
    return ::new (static_cast<void*>(slot->object)) T(std::forward<Args>(args)...);
  }

  void Destroy(T* object) {
    object->~T();
    Slot* slot = reinterpret_cast<Slot*>(object);
    slot->next = free_;
    free_ = slot;
  }

  // Room for `count` more objects without another allocation.
  void Reserve(size_t count) {
    if (static_cast<size_t>(end_ - next_) < count) AddBlock(count);
  }

  // Frees every block; every object made must have been destroyed.
  void Release() {
    blocks_.clear();
    next_ = end_ = free_ = nullptr;
    capacity_ = 0;
  }

 private:
  union Slot {
    Slot* next;  // while the place is free
    alignas(T) unsigned char object[sizeof(T)];
  };

  void AddBlock(size_t count) {
    // What is left of the current block is kept for later objects.
    while (next_ != end_) {
      Slot* slot = next_++;
      slot->next = free_;
      free_ = slot;
    }
    blocks_.push_back(std::make_unique_for_overwrite<Slot[]>(count));
    next_ = blocks_.back().get();
    end_ = next_ + count;
    capacity_ += count;
  }

  std::vector<std::unique_ptr<Slot[]>> blocks_;
  Slot* next_ = nullptr;  // unused part of the newest block
  Slot* end_ = nullptr;
  Slot* free_ = nullptr;
  size_t capacity_ = 0;
};

}  // namespace velmora
