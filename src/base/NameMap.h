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
// - Nodes live in blocks (CBlockPool), not one allocation each.
// - Values are held by pointer. With ownsValues the map deletes a value when
//   its node is removed or cleared; otherwise the user keeps ownership.
//
// Not thread-safe: each map is used by the thread of its owner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/BlockPool.h"

namespace velmora {

// ASCII case-free equality, as the C library's _stricmp == 0.
bool NameEquals(std::string_view a, std::string_view b);
// Sum of the bytes of `key`, each unsigned.
uint32_t NameByteSum(std::string_view key);
// A hash that keys equal by NameEquals share.
size_t NameFoldedHash(std::string_view key);
// Both of the above from one pass over the key.
struct NameKeyDigest {
  uint32_t byteSum;
  size_t foldedHash;
};
NameKeyDigest DigestName(std::string_view key);

template <typename T>
class CNameMap {
 public:
  explicit CNameMap(size_t bucketCount, bool ownsValues = false)
      : buckets_(bucketCount ? bucketCount : 1), ownsValues_(ownsValues) {}
  ~CNameMap() { Clear(); }
  CNameMap(const CNameMap&) = delete;
  CNameMap& operator=(const CNameMap&) = delete;

  size_t BucketCount() const { return buckets_.size(); }
  size_t BucketOf(std::string_view key) const { return BucketOfSum(NameByteSum(key)); }

  // The value stored under `key`, or null (also for a null key).
  T* Find(const char* key) const { return key ? Find(std::string_view(key)) : nullptr; }
  T* Find(std::string_view key) const {
    const Node* n = FindNode(key);
    return n ? n->value : nullptr;
  }
  bool Contains(std::string_view key) const { return FindNode(key) != nullptr; }

  // Appends a node; false without change when the key is already present.
  // On false an owning map has not taken `value`.
  bool Insert(std::string_view key, T* value) {
    if (FindNode(key)) return false;
    Node** slot = &buckets_[BucketOf(key)];
    while (*slot) slot = &(*slot)->next;
    *slot = nodes_.Make(key, value);
    ++count_;
    return true;
  }

  // Unlinks the node of `key` and releases its value by the owner's rule.
  // False when the key is not present.
  bool Remove(std::string_view key) {
    Node** slot = &buckets_[BucketOf(key)];
    while (*slot && !NameEquals((*slot)->key, key)) slot = &(*slot)->next;
    if (!*slot) return false;
    Node* node = *slot;
    *slot = node->next;
    ReleaseValue(node->value);
    nodes_.Destroy(node);
    --count_;
    return true;
  }

  // Calls fn(key, value) for every entry in iteration order. The map must not
  // change during the walk.
  template <typename Fn>
  void ForEach(Fn&& fn) const {
    for (const Node* head : buckets_) {
      for (const Node* n = head; n; n = n->next) fn(std::string_view(n->key), n->value);
    }
  }

  void Clear() {
    for (Node*& head : buckets_) {
      for (Node* n = head; n;) {
        Node* next = n->next;
        ReleaseValue(n->value);
        nodes_.Destroy(n);
        n = next;
      }
      head = nullptr;
    }
    nodes_.Release();
    count_ = 0;
  }

  size_t Count() const { return count_; }

  class BulkInserter;

 private:
  struct Node {
    Node(std::string_view k, T* v) : key(k), value(v) {}
    std::string key;
    Node* next = nullptr;
    T* value;
  };

  size_t BucketOfSum(uint32_t sum) const { return sum % static_cast<uint32_t>(buckets_.size()); }

  const Node* FindNode(std::string_view key) const {
    for (const Node* n = buckets_[BucketOf(key)]; n; n = n->next) {
      if (NameEquals(n->key, key)) return n;
    }
    return nullptr;
  }

  void ReleaseValue(T* value) {
    if (ownsValues_) delete value;
  }

  std::vector<Node*> buckets_;
  CBlockPool<Node> nodes_;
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
      Node** slot = &map.buckets_[b];
      for (; *slot; slot = &(*slot)->next) {
        Index({*slot, static_cast<uint32_t>(b), static_cast<uint32_t>(NameFoldedHash((*slot)->key))});
      }
      ends_[b] = slot;
    }
    map.nodes_.Reserve(expected);
  }

  bool Insert(std::string_view key, T* value) {
    NameKeyDigest digest = DigestName(key);
    Entry entry{nullptr, static_cast<uint32_t>(map_.BucketOfSum(digest.byteSum)),
                static_cast<uint32_t>(digest.foldedHash)};
    // Insert only finds a key in its own chain.
    for (size_t i = entry.hash & (slots_.size() - 1); slots_[i].node; i = (i + 1) & (slots_.size() - 1)) {
      const Entry& e = slots_[i];
      if (e.hash == entry.hash && e.bucket == entry.bucket && NameEquals(e.node->key, key)) return false;
    }
    Node**& end = ends_[entry.bucket];
    *end = map_.nodes_.Make(key, value);
    entry.node = *end;
    end = &(*end)->next;
    ++map_.count_;
    Index(entry);
    return true;
  }

 private:
  struct Entry {
    const Node* node = nullptr;
    uint32_t bucket = 0;
    uint32_t hash = 0;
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
  std::vector<Node**> ends_;
  std::vector<Entry> slots_;
  size_t used_ = 0;
};

}  // namespace velmora
