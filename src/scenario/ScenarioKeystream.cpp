#include "scenario/ScenarioKeystream.h"

#include <algorithm>
#include <cstdint>

#include "scenario/ScenarioImageFile.h"

namespace velmora {

namespace {

// State words at each place, made at build time from kScenarioKeySeed.
const uint32_t kPlaces[kScenarioKeyPlaces][CMersenneTwister::kStateSize] = {
#include "ScenarioKeyStates.inc"
};

}  // namespace

CMersenneTwister ScenarioKeystreamAt(size_t segment) {
  if (segment == 0) return CMersenneTwister(kScenarioKeySeed);
  const size_t place = std::min(segment, kScenarioKeyPlaces) - 1;
  return CMersenneTwister::FromState(std::span<const uint32_t, CMersenneTwister::kStateSize>(kPlaces[place]));
}

}  // namespace velmora
