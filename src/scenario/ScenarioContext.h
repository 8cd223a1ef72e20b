// CScenarioContext: an interpreter context. It knows which image it runs,
// where it is in the code, the current label and message, the script
// variables (local and global), the unlocked CGs and the scene title.
//
// One main context lives from start-up to shutdown; scene replay hangs a
// second context below it as its nested context. The context owns its image
// and its nested context. Used on the frame thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/NameMap.h"
#include "scenario/ScenarioCompile.h"

namespace velmora {

namespace platform {
class FieldSink;
}

struct ScriptVariable {
  std::string name;  // as last assigned, at most 63 bytes
  int32_t value = 0;
};

// One item of an assignment or condition expression: 36 bytes in the code,
// {int32 kind, char text[32]}.
struct ExpressionItem {
  int32_t kind = 0;
  char text[32] = {};
};
constexpr size_t kExpressionItemSize = 36;

enum ExpressionKind : int32_t {
  kExprVariable = 0,
  kExprNumber = 1,
  kExprAdd = 2,
  kExprSub = 3,
  kExprDiv = 4,
  kExprMul = 5,
  kExprMod = 6,
  kExprLess = 7,
  kExprGreater = 8,
  kExprLessEqual = 9,
  kExprGreaterEqual = 10,
  kExprNotEqual = 11,
  kExprEqual = 12,
  kExprAddAssign = 13,
  kExprSubAssign = 14,
  kExprDivAssign = 15,
  kExprMulAssign = 16,
  kExprModAssign = 17,
  kExprAssign = 18,
  kExprNot = 19,
  kExprAnd = 20,
  kExprOr = 21,
};

// atoi of a script argument: leading blanks, an optional sign and digits;
// 0 without digits. Values beyond int32 are clamped instead of overflowing.
int32_t ScriptAtoi(std::string_view text);

// Decodes the items of an expression record (36 bytes each; a partial item
// at the end is ignored).
std::vector<ExpressionItem> DecodeExpressionItems(std::string_view data);

class CScenarioContext {
 public:
  // Takes ownership of `image` (may be null: an empty image). The image's
  // variable names become variables with value 0 and its list is emptied.
  explicit CScenarioContext(std::unique_ptr<CScenarioCompile> image);
  // Stores the progress files first (main context with progress storage on).
  ~CScenarioContext();
  CScenarioContext(const CScenarioContext&) = delete;
  CScenarioContext& operator=(const CScenarioContext&) = delete;

  static bool IsGlobalName(std::string_view name);
  int32_t GetVariable(std::string_view name) const;
  void SetVariable(std::string_view name, int32_t value);
  // Evaluates items as a tree split at the leftmost lowest-precedence item.
  // Division or modulo by zero and an operator short of operands give 0.
  int32_t Evaluate(const ExpressionItem* items, size_t count) const;

  // End of a message: advances messageIndex and, for a message not read
  // before, the label's readCount. False when there is no current label.
  bool MarkMessageRead();
  bool IsCurrentMessageRead() const;
  const char* GetCurrentLabelName() const { return hasLabel_ ? labelName_.c_str() : nullptr; }

  bool IsCgUnlocked(std::string_view name) const { return cgSet_.Contains(name); }
  void UnlockCg(std::string_view name);

  // Drops the nested context, goes back to position 0 and clears the
  // current record; variables, label, message index, title and pause stay.
  void Rewind();

  // The context's part of a save slot: scene title, label, message index
  // and the local variables (little-endian; see the save-slot format).
  void WriteState(std::vector<uint8_t>& out) const;
  // Reads a block written by WriteState starting at `pos` and advances
  // `pos`. A truncated block changes nothing and returns false. A label the
  // image lacks (a save from another scenario) restarts at position 0. A
  // sink hears every field read.
  bool ReadState(std::span<const uint8_t> data, size_t& pos, platform::FieldSink* sink = nullptr);

  // --- fields the interpreter works with ---
  CScenarioCompile& Image() { return *image_; }
  const CScenarioCompile& Image() const { return *image_; }
  int32_t position = 0;
  ScenarioRecord record;  // the record being executed (type 0 between records)
  bool paused = false;

  CScenarioContext* Parent() const { return parent_; }
  CScenarioContext* Nested() const { return nested_.get(); }
  // Makes `nested` this context's nested context (replacing an old one).
  void SetNested(std::unique_ptr<CScenarioContext> nested);
  void DestroyNested() { nested_.reset(); }

  void SetLabel(std::string_view name);
  int32_t messageIndex = 0;
  const std::string& SceneTitle() const { return sceneTitle_; }
  void SetSceneTitle(std::string_view title);

  const CNameMap<ScriptVariable>& Locals() const { return locals_; }
  const CNameMap<ScriptVariable>& Globals() const { return globals_; }
  const CNameMap<std::string>& CgSet() const { return cgSet_; }

  // Whether this context writes read.dat and cg.dat (on CG unlocks and at
  // destruction). On for a main context; off for a nested one, and switched
  // off by tools that must leave the player's files alone.
  bool StoresProgress() const { return storesProgress_ && !parent_; }
  void SetStoresProgress(bool on) { storesProgress_ = on; }

 private:
  CNameMap<ScriptVariable>& TableFor(std::string_view name) { return IsGlobalName(name) ? globals_ : locals_; }
  const CNameMap<ScriptVariable>& TableFor(std::string_view name) const {
    return IsGlobalName(name) ? globals_ : locals_;
  }

  std::unique_ptr<CScenarioCompile> image_;
  CScenarioContext* parent_ = nullptr;
  std::unique_ptr<CScenarioContext> nested_;
  CNameMap<ScriptVariable> locals_{1024, true};
  CNameMap<ScriptVariable> globals_{1024, true};
  CNameMap<std::string> cgSet_{128, true};
  std::string labelName_;
  bool hasLabel_ = false;
  std::string sceneTitle_;  // at most 255 bytes
  bool storesProgress_ = true;
};

}  // namespace velmora
