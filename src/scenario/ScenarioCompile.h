// CScenarioCompile: a compiled scenario image, and the compiler that makes one.
//
// The image is a flat stream of records {int32 type, int32 length, bytes}
// (the code), a table of labels naming places in the code, and the list of
// variable names that the scenario assigns. The game loads the main image
// from ".\Scenario.dat" once at start-up (ScenarioImageFile.h); scene replay
// compiles one source file into a second image (Compile). The interpreter
// context that runs an image owns it.
//
// Used by the frame thread only (start-up loads it before the frame thread
// runs). After loading, only the labels' readCount changes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/BlockPool.h"
#include "base/NameMap.h"

namespace velmora {

class CResourceStream;

// Longest label name (bytes, without the terminating NUL).
constexpr size_t kMaxLabelNameLength = 63;
// Longest script variable name.
constexpr size_t kMaxVariableNameLength = 63;

// Leaves new elements uninitialised: the code array is filled from the
// file right after it is sized, and zeroing 20 MB first costs as much as a
// third of reading them.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) {}
  template <class U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using ScenarioCode = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

struct ScenarioLabel {
  ScenarioLabel(std::string_view n, int32_t o) : offset(o), name(n) {}

  int32_t offset = 0;     // code offset of the label's own label record (type 90)
  int32_t readCount = 0;  // messages of this label that the reader has reached
  std::string name;       // full name "file@label", at most 63 bytes
  // Code offsets where the label's messages begin (just after the label
  // record, then just after each end-of-message record of the label) are
  // kept by the image: CScenarioCompile::MessageStarts.
  uint32_t firstMessageStart = 0;
  int32_t messageStartCount = 0;

  int32_t MessageStartCount() const { return messageStartCount; }
};

// Record types below the command opcodes.
enum ScenarioRecordType : int32_t {
  kRecordText = 3,           // text (quoted string, line break, tag text, choice caption)
  kRecordChoiceTarget = 4,   // full label name of the choice before it
  kRecordSpeaker = 7,        // speaker's name
  kRecordTextRun = 50,       // run of Shift-JIS text
  kRecordEndOfMessage = 69,  // end of a message: mark read, wait for a click
  kRecordClear = 72,         // clear the message window
  kRecordLabel = 90,         // label definition, data = full label name
};

// One record as read from the code: data is a copy, NUL-terminated by
// std::string.
struct ScenarioRecord {
  int32_t type = 0;
  int32_t length = 0;
  std::string data;
};

class CScenarioCompile {
 public:
  CScenarioCompile();
  ~CScenarioCompile();
  CScenarioCompile(const CScenarioCompile&) = delete;
  CScenarioCompile& operator=(const CScenarioCompile&) = delete;

  // --- image ---
  // Number of code bytes; the interpreter runs while a position is below it.
  int32_t codeLength = 0;
  ScenarioCode code;
  // Every variable name that an assignment mentions; consumed (emptied) by
  // the first interpreter context made over the image.
  std::vector<std::string> variableNames;
  // Labels by full name (1024 buckets). They live in the image (AddLabel);
  // the table points to them.
  CNameMap<ScenarioLabel> labels{1024};

  ScenarioLabel* FindLabel(std::string_view name) const { return labels.Find(name); }
  // Adds a label named `name` whose label record is at `offset`, with no
  // message starts yet; null, adding nothing, when the table has the name.
  ScenarioLabel* AddLabel(std::string_view name, int32_t offset);
  // The code offsets where the messages of `label` begin.
  std::span<const int32_t> MessageStarts(const ScenarioLabel& label) const {
    return std::span<const int32_t>(messageStarts_)
        .subspan(label.firstMessageStart, static_cast<size_t>(label.messageStartCount));
  }
  // Appends a message start to `label`; quickest for the label whose starts
  // came last.
  void AddMessageStart(ScenarioLabel& label, int32_t start);
  // Empties code, labels and variable names.
  void ClearImage();

  // Adds many labels at once (loading a file), with the same result as
  // AddLabel for each, in time that does not grow with the table's chains.
  // The image must not change otherwise while one is used.
  class LabelLoader {
   public:
    LabelLoader(CScenarioCompile& image, size_t expected);
    ScenarioLabel* Add(std::string_view name, int32_t offset);
    // Places for the `count` message starts of `label`, the label added
    // last, to be filled in.
    std::span<int32_t> NewMessageStarts(ScenarioLabel& label, size_t count);

   private:
    CScenarioCompile& image_;
    CNameMap<ScenarioLabel>::BulkInserter table_;
  };

  // Reads the record at `offset` into `record`. Returns the bytes consumed
  // (8 + length), or 0 when no whole record starts there (offset outside the
  // code, a negative length or data running past codeLength).
  int32_t ReadRecord(int32_t offset, ScenarioRecord& record) const;

  // --- compiler ---
  // Compiles the main source at `path` (a plain or pipe path) and every file
  // it chains to into this image. Errors go to ".\_error.txt" and to the
  // error list; false only when the main file cannot be opened.
  bool Compile(const std::string& path);
  // Errors of the last compilation, each a line as written to the log
  // (without its line end).
  const std::vector<std::string>& Errors() const { return errors_; }
  int ErrorCount() const { return errorCount_; }
  // The log file ".\_error.txt" (a game path); tools and tests may point it
  // elsewhere or switch it off with an empty path.
  void SetErrorLogPath(std::string path) { errorLogPath_ = std::move(path); }
  // Source text in UTF-8 is converted to Shift-JIS while reading.
  void SetUtf8Sources(bool utf8) { utf8Sources_ = utf8; }
  // Scene export: each SCENE_BEGIN ... SCENE_END stretch is copied to
  // "<folder>/<file>@<label>.txt" (a path on this system). Off by default:
  // scene replay compiles with it off, the tool switches it on.
  void SetSceneExportFolder(std::string folder) { exportFolder_ = std::move(folder); }
  // Runs only the first pass (macros, chaining, analysed text) and returns
  // the analysed text; for benchmarks and tests.
  std::string AnalyseOnly(const std::string& path);

  // Sizes of the compiler's buffers.
  static constexpr int32_t kCodeCapacity = 0xC00000;
  static constexpr int32_t kAnalysedCapacity = 0xC00000;
  static constexpr size_t kMaxTokenLength = 497;

 private:
  struct CompilerState;
  friend struct CompilerState;

  CBlockPool<ScenarioLabel> labelStore_;
  std::vector<int32_t> messageStarts_;

  std::vector<std::string> errors_;
  int errorCount_ = 0;
  std::string errorLogPath_ = ".\\_error.txt";
  bool utf8Sources_ = false;
  std::string exportFolder_;
};

}  // namespace velmora
