/*
 * Implements the interpreter context's variable storage, expression evaluation, message read
 * tracking, CG unlock set and save-slot block. Variables go to a global or a local name table
 * depending on a g_ prefix. Evaluate builds a precedence tree over a flat item array, walks it in
 * post-order and folds values on a stack with the wrapping arithmetic helpers below. ReadState
 * parses into temporaries before touching any member, then resets nested context, record and
 * position and recomputes position from the label's message starts.
 */
#include "scenario/ScenarioContext.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/ByteOrder.h"
#include "scenario/ProgressFiles.h"

namespace velmora {

using platform::FieldReader;
using platform::PutField;

namespace {

// Higher numbers bind tighter; leaves get 8 so they always end up as children of any operator next
// to them.
int Precedence(int32_t kind) {
  switch (kind) {
    case kExprDiv:
    case kExprMul:
    case kExprMod:
      return 7;
    case kExprAdd:
    case kExprSub:
      return 6;
    case kExprLess:
    case kExprGreater:
    case kExprLessEqual:
    case kExprGreaterEqual:
      return 5;
    case kExprNotEqual:
    case kExprEqual:
      return 4;
    case kExprAnd:
      return 3;
    case kExprOr:
      return 2;
    case kExprAddAssign:
    case kExprSubAssign:
    case kExprDivAssign:
    case kExprMulAssign:
    case kExprModAssign:
    case kExprAssign:
      return 1;
    default:  // variables, numbers, "!" and unknown items are leaves
      return 8;
  }
}

bool IsOperator(int32_t kind) { return Precedence(kind) < 8; }

// 32-bit signed arithmetic that wraps instead of overflowing.
int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }

// A zero divisor gives 0, and INT32_MIN / -1, which would overflow, gives the wrapped result
// INT32_MIN.
int32_t Divide(int32_t a, int32_t b) {
  if (b == 0) return 0;
  if (a == INT32_MIN && b == -1) return INT32_MIN;
  return a / b;
}

// Any value modulo -1 is 0, and answering it here avoids the undefined INT32_MIN % -1.
int32_t Modulo(int32_t a, int32_t b) {
  if (b == 0 || b == -1) return 0;
  return a % b;
}

// Add, sub and mul run on uint32 so overflow wraps, e.g. INT32_MAX + 1 gives INT32_MIN. Compound
// assignments compute the same value as their plain operator, and plain assign yields the right
// operand; nothing here stores into a variable. Comparisons and logic give 0 or 1.
int32_t Apply(int32_t kind, int32_t a, int32_t b) {
  uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
  switch (kind) {
    case kExprAdd:
    case kExprAddAssign:
      return Wrap(ua + ub);
    case kExprSub:
    case kExprSubAssign:
      return Wrap(ua - ub);
    case kExprMul:
    case kExprMulAssign:
      return Wrap(ua * ub);
    case kExprDiv:
    case kExprDivAssign:
      return Divide(a, b);
    case kExprMod:
    case kExprModAssign:
      return Modulo(a, b);
    case kExprLess:
      return a < b;
    case kExprGreater:
      return a > b;
    case kExprLessEqual:
      return a <= b;
    case kExprGreaterEqual:
      return a >= b;
    case kExprNotEqual:
      return a != b;
    case kExprEqual:
      return a == b;
    case kExprAnd:
      return a != 0 && b != 0;
    case kExprOr:
      return a != 0 || b != 0;
    case kExprAssign:
      return b;
  }
  return 0;
}

// The text field may fill all 32 bytes without a terminator, so strnlen bounds the copy.
std::string ItemText(const ExpressionItem& item) {
  return std::string(item.text, strnlen(item.text, sizeof item.text));
}

}  // namespace

int32_t ScriptAtoi(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping at 2^31 keeps long digit strings from overflowing int64 and still lets "-2147483648"
    // reach INT32_MIN, while "2147483648" clamps to INT32_MAX.
    if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;
  }
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

std::vector<ExpressionItem> DecodeExpressionItems(std::string_view data) {
  std::vector<ExpressionItem> items(data.size() / kExpressionItemSize);
  for (size_t i = 0; i < items.size(); ++i) {
    const char* p = data.data() + i * kExpressionItemSize;
    uint32_t kind = 0;
    // The kind is read as a little-endian int32, so byte 0 is least significant.
    for (int b = 0; b < 4; ++b) kind |= uint32_t(static_cast<uint8_t>(p[b])) << (8 * b);
    items[i].kind = static_cast<int32_t>(kind);
    std::memcpy(items[i].text, p + 4, 32);
    // Forcing the terminator keeps at most 31 characters of each item's text.
    items[i].text[31] = '\0';
  }
  return items;
}

CScenarioContext::CScenarioContext(std::unique_ptr<CScenarioCompile> image) : image_(std::move(image)) {
  // A null image becomes an empty one, so Image() can always dereference image_.
  if (!image_) image_ = std::make_unique<CScenarioCompile>();
  for (const std::string& name : image_->variableNames) SetVariable(name, 0);
  image_->variableNames.clear();
  image_->variableNames.shrink_to_fit();
}

CScenarioContext::~CScenarioContext() {
  // Progress is saved while the nested context still exists; nested contexts never save because
  // parent_ is set.
  if (StoresProgress()) SaveProgress(*this);
  nested_.reset();
}

bool CScenarioContext::IsGlobalName(std::string_view name) {
  // Only the first letter's case is ignored: "g_x" and "G_x" are global, "gx" is local.
  return name.size() >= 2 && (name[0] == 'G' || name[0] == 'g') && name[1] == '_';
}

int32_t CScenarioContext::GetVariable(std::string_view name) const {
  const ScriptVariable* v = TableFor(name).Find(name);
  return v ? v->value : 0;
}

void CScenarioContext::SetVariable(std::string_view name, int32_t value) {
  // Truncating before lookup makes names that share the first kMaxVariableNameLength bytes the
  // same variable.
  if (name.size() > kMaxVariableNameLength) name = name.substr(0, kMaxVariableNameLength);
  CNameMap<ScriptVariable>& table = TableFor(name);
  ScriptVariable* v = table.Find(name);
  if (!v) {
    v = new ScriptVariable;
    table.Insert(name, v);
  }
  v->name.assign(name);
  v->value = value;
}

int32_t CScenarioContext::Evaluate(const ExpressionItem* items, size_t count) const {
  if (!items || count == 0) return 0;
  // The tree whose root is the leftmost item of lowest precedence in every
  // range is a Cartesian tree; building it with a stack keeps long
  // expressions linear in time and free of deep recursion.
  std::vector<int> left(count, -1), right(count, -1), stack;
  for (size_t i = 0; i < count; ++i) {
    int prec = Precedence(items[i].kind);
    int last = -1;
    // Items that bind tighter are popped and the last one popped becomes the new item's left
    // child. An equal-precedence item stays on the stack, so the new item becomes its right child:
    // 5 - 3 - 1 is evaluated as 5 - (3 - 1) = 3.
    while (!stack.empty() && Precedence(items[stack.back()].kind) > prec) {
      last = stack.back();
      stack.pop_back();
    }
    left[i] = last;
    if (!stack.empty()) right[stack.back()] = static_cast<int>(i);
    stack.push_back(static_cast<int>(i));
  }
  // The bottom of the stack holds the lowest-precedence leftmost item, which is the root.
  int root = stack.empty() ? -1 : stack.front();

  // Post-order walk without recursion.
  std::vector<int> postfix;
  postfix.reserve(count);
  std::vector<std::pair<int, bool>> walk;
  if (root >= 0) walk.push_back({root, false});
  while (!walk.empty()) {
    auto [node, expanded] = walk.back();
    walk.pop_back();
    if (expanded) {
      postfix.push_back(node);
      continue;
    }
    walk.push_back({node, true});
    // Right is pushed before left so left pops first, giving the order left, right, node.
    if (right[node] >= 0) walk.push_back({right[node], false});
    if (left[node] >= 0) walk.push_back({left[node], false});
  }

  std::vector<int32_t> values;
  values.reserve(count);
  for (int index : postfix) {
    const ExpressionItem& item = items[index];
    if (item.kind == kExprNumber) {
      values.push_back(ScriptAtoi(ItemText(item)));
    } else if (item.kind == kExprVariable) {
      int32_t v = GetVariable(ItemText(item));
      // A not item is a leaf the fold skips; it only takes effect on the variable directly after
      // it, so "! x" with x = 5 gives 0, while a not before a number does nothing.
      if (index > 0 && items[index - 1].kind == kExprNot) v = (v == 0);
      values.push_back(v);
    } else if (IsOperator(item.kind)) {
      // On a malformed expression the stack restarts as a single 0 and folding continues.
      if (values.size() < 2) {
        values.clear();
        values.push_back(0);
        continue;
      }
      int32_t b = values.back();
      values.pop_back();
      int32_t a = values.back();
      values.back() = Apply(item.kind, a, b);
    }
  }
  return values.empty() ? 0 : values.back();
}

bool CScenarioContext::MarkMessageRead() {
  if (!hasLabel_) return false;
  ScenarioLabel* label = image_->FindLabel(labelName_);
  if (!label) return false;
  int32_t old = messageIndex++;
  // readCount grows only when the message just finished is at or past the furthest one read, e.g.
  // readCount 2 and messageIndex 2 raise it to 3.
  if (old >= label->readCount) ++label->readCount;
  return true;
}

bool CScenarioContext::IsCurrentMessageRead() const {
  // A nested context treats every message as read.
  if (!hasLabel_ || parent_) return true;
  const ScenarioLabel* label = image_->FindLabel(labelName_);
  if (!label) return false;
  uint32_t starts = static_cast<uint32_t>(label->MessageStartCount());
  if (starts == 0) return true;
  uint32_t readCount = static_cast<uint32_t>(label->readCount);
  // Once readCount reaches starts - 1 the whole label counts as read; otherwise messages from
  // readCount on are unread, e.g. with 4 starts and readCount 1, index 2 is unread.
  return !(readCount < starts - 1 && static_cast<uint32_t>(messageIndex) >= readCount);
}

void CScenarioContext::UnlockCg(std::string_view name) {
  if (cgSet_.Contains(name)) return;
  cgSet_.Insert(name, new std::string(name));
}

void CScenarioContext::Rewind() {
  nested_.reset();
  position = 0;
  record = ScenarioRecord{};
}

void CScenarioContext::SetNested(std::unique_ptr<CScenarioContext> nested) {
  nested_ = std::move(nested);
  // Setting parent_ turns off the nested context's progress storage and makes all its messages
  // count as read.
  if (nested_) nested_->parent_ = this;
}

void CScenarioContext::SetLabel(std::string_view name) {
  labelName_.assign(name);
  hasLabel_ = true;
  messageIndex = 0;
}

void CScenarioContext::SetSceneTitle(std::string_view title) { sceneTitle_.assign(title.substr(0, 255)); }

void CScenarioContext::WriteState(std::vector<uint8_t>& out) const {
  PutField(out, static_cast<uint32_t>(static_cast<int32_t>(sceneTitle_.size())), 4);
  out.insert(out.end(), sceneTitle_.begin(), sceneTitle_.end());
  // Without a label a zero length is written, which ReadState maps back to no label.
  size_t n = hasLabel_ ? labelName_.size() : 0;
  PutField(out, static_cast<uint32_t>(static_cast<int32_t>(n)), 4);
  out.insert(out.end(), labelName_.begin(), labelName_.begin() + static_cast<std::ptrdiff_t>(n));
  PutField(out, static_cast<uint32_t>(messageIndex), 4);
  PutField(out, static_cast<uint32_t>(static_cast<int32_t>(locals_.Count())), 4);
  locals_.ForEach([&](std::string_view, const ScriptVariable* v) {
    // Names are capped at 255 to fit the one-byte length; only locals are written, globals are not
    // part of the block.
    size_t length = std::min<size_t>(v->name.size(), 255);
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), v->name.begin(), v->name.begin() + static_cast<std::ptrdiff_t>(length));
    PutField(out, static_cast<uint32_t>(v->value), 4);
  });
}

bool CScenarioContext::ReadState(std::span<const uint8_t> data, size_t& pos, platform::FieldSink* sink) {
  if (pos > data.size()) return false;
  FieldReader in(data.subspan(pos), sink);
  platform::ScopedFieldPrefix block(sink, "state");
  int32_t titleLength, labelLength, index, count;
  std::string title, label;
  // Negative lengths are rejected, as is anything the reader cannot fully supply.
  if (!in.Int(titleLength) || titleLength < 0 || !in.Bytes(size_t(titleLength), title, "title")) return false;
  if (!in.Int(labelLength) || labelLength < 0 || !in.Bytes(size_t(labelLength), label, "label")) return false;
  if (!in.Int(index, "message") || !in.Int(count, "variables") || count < 0) return false;
  std::vector<std::pair<std::string, int32_t>> variables;
  for (int32_t i = 0; i < count; ++i) {
    platform::ScopedFieldPrefix entry(sink, "variable", i);
    uint32_t length;
    std::string name;
    int32_t value;
    if (!in.Unsigned(length, 1) || !in.Bytes(length, name, "name") || !in.Int(value, "value")) return false;
    variables.emplace_back(std::move(name), value);
  }

  // Every field is parsed by now, so a failure above leaves the context untouched.
  SetSceneTitle(title);
  if (label.empty()) {
    labelName_.clear();
    hasLabel_ = false;
  } else {
    labelName_ = label;
    hasLabel_ = true;
  }
  messageIndex = index;
  nested_.reset();
  record = ScenarioRecord{};
  position = 0;
  if (const ScenarioLabel* found = hasLabel_ ? image_->FindLabel(labelName_) : nullptr) {
    // Position comes from the label's message starts only when the index lies in range; otherwise
    // it stays 0.
    if (index >= 0 && index < found->MessageStartCount()) position = image_->MessageStarts(*found)[size_t(index)];
  }
  // Saved locals overwrite current ones; variables missing from the save keep their values.
  for (const auto& [name, value] : variables) SetVariable(name, value);
  // pos advances by exactly the bytes this block consumed.
  pos = data.size() - in.Remaining();
  return true;
}

}  // namespace velmora
