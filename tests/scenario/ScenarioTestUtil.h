// Helpers for scenario tests: build images record by record, and record the
// story-screen messages an interpreter sends.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/AppContext.h"
#include "scenario/AdvMessage.h"
#include "scenario/ScenarioCompile.h"
#include "scenario/ScenarioContext.h"
#include "scenario/ScenarioHost.h"

namespace velmora::test {

// Appends records and keeps labels with their message starts as the
// compiler would.
class ImageBuilder {
 public:
  // Writes the type, then the data length, each as four little-endian bytes through Put, and then
  // the raw data bytes, so a record takes 8 + data.size() bytes; Record(5, "ab") adds 10 bytes. It
  // returns *this so calls can be chained.
  ImageBuilder& Record(int32_t type, const std::string& data = "") {
    Put(type);
    Put(static_cast<int32_t>(data.size()));
    code_.insert(code_.end(), data.begin(), data.end());
    return *this;
  }
  ImageBuilder& Label(const std::string& name) {
    // The offset is taken before the label record is written, so it points at the label record
    // itself. The first message start is taken just after that record: on an empty builder,
    // Label("a") gives offset 0 and first start 9.
    LabelEntry label{name, Offset(), {}};
    Record(kRecordLabel, name);
    label.starts.push_back(Offset());
    labels_.push_back(std::move(label));
    return *this;
  }
  // End of a message (69) and its message start.
  ImageBuilder& Page() {
    Record(kRecordEndOfMessage);
    // The start always goes to the most recent label. Before any Label call the record is still
    // written, but no start is kept.
    if (!labels_.empty()) labels_.back().starts.push_back(Offset());
    return *this;
  }
  // Writes a record whose type is the opcode.
  ImageBuilder& Command(int32_t opcode, const std::string& args = "") { return Record(opcode, args); }
  // An expression record: items as {kind, text} pairs.
  ImageBuilder& Expression(int32_t opcode, const std::vector<std::pair<int32_t, std::string>>& items) {
    // Each item becomes a fixed 36-byte entry, so n items give 36 * n bytes of record data.
    return Record(opcode, EncodeItems(items));
  }
  ImageBuilder& Variable(const std::string& name) {
    // Names add no bytes to the code; Build copies them into the image in call order.
    variables_.push_back(name);
    return *this;
  }
  // The current code size, which is where the next record begins; labels and message starts use
  // it.
  int32_t Offset() const { return static_cast<int32_t>(code_.size()); }

  // Labels are added in the order they were made. AddLabel's result is ignored here, so a label
  // the image refuses is left out without any error.
  std::unique_ptr<CScenarioCompile> Build() {
    auto image = std::make_unique<CScenarioCompile>();
    image->code.assign(code_.begin(), code_.end());
    image->codeLength = Offset();
    image->variableNames = variables_;
    for (const LabelEntry& entry : labels_) AddLabel(*image, entry.name, entry.offset, entry.starts);
    return image;
  }

  // Adds a label with its message starts to an image; false when the image
  // has the name.
  static bool AddLabel(CScenarioCompile& image, const std::string& name, int32_t offset,
                       const std::vector<int32_t>& starts = {}) {
    ScenarioLabel* label = image.AddLabel(name, offset);
    // When the image gives no label, no message starts are added either.
    if (!label) return false;
    for (int32_t start : starts) image.AddMessageStart(*label, start);
    return true;
  }

  // Each entry holds the kind as four little-endian bytes, then at most 31 bytes of text. The
  // zeroed buffer leaves the rest zero, so the text is always terminated inside its 32-byte field.
  // For example, {1, "x"} gives 01 00 00 00, then 'x', then 31 zero bytes; longer text is cut at
  // 31 bytes.
  static std::string EncodeItems(const std::vector<std::pair<int32_t, std::string>>& items) {
    std::string data;
    for (const auto& [kind, text] : items) {
      char item[36] = {};
      uint32_t k = static_cast<uint32_t>(kind);
      for (int i = 0; i < 4; ++i) item[i] = static_cast<char>(k >> (8 * i));
      std::memcpy(item + 4, text.data(), std::min<size_t>(text.size(), 31));
      data.append(item, sizeof item);
    }
    return data;
  }

 private:
  void Put(int32_t v) {
    // Writes the least significant byte first whatever the host byte order is. The value goes
    // through uint32_t, so -1 becomes four 0xFF bytes.
    for (int i = 0; i < 4; ++i) code_.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  }
  std::vector<uint8_t> code_;
  // offset is the label record's own position; starts lists the message starts in order, the first
  // one just after the label record.
  struct LabelEntry {
    std::string name;
    int32_t offset;
    std::vector<int32_t> starts;
  };
  std::vector<LabelEntry> labels_;
  std::vector<std::string> variables_;
};

// One recorded SendMessage call; the defaulted == lets a test compare a whole expected list at
// once.
struct SentMessage {
  int32_t code;
  int32_t number;
  std::string data;  // text, "slot/slot/.../animated", "text/target", "<null>" or "<context>"
  bool operator==(const SentMessage&) const = default;
};

// Used by gtest to print a failing message, with the code shown in hex.
inline std::ostream& operator<<(std::ostream& os, const SentMessage& m) {
  return os << "{0x" << std::hex << m.code << std::dec << ", " << m.number << ", \"" << m.data << "\"}";
}

// Registers itself as the story-screen manager while it lives.
class RecordingManager : public IStoryScreenManager {
 public:
  // Saves the manager already installed and puts itself in place; the destructor puts the saved
  // one back, so recorders that overlap must end in the reverse order of their creation.
  RecordingManager() : old_(AppContext().storyScreenManager) { AppContext().storyScreenManager = this; }
  ~RecordingManager() override { AppContext().storyScreenManager = old_; }

  // Turns data into text according to the code: a null pointer, a scene-end context, a character
  // or face record, a choice item, or else a zero-terminated string. It always returns 1.
  int SendMessage(int32_t code, int32_t number, const void* data) override {
    std::string text;
    if (!data) {
      text = "<null>";
    } else if (code == ADVMSG_SCENE_END) {
      text = "<context>";
      endedContext = static_cast<const CScenarioContext*>(data);
    } else if (code == ADVMSG_CHAR || code == ADVMSG_CHAR_PRELOAD || code == ADVMSG_FACE) {
      const auto* r = static_cast<const CharWordRecord*>(data);
      // strnlen is bounded by the slot size, so a full slot with no terminator is still read only
      // inside its array. Each slot adds its text and a "/", and the animated value ends the
      // string.
      for (const auto& slot : r->slots) text += std::string(slot, strnlen(slot, sizeof slot)) + "/";
      text += std::to_string(r->animated);
    } else if (code == ADVMSG_CHOICE_ITEM) {
      const auto* c = static_cast<const ChoiceRecord*>(data);
      text = std::string(c->text) + "/" + c->target;
    } else {
      // Every other code with data is read as zero-terminated text.
      text = static_cast<const char*>(data);
    }
    messages.push_back({code, number, text});
    return 1;
  }

  // Messages are kept in arrival order. endedContext is the context of the last scene end; it is
  // only a pointer and is not owned.
  std::vector<SentMessage> messages;
  const CScenarioContext* endedContext = nullptr;

 private:
  // The manager that was installed when this recorder was made.
  IStoryScreenManager* old_;
};

}  // namespace velmora::test
