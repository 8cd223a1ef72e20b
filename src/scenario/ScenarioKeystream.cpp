#include "scenario/ScenarioKeystream.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/HelperThread.h"
#include "scenario/ScenarioImageFile.h"

namespace velmora {

namespace {

// State words at each place, made at build time from kScenarioKeySeed.
const uint32_t kPlaces[kScenarioKeyPlaces][CMersenneTwister::kStateSize] = {
#include "ScenarioKeyStates.inc"
};

// The keystream a thread makes for its segment while the segment's bytes
// are not in yet, in steps that stay in the cache.
constexpr size_t kKeystreamStep = 64u << 10;

}  // namespace

CMersenneTwister ScenarioKeystreamAt(size_t segment) {
  if (segment == 0) return CMersenneTwister(kScenarioKeySeed);
  const size_t place = std::min(segment, kScenarioKeyPlaces) - 1;
  return CMersenneTwister::FromState(std::span<const uint32_t, CMersenneTwister::kStateSize>(kPlaces[place]));
}

void ScenarioCodeDecipher::Begin(uint8_t* code, size_t size) {
  code_ = code;
  size_ = size;
  segments_ = std::min((size + kScenarioKeySegmentBytes - 1) / kScenarioKeySegmentBytes, kScenarioKeyPlaces + 1);
  back_ = segments_;
  Arrived(0);
}

void ScenarioCodeDecipher::Arrived(size_t bytes) {
  size_t now = have_.load(std::memory_order_relaxed);
  while (now != kAbandoned && !have_.compare_exchange_weak(now, bytes, std::memory_order_release)) {
  }
  have_.notify_all();
}

void ScenarioCodeDecipher::Abandon() {
  have_.store(kAbandoned, std::memory_order_release);
  have_.notify_all();
}

void ScenarioCodeDecipher::RunFront() {
  size_t have = have_.load(std::memory_order_acquire);
  if (have == kNotBegun) have = platform::WaitForChange(have_, kNotBegun);
  if (have == kAbandoned) return;
  while (auto segment = Claim(true)) Decipher(*segment);
}

void ScenarioCodeDecipher::RunBack() {
  while (auto segment = Claim(false)) Decipher(*segment);
}

std::optional<size_t> ScenarioCodeDecipher::Claim(bool front) {
  std::lock_guard lock(mutex_);
  if (front_ >= back_) return std::nullopt;
  return front ? front_++ : --back_;
}

void ScenarioCodeDecipher::Decipher(size_t segment) {
  CMersenneTwister keystream = ScenarioKeystreamAt(segment);
  const size_t begin = segment * kScenarioKeySegmentBytes;
  // The last segment runs to the end (past the last fixed place, too).
  const size_t end = segment + 1 == segments_ ? size_ : begin + kScenarioKeySegmentBytes;
  // The generator has made the keystream up to keyPos; `ahead` holds the
  // part of it from aheadBegin on that was made before its bytes came.
  size_t keyPos = begin, aheadBegin = begin;
  std::vector<uint8_t> ahead;
  for (size_t pos = begin; pos < end;) {
    const size_t have = have_.load(std::memory_order_acquire);
    if (have == kAbandoned) return;
    if (have <= pos) {
      // Nothing to decipher yet: make the keystream ahead meanwhile.
      if (keyPos >= end) {
        have_.wait(have, std::memory_order_acquire);
        continue;
      }
      if (pos == keyPos) {
        ahead.clear();
        aheadBegin = keyPos;
      }
      const size_t made = ahead.size(), step = std::min(kKeystreamStep, end - keyPos);
      ahead.resize(made + step);  // zeros: XORed with the keystream they become it
      keystream.XorLowBytes(ahead.data() + made, ahead.data() + made, step);
      keyPos += step;
      continue;
    }
    size_t n = std::min(have, end) - pos;
    uint8_t* bytes = code_ + pos;
    if (pos < keyPos) {
      n = std::min(n, keyPos - pos);
      const uint8_t* key = ahead.data() + (pos - aheadBegin);
      for (size_t i = 0; i < n; ++i) bytes[i] ^= key[i];
    } else {
      keystream.XorLowBytes(bytes, bytes, n);
      keyPos += n;
    }
    pos += n;
  }
}

}  // namespace velmora
