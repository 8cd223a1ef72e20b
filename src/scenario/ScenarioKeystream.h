// The code keystream of Scenario.dat, from the start or from one of a few
// fixed places further on, so that several threads can make one file's
// keystream at once.
//
// The seed is a constant, so the generator's states at those places are
// constants too: a small program works them out when the game is built
// (src/tools/build/MakeScenarioKeyStates.cpp) and they are compiled in.
#pragma once

#include <cstddef>

#include "base/MersenneTwister.h"

namespace velmora {

// Keystream bytes between two places: a whole number of generator blocks,
// about 1 MB.
constexpr size_t kScenarioKeySegmentBytes = size_t{1680} * CMersenneTwister::kStateSize;
// Places after the start (the first at one segment): 64 MB of code.
constexpr size_t kScenarioKeyPlaces = 64;

// A generator whose next output gives keystream byte
// `segment` * kScenarioKeySegmentBytes; `segment` is at most
// kScenarioKeyPlaces (larger values give the generator of the last place).
CMersenneTwister ScenarioKeystreamAt(size_t segment);

}  // namespace velmora
