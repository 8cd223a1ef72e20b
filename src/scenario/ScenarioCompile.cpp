#include "scenario/ScenarioCompile.h"

#include <cstring>

namespace velmora {

CScenarioCompile::CScenarioCompile() = default;
CScenarioCompile::~CScenarioCompile() = default;

void CScenarioCompile::ClearImage() {
  codeLength = 0;
  code.clear();
  code.shrink_to_fit();
  variableNames.clear();
  labels.Clear();
}

int32_t CScenarioCompile::ReadRecord(int32_t offset, ScenarioRecord& record) const {
  record.type = 0;
  record.length = 0;
  record.data.clear();
  int64_t limit = std::min<int64_t>(codeLength, static_cast<int64_t>(code.size()));
  if (offset < 0 || int64_t{offset} + 8 > limit) return 0;
  const uint8_t* p = code.data() + offset;
  auto field = [](const uint8_t* q) {
    return static_cast<int32_t>(uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16 | uint32_t(q[3]) << 24);
  };
  int32_t type = field(p);
  int32_t length = field(p + 4);
  if (length < 0 || int64_t{offset} + 8 + length > limit) return 0;
  record.type = type;
  record.length = length;
  record.data.assign(reinterpret_cast<const char*>(p + 8), static_cast<size_t>(length));
  return 8 + length;
}

}  // namespace velmora
