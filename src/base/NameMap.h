// CNameMap: the program's string-keyed hash map (textures, sound instances,
// labels, script variables, the CG set, compiler keywords and macros).
//
// - A fixed bucket count chosen at creation; the bucket of a key is the sum
//   of its bytes (unsigned) modulo the bucket count.
// - Keys compare without regard to ASCII letter case; since the bucket comes
//   from the bytes as written, a key in other letter case usually lands in
//   another chain and is not found. Callers wanting case-free lookups
//   upper-case the key first.
// - A new node goes to the end of its chain; iteration visits buckets in
//   index order and each chain from its head. Progress files and save slots
//   are written in this order, so it is part of their formats.
// - Values are held by pointer. With ownsValues the map deletes a value when
//   its node is removed or cleared; otherwise the user keeps ownership.
//
// Not thread-safe: each map is used by the thread of its owner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// ASCII case-free equality, as the C library's _stricmp == 0.
bool NameEquals(std::string_view a, std::string_view b);
// Sum of the bytes of `key`, each unsigned.
uint32_t NameByteSum(std::string_view key);
// A hash that keys equal by NameEquals share.
size_t NameFoldedHash(std::string_view key);

template <typename T>
class CNameMap {
 public:
  explicit CNameMap(size_t bucketCount, bool ownsValues = false)
      : buckets_(bucketCount ? bucketCount : 1), ownsValues_(ownsValues) {}
  ~CNameMap() { Clear(); }
  CNameMap(const CNameMap&) = delete;
  CNameMap& operator=(const CNameMap&) = delete;

  size_t BucketCount() const { return buckets_.size(); }
  size_t BucketOf(std::string_view key) const { return NameByteSum(key) % buckets_.size(); }

  // The value stored under `key`, or null (also for a null key).
  T* Find(const char* key) const { return key ? Find(std::string_view(key)) : nullptr; }
  T* Find(std::string_view key) const {
    for (const Node* n = buckets_[BucketOf(key)].get(); n; n = n->next.get()) {
      if (NameEquals(n->key, key)) return n->value;
    }
    return nullptr;
  }
  bool Contains(std::string_view key) const { return FindNode(key) != nullptr; }

  // Appends a node; false without change when the key is already present.
  // On false an owning map has not taken `value`.
  bool Insert(std::string_view key, T* value) {
    if (FindNode(key)) return false;
    std::unique_ptr<Node>* slot = &buckets_[BucketOf(key)];
    while (*slot) slot = &(*slot)->next;
    *slot = std::make_unique<Node>(std::string(key), value);
    ++count_;
    return true;
  }

  // Unlinks the node of `key` and releases its value by the owner's rule.
  // False when the key is not present.
  bool Remove(std::string_view key) {
    std::unique_ptr<Node>* slot = &buckets_[BucketOf(key)];
    while (*slot && !NameEquals((*slot)->key, key)) slot = &(*slot)->next;
    if (!*slot) return false;
    std::unique_ptr<Node> node = std::move(*slot);
    *slot = std::move(node->next);
    ReleaseValue(node->value);
    --count_;
    return true;
  }

  // Calls fn(key, value) for every entry in iteration order. The map must not
  // change during the walk.
  template <typename Fn>
  void ForEach(Fn&& fn) const {
    for (const auto& head : buckets_) {
      for (const Node* n = head.get(); n; n = n->next.get()) fn(std::string_view(n->key), n->value);
    }
  }

  void Clear() {
    for (auto& head : buckets_) {
      // Unlink iteratively so long chains do not recurse in destructors.
      std::unique_ptr<Node> n = std::move(head);
      while (n) {
        ReleaseValue(n->value);
        n = std::move(n->next);
      }
    }
    count_ = 0;
  }

  size_t Count() const { return count_; }

  class BulkInserter;

 private:
  struct Node {
    Node(std::string k, T* v) : key(std::move(k)), value(v) {}
    std::string key;
    std::unique_ptr<Node> next;
    T* value;
  };

  const Node* FindNode(std::string_view key) const {
    for (const Node* n = buckets_[BucketOf(key)].get(); n; n = n->next.get()) {
      if (NameEquals(n->key, key)) return n;
    }
    return nullptr;
  }
  void ReleaseValue(T* value) {
    if (ownsValues_) delete value;
  }

  std::vector<std::unique_ptr<Node>> buckets_;
  size_t count_ = 0;
  bool ownsValues_;
};

// Inserts many keys with the same result as Insert for each, in time that
// does not grow with the chains: it keeps the end of every chain and indexes
// the keys in an open-addressed table by their case-free hash. For tables
// filled at once from a file, whose keys may crowd into a few chains (byte
// sums of similar names are close). The map must not change otherwise while
// an inserter is used.
template <typename T>
class CNameMap<T>::BulkInserter {
 public:
  // `expected`: about how many keys will be inserted.
  explicit BulkInserter(CNameMap& map, size_t expected = 0) : map_(map), ends_(map.buckets_.size()) {
    size_t capacity = 16;
    while (capacity < 2 * (map.count_ + expected)) capacity *= 2;
    slots_.resize(capacity);
    for (size_t b = 0; b < ends_.size(); ++b) {
      std::unique_ptr<Node>* slot = &map.buckets_[b];
      for (; *slot; slot = &(*slot)->next) Index({slot->get(), b, NameFoldedHash((*slot)->key)});
      ends_[b] = slot;
    }
  }

  bool Insert(std::string_view key, T* value) {
    Entry entry{nullptr, map_.BucketOf(key), NameFoldedHash(key)};
    // Insert only finds a key in its own chain.
    for (size_t i = entry.hash & (slots_.size() - 1); slots_[i].node; i = (i + 1) & (slots_.size() - 1)) {
      const Entry& e = slots_[i];
      if (e.hash == entry.hash && e.bucket == entry.bucket && NameEquals(e.node->key, key)) return false;
    }
    std::unique_ptr<Node>*& end = ends_[entry.bucket];
    *end = std::make_unique<Node>(std::string(key), value);
    entry.node = end->get();
    end = &(*end)->next;
    ++map_.count_;
    Index(entry);
    return true;
  }

 private:
  struct Entry {
    const Node* node = nullptr;
    size_t bucket = 0;
    size_t hash = 0;
  };

  // Adds a key known to be absent, keeping the table at most half full.
  void Index(const Entry& entry) {
    if (2 * (used_ + 1) > slots_.size()) {
      std::vector<Entry> old(2 * slots_.size());
      old.swap(slots_);
      used_ = 0;
      for (const Entry& e : old) {
        if (e.node) Index(e);
      }
    }
    size_t i = entry.hash & (slots_.size() - 1);
    while (slots_[i].node) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = entry;
    ++used_;
  }

  CNameMap& map_;
  std::vector<std::unique_ptr<Node>*> ends_;
  std::vector<Entry> slots_;
  size_t used_ = 0;
};

}  // namespace velmora
