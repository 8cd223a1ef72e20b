/*
 * Builds two text views of an image. DumpScenario walks the variables, labels and records without
 * running anything. TraceScenario installs a TraceRecorder as the story-screen manager through
 * ScopedManager and steps a fresh context one record at a time with ExecuteRecord, writing every
 * message as a FormatTraceLine line. After each record the step loop reads the recorder's choice
 * targets and its flags for offered choices and the scene's end, to pick a branch or to stop.
 */
#include "scenario/ScenarioTrace.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "base/AppContext.h"
#include "scenario/AdvMessage.h"
#include "scenario/ScenarioCompile.h"
#include "scenario/ScenarioContext.h"
#include "scenario/ScenarioHost.h"
#include "scenario/ScenarioInterpreter.h"
#include "scenario/ScenarioKeywords.h"

namespace velmora {

namespace {

// Copies a fixed-size char field up to its first null byte, or the whole field when it has none,
// so an unterminated field never reads past its array.
std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// Empty text is written as \N, the same mark used for no data.
std::string TextOrNone(const std::string& text) { return text.empty() ? "\\N" : EscapeTraceText(text); }

class TraceRecorder : public IStoryScreenManager {
 public:
  // Every message is recorded and answered with 1. A choice begin empties the target list and each
  // later choice item appends to it, so targets[i] is the label of the i-th offered choice, the
  // index that options.choices refers to.
  int SendMessage(int32_t code, int32_t number, const void* data) override {
    if (code == ADVMSG_CHOICE_ITEM && data) {
      const auto* choice = static_cast<const ChoiceRecord*>(data);
      targets.push_back(Field(choice->target, sizeof choice->target));
    }
    if (code == ADVMSG_CHOICE_BEGIN) {
      targets.clear();
      choicesOffered = true;
    }
    if (code == ADVMSG_SCENE_END) sceneEnded = true;
    out += FormatTraceLine(code, number, data) + "\n";
    return 1;
  }

  std::string out;
  std::vector<std::string> targets;
  bool choicesOffered = false;
  bool sceneEnded = false;
};

class ScopedManager {
 public:
  explicit ScopedManager(IStoryScreenManager* manager) : old_(AppContext().storyScreenManager) {
    AppContext().storyScreenManager = manager;
  }
  ~ScopedManager() { AppContext().storyScreenManager = old_; }

 private:
  IStoryScreenManager* old_;
};

// Names the built-in record types. Any other type goes to KeywordOfOpcode, whose null outside the
// keyword range makes the caller print the bare number.
const char* RecordTypeName(int32_t type) {
  switch (type) {
    case kRecordText:
      return "text";
    case kRecordChoiceTarget:
      return "choice-target";
    case kRecordSpeaker:
      return "speaker";
    case kRecordTextRun:
      return "text-run";
    case kRecordEndOfMessage:
      return "end-of-message";
    case kRecordClear:
      return "clear";
    case kRecordLabel:
      return "label";
  }
  return KeywordOfOpcode(type);
}

// Expression records list their items as escaped text with the kind in parentheses, separated by
// spaces. Other records print their data as text, or \N when it is empty.
std::string DescribeRecord(const ScenarioRecord& record) {
  switch (record.type) {
    case 110:  // IF
    case 111:  // PARAMATER
    case 112:  // PARAMATAR
    case 113: {
      std::string text;
      for (const ExpressionItem& item : DecodeExpressionItems(record.data)) {
        if (!text.empty()) text += ' ';
        text += EscapeTraceText(Field(item.text, sizeof item.text)) + "(" + std::to_string(item.kind) + ")";
      }
      return text;
    }
    case 115:  // JUMP: the number of choices
      // The first byte is read as signed: a byte of 3 gives "3 choices" and a byte of 0xFF gives
      // "-1 choices".
      return record.data.empty() ? "\\N" : std::to_string(static_cast<int8_t>(record.data[0])) + " choices";
  }
  return TextOrNone(record.data);
}

}  // namespace

std::string FormatTraceLine(int32_t code, int32_t number, const void* data) {
  const char* name = AdvMessageName(code);
  char hex[16];
  // Codes that AdvMessageName does not know print as hex. 16 bytes hold "0x", eight digits and the
  // terminator.
  if (!name) {
    std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(code));
    name = hex;
  }
  std::string text;
  // The scene-end message is written as \N whatever its data. Other pointers are read as the
  // record type their code carries, and any remaining code as a C string.
  if (!data || code == ADVMSG_SCENE_END) {
    text = "\\N";
  } else if (code == ADVMSG_CHAR || code == ADVMSG_CHAR_PRELOAD || code == ADVMSG_FACE) {
    const auto* record = static_cast<const CharWordRecord*>(data);
    for (const auto& slot : record->slots) text += EscapeTraceText(Field(slot, sizeof slot)) + "/";
    text += std::to_string(record->animated);
  } else if (code == ADVMSG_CHOICE_ITEM) {
    const auto* choice = static_cast<const ChoiceRecord*>(data);
    text = EscapeTraceText(Field(choice->text, sizeof choice->text)) + "/" +
           EscapeTraceText(Field(choice->target, sizeof choice->target));
  } else {
    text = TextOrNone(static_cast<const char*>(data));
  }
  return std::string(name) + "\t" + std::to_string(number) + "\t" + text;
}

std::string EscapeTraceText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string DumpScenario(const CScenarioCompile& image) {
  std::string out = "VARIABLES\t" + std::to_string(image.variableNames.size()) + "\n";
  for (const std::string& name : image.variableNames) out += "  " + EscapeTraceText(name) + "\n";
  out += "LABELS\t" + std::to_string(image.labels.Count()) + "\n";
  image.labels.ForEach([&](std::string_view, const ScenarioLabel* label) {
    out += "  " + EscapeTraceText(label->name) + "\toffset " + std::to_string(label->offset) + "\tmessages";
    for (int32_t start : image.MessageStarts(*label)) {
      out += ' ';
      out += std::to_string(start);
    }
    out += "\n";
  });
  out += "RECORDS\t" + std::to_string(image.codeLength) + " bytes\n";
  ScenarioRecord record;
  int32_t offset = 0;
  while (offset < image.codeLength) {
    // ReadRecord returns 0 when the code ends inside the record. The loop stops there, because the
    // offset could not advance.
    int32_t size = image.ReadRecord(offset, record);
    if (size == 0) {
      out += "  " + std::to_string(offset) + "\t(broken record: the code ends inside it)\n";
      break;
    }
    const char* name = RecordTypeName(record.type);
    std::string type = name ? name : std::to_string(record.type);
    out += "  " + std::to_string(offset) + "\t" + type + "\t" + std::to_string(record.length) + "\t" +
           DescribeRecord(record) + "\n";
    offset += size;
  }
  return out;
}

TraceResult TraceScenario(std::unique_ptr<CScenarioCompile> image, const TraceOptions& options) {
  TraceResult result;
  TraceRecorder recorder;
  ScopedManager scoped(&recorder);
  CScenarioContext context(std::move(image));
  context.SetStoresProgress(false);
  size_t nextChoice = 0;
  int64_t limit = options.limit;
  if (!options.from.empty()) {
    // Placed there as a warped run is: no jump, so no message.
    if (const ScenarioLabel* label = context.Image().FindLabel(options.from)) {
      context.position = label->offset;
    } else {
      result.error = "no label " + options.from;
      // With a missing label, limit stays at 0, so no record runs. END, the variables and the read
      // counts are still written, and the error is set.
      limit = 0;
    }
  }
  for (int64_t executed = 0; executed < limit; ++executed) {
    if (context.position >= context.Image().codeLength) break;
    bool stop = ExecuteRecord(context);
    // Checked after the record runs, so the scene-end line itself is in the output.
    if (recorder.sceneEnded) break;
    // A record that does not stop, or stops without offering choices, is answered by running the
    // next record, as a click or an elapsed timer would.
    if (!stop || !recorder.choicesOffered) continue;
    recorder.choicesOffered = false;
    if (recorder.targets.empty()) continue;
    // Choices are taken in order from options.choices. Once they run out, choice 0 is taken each
    // time.
    int choice = nextChoice < options.choices.size() ? options.choices[nextChoice] : 0;
    ++nextChoice;
    if (choice < 0 || static_cast<size_t>(choice) >= recorder.targets.size()) {
      result.error = "choice " + std::to_string(choice) + " is out of range (" +
                     std::to_string(recorder.targets.size()) + " choices offered)";
      break;
    }
    JumpToLabel(context, recorder.targets[static_cast<size_t>(choice)]);
  }
  recorder.out += "END\n";
  auto variables = [&](std::string_view, const ScriptVariable* v) {
    recorder.out += "VAR\t" + EscapeTraceText(v->name) + "\t" + std::to_string(v->value) + "\n";
  };
  context.Locals().ForEach(variables);
  context.Globals().ForEach(variables);
  context.Image().labels.ForEach([&](std::string_view, const ScenarioLabel* label) {
    recorder.out += "READ\t" + EscapeTraceText(label->name) + "\t" + std::to_string(label->readCount) + "\n";
  });
  result.output = std::move(recorder.out);
  return result;
}

}  // namespace velmora
