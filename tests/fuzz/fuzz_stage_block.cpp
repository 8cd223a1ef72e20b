// The saved stage block: any bytes read into a stage, first only checked,
// then applied; a block that reads is written again and must read back.
#include <cstdint>
#include <span>
#include <vector>

#include "adv/AdvStageLayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::CAdvStageLayer stage(nullptr, 1, "AdvStageLayer1");
  std::span<const uint8_t> bytes(data, size);
  size_t pos = 0;
  const bool checked = stage.ReadBlock(bytes, pos, false);
  if (pos > size) __builtin_trap();
  size_t applied = 0;
  if (stage.ReadBlock(bytes, applied, true) != checked || (checked && applied != pos)) __builtin_trap();
  if (checked) {
    std::vector<uint8_t> again;
    stage.WriteBlock(again);
    size_t at = 0;
    if (!stage.ReadBlock(again, at, false) || at != again.size()) __builtin_trap();
  }
  return 0;
}
