/*
 * Keeps the storage of a compiled scenario image: labels made in a block pool and found through a
 * name table that only points to them, each label's message starts kept as one contiguous slice of
 * a shared vector, and records read back from the code with bounds checks. AddLabel and
 * LabelLoader::Add both set a new label's slice start to the current end of the shared vector.
 * AddMessageStart keeps a slice contiguous by moving it to the end whenever another label's starts
 * were appended after it.
 */
#include "scenario/ScenarioCompile.h"

#include <cstring>

#include "platform/ByteOrder.h"

namespace velmora {

CScenarioCompile::CScenarioCompile() = default;
CScenarioCompile::~CScenarioCompile() { ClearImage(); }

void CScenarioCompile::ClearImage() {
  codeLength = 0;
  code.clear();
  code.shrink_to_fit();
  variableNames.clear();
  // The table only points into labelStore_, so each label is destroyed through the pool before the
  // table is emptied.
  labels.ForEach([this](std::string_view, ScenarioLabel* label) { labelStore_.Destroy(label); });
  labels.Clear();
  labelStore_.Release();
  messageStarts_.clear();
  messageStarts_.shrink_to_fit();
}

ScenarioLabel* CScenarioCompile::AddLabel(std::string_view name, int32_t offset) {
  ScenarioLabel* label = labelStore_.Make(name, offset);
  // Insert looks the name up itself; a taken name is rare (a compile error).
  if (!labels.Insert(name, label)) {
    labelStore_.Destroy(label);
    return nullptr;
  }
  label->firstMessageStart = static_cast<uint32_t>(messageStarts_.size());
  return label;
}

void CScenarioCompile::AddMessageStart(ScenarioLabel& label, int32_t start) {
  const size_t first = label.firstMessageStart, count = static_cast<size_t>(label.messageStartCount);
  if (count == 0) {
    label.firstMessageStart = static_cast<uint32_t>(messageStarts_.size());
  } else if (first + count != messageStarts_.size()) {
    // Another label's starts came since: this label's move to the end.
    label.firstMessageStart = static_cast<uint32_t>(messageStarts_.size());
    messageStarts_.reserve(messageStarts_.size() + count + 1);
    // Example: first 2, count 2, size 6: entries 2 and 3 are copied to 6 and 7, firstMessageStart
    // becomes 6, and the new start lands at 8 with count 3. The old copies stay behind as unused
    // entries. The reserve above keeps the vector from reallocating while its own elements are
    // being copied.
    for (size_t i = first; i < first + count; ++i) messageStarts_.push_back(messageStarts_[i]);
  }
  messageStarts_.push_back(start);
  ++label.messageStartCount;
}

CScenarioCompile::LabelLoader::LabelLoader(CScenarioCompile& image, size_t expected)
    : image_(image), table_(image.labels, expected) {
  image.labelStore_.Reserve(expected);
}

ScenarioLabel* CScenarioCompile::LabelLoader::Add(std::string_view name, int32_t offset) {
  ScenarioLabel* label = image_.labelStore_.Make(name, offset);
  if (!table_.Insert(name, label)) {
    image_.labelStore_.Destroy(label);
    return nullptr;
  }
  label->firstMessageStart = static_cast<uint32_t>(image_.messageStarts_.size());
  return label;
}

std::span<int32_t> CScenarioCompile::LabelLoader::NewMessageStarts(ScenarioLabel& label, size_t count) {
  std::vector<int32_t>& starts = image_.messageStarts_;
  label.firstMessageStart = static_cast<uint32_t>(starts.size());
  label.messageStartCount = static_cast<int32_t>(count);
  starts.resize(starts.size() + count);
  // The returned span covers exactly the `count` entries just appended; any later growth of
  // messageStarts_ can invalidate it.
  return std::span<int32_t>(starts).subspan(label.firstMessageStart);
}

int32_t CScenarioCompile::ReadRecord(int32_t offset, ScenarioRecord& record) const {
  record.type = 0;
  record.length = 0;
  record.data.clear();
  int64_t limit = std::min<int64_t>(codeLength, static_cast<int64_t>(code.size()));
  // The 64-bit sum keeps offset + 8 from overflowing. For example, with limit 100, offset 95 gives
  // 103 > 100, so 0 is returned.
  if (offset < 0 || int64_t{offset} + 8 > limit) return 0;
  const uint8_t* p = code.data() + offset;
  int32_t type = platform::LoadLeInt32(p);
  int32_t length = platform::LoadLeInt32(p + 4);
  if (length < 0 || int64_t{offset} + 8 + length > limit) return 0;
  record.type = type;
  record.length = length;
  record.data.assign(reinterpret_cast<const char*>(p + 8), static_cast<size_t>(length));
  return 8 + length;
}

}  // namespace velmora
