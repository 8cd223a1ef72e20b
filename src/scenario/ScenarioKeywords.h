// The command keywords of the scenario language. A keyword's opcode is
// 101 + its index here, so CG is 101 and WINDOWHIDE is 292.
#pragma once

#include <cstdint>

namespace velmora {

constexpr int32_t kFirstOpcode = 101;
constexpr int kKeywordCount = 192;

extern const char* const kScenarioKeywords[kKeywordCount];

// The keyword of an opcode, or null outside 101..292.
const char* KeywordOfOpcode(int32_t opcode);

}  // namespace velmora
