// Build step: writes the generator states at the fixed places of the
// Scenario.dat keystream (see scenario/ScenarioKeystream.h) as the body of
// a C++ array initializer, to the file named by the only argument.
#include <cstdio>

#include "base/MersenneTwister.h"
#include "scenario/ScenarioImageFile.h"
#include "scenario/ScenarioKeystream.h"

int main(int argc, char** argv) {
  using velmora::CMersenneTwister;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "// Made by MakeScenarioKeyStates; do not edit.\n");
  CMersenneTwister generator(velmora::kScenarioKeySeed);
  for (size_t place = 1; place <= velmora::kScenarioKeyPlaces; ++place) {
    // Draw up to the place: it is always at the end of a block.
    for (size_t drawn = 0; drawn < velmora::kScenarioKeySegmentBytes;) drawn += generator.TakeBlock().size();
    if (!generator.AtBlockEnd()) return 1;
    std::fprintf(out, "{");
    const auto words = generator.StateWords();
    for (size_t i = 0; i < words.size(); ++i) std::fprintf(out, "0x%08Xu,%s", words[i], i % 8 == 7 ? "\n" : "");
    std::fprintf(out, "},\n");
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
