/*
 * Executes compiled scenario records by turning each into messages for the story-screen manager
 * held in the program context, while control-flow commands move the context's position instead.
 * RunScenario descends to the innermost nested context and calls ExecuteRecord, which reads one
 * record with NextRecord and hands it to Act. Act handles the type in its own switch or through
 * kPlainCommands and returns whether the run must stop. UpcomingPictures reads ahead from the same
 * position without moving it, and JumpToLabel and StartSceneReplay redirect or replace the
 * innermost context. With no story-screen manager nothing is sent and no record runs.
 */
#include "scenario/ScenarioInterpreter.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "base/AppContext.h"
#include "scenario/AdvMessage.h"
#include "scenario/MapTable.h"
#include "scenario/ProgressFiles.h"
#include "scenario/ScenarioCompile.h"
#include "scenario/ScenarioContext.h"
#include "scenario/ScenarioHost.h"

namespace velmora {

namespace {

// Opcodes of the commands that act (opcode = 101 + keyword index).
enum Opcode : int32_t {
  OP_CG = 101,
  OP_CG_PRELOAD = 102,
  OP_CG_BG = 103,
  OP_CG_BG_PRELOAD = 104,
  OP_CG_ET = 105,
  OP_BGMOVIE = 106,
  OP_CHAR_ET = 107,
  OP_CHAR_ANI = 108,
  OP_IF = 110,
  OP_PARAMATER = 111,
  OP_PARAMATAR = 112,
  OP_PARAMETER = 113,
  OP_GOTO = 114,
  OP_JUMP = 115,
  OP_CHAR = 121,
  OP_CHAR_PRELOAD = 123,
  OP_GOTOTEXT = 124,
  OP_FACE = 155,
  OP_MAP = 156,
  OP_END = 160,
  OP_MESSAGEBOX = 238,
  OP_CHIPIMAGELOAD = 239,
  OP_CHIPIMAGEANIMATIONLOAD = 240,
  OP_SCENETITLE = 291,
};

// Whether a plain command's message carries the record's argument text or a null data pointer.
enum class Data { kArgs, kNull };
// How a plain command's number argument is made: a fixed 0, 1 or 2, or the argument text read by
// ScriptAtoi.
enum class Number { kZero, kOne, kTwo, kAtoi };

// Commands that only send one message.
struct PlainCommand {
  int32_t opcode;
  int32_t code;
  Number number;
  Data data;
  // Returned by Act after the send, so true ends the current RunScenario call.
  bool stop;
};

// Searched only after Act's switch finds no case; no opcode handled by the switch appears here.
// Some opcodes share a message and differ only in number, as 257 to 259 send ADVMSG_INTERVAL with
// 0, 1 and 2.
constexpr PlainCommand kPlainCommands[] = {
    {102, ADVMSG_PRELOAD, Number::kZero, Data::kArgs, false},
    {103, ADVMSG_CG_BG, Number::kOne, Data::kArgs, false},
    {104, ADVMSG_PRELOAD, Number::kOne, Data::kArgs, false},
    {105, ADVMSG_CG_ET, Number::kAtoi, Data::kArgs, false},
    {106, ADVMSG_BGMOVIE, Number::kZero, Data::kArgs, false},
    {107, ADVMSG_CHAR_ET, Number::kAtoi, Data::kArgs, false},
    {117, ADVMSG_SOUND, Number::kAtoi, Data::kArgs, false},
    {118, ADVMSG_SOUNDSTOP, Number::kZero, Data::kArgs, false},
    {119, ADVMSG_SE, Number::kZero, Data::kArgs, false},
    {120, ADVMSG_WAIT, Number::kAtoi, Data::kNull, true},
    {122, ADVMSG_CHARCLEAR, Number::kOne, Data::kArgs, false},
    {153, ADVMSG_SHAKE, Number::kZero, Data::kArgs, false},
    {154, ADVMSG_FLASH, Number::kZero, Data::kArgs, true},
    {163, ADVMSG_VOICE, Number::kZero, Data::kArgs, false},
    {180, ADVMSG_CHARMOVE, Number::kOne, Data::kArgs, false},
    {187, ADVMSG_WAIT, Number::kAtoi, Data::kNull, true},
    {231, ADVMSG_MOVIE, Number::kZero, Data::kArgs, true},
    {233, ADVMSG_SE, Number::kOne, Data::kArgs, false},
    {234, ADVMSG_SESTOP, Number::kZero, Data::kArgs, false},
    {235, ADVMSG_FILTER, Number::kOne, Data::kArgs, false},
    {236, ADVMSG_FILTER, Number::kZero, Data::kArgs, false},
    {237, ADVMSG_SETBASEFILL, Number::kZero, Data::kArgs, false},
    {241, ADVMSG_CHIPIMAGESHOW, Number::kZero, Data::kArgs, false},
    {242, ADVMSG_CHIPIMAGEHIDE, Number::kZero, Data::kArgs, false},
    {243, ADVMSG_CHIPIMAGEMOVE, Number::kZero, Data::kArgs, false},
    {244, ADVMSG_CHIPIMAGEANIMATIONSET, Number::kZero, Data::kArgs, false},
    {245, ADVMSG_MASKSCALEOUT, Number::kZero, Data::kArgs, false},
    {246, ADVMSG_MASKSCALEIN, Number::kZero, Data::kArgs, false},
    {247, ADVMSG_CAMERA, Number::kZero, Data::kArgs, false},
    {248, ADVMSG_ACTIVEADVSTAGECHANGE, Number::kZero, Data::kArgs, false},
    {249, ADVMSG_ADVSTAGESHOW, Number::kZero, Data::kArgs, false},
    {250, ADVMSG_ADVSTAGEHIDE, Number::kZero, Data::kArgs, false},
    {251, ADVMSG_ADVSTAGEFADETIME, Number::kZero, Data::kArgs, false},
    {252, ADVMSG_ADVSTAGESETMAGNIFICATION, Number::kZero, Data::kArgs, false},
    {253, ADVMSG_ADVSTAGESETPOS, Number::kZero, Data::kArgs, false},
    {254, ADVMSG_ADVSTAGESETALPHAMASK, Number::kZero, Data::kArgs, false},
    {255, ADVMSG_ADVSTAGESETMOVETIME, Number::kZero, Data::kArgs, false},
    {256, ADVMSG_ADVSTAGESETMOVETYPE, Number::kZero, Data::kArgs, false},
    {257, ADVMSG_INTERVAL, Number::kZero, Data::kArgs, true},
    {258, ADVMSG_INTERVAL, Number::kOne, Data::kArgs, true},
    {259, ADVMSG_INTERVAL, Number::kTwo, Data::kArgs, true},
    {260, ADVMSG_CHARASELMAP, Number::kZero, Data::kArgs, true},
    {261, ADVMSG_MESSENGER_ARRIVING, Number::kZero, Data::kArgs, false},
    {262, ADVMSG_MESSENGER_ARRIVING_HIDE, Number::kZero, Data::kArgs, false},
    {263, ADVMSG_MESSENGER_SHOW, Number::kZero, Data::kArgs, false},
    {264, ADVMSG_MESSENGER_HIDE, Number::kZero, Data::kArgs, false},
    {265, ADVMSG_OTARGET, Number::kZero, Data::kArgs, true},
    {266, ADVMSG_DAY, Number::kZero, Data::kNull, false},
    {267, ADVMSG_EVENING, Number::kZero, Data::kNull, false},
    {268, ADVMSG_NIGHT, Number::kZero, Data::kNull, false},
    {269, ADVMSG_FIN, Number::kZero, Data::kNull, true},
    {270, ADVMSG_CAPTER_OP, Number::kZero, Data::kNull, true},
    {271, ADVMSG_CAPTER_1ST, Number::kZero, Data::kNull, true},
    {272, ADVMSG_CAPTER_2ND, Number::kZero, Data::kNull, true},
    {273, ADVMSG_CAPTER_3RD, Number::kZero, Data::kNull, true},
    {274, ADVMSG_CAPTER_4TH, Number::kZero, Data::kNull, true},
    {275, ADVMSG_CAPTER_5TH, Number::kZero, Data::kNull, true},
    {276, ADVMSG_CAPTER_SH, Number::kZero, Data::kNull, true},
    {277, ADVMSG_CAPTER_SY, Number::kZero, Data::kNull, true},
    {278, ADVMSG_CAPTER_MI, Number::kZero, Data::kNull, true},
    {279, ADVMSG_CAPTER_YU, Number::kZero, Data::kNull, true},
    {280, ADVMSG_EMO_NOTE, Number::kZero, Data::kArgs, false},
    {281, ADVMSG_EMO_PARTICLE1, Number::kZero, Data::kArgs, false},
    {282, ADVMSG_EMO_QUESTION, Number::kZero, Data::kArgs, false},
    {283, ADVMSG_EMO_INDIGNATION1, Number::kZero, Data::kArgs, false},
    {284, ADVMSG_EMO_INDIGNATION2, Number::kZero, Data::kArgs, false},
    {285, ADVMSG_EMO_SWEAT1, Number::kZero, Data::kArgs, false},
    {286, ADVMSG_EMO_SWEAT2, Number::kZero, Data::kArgs, false},
    {287, ADVMSG_EMO_SIGH, Number::kZero, Data::kArgs, false},
    {288, ADVMSG_EMO_THUNDER, Number::kZero, Data::kArgs, false},
    {289, ADVMSG_EMO_GLAD, Number::kZero, Data::kArgs, false},
    {290, ADVMSG_EMO_DELETE, Number::kZero, Data::kArgs, false},
    {292, ADVMSG_WINDOWHIDE, Number::kZero, Data::kArgs, false},
};

const PlainCommand* FindPlainCommand(int32_t opcode) {
  for (const PlainCommand& c : kPlainCommands) {
    if (c.opcode == opcode) return &c;
  }
  // Act treats an opcode missing from the table as having no action.
  return nullptr;
}

AdvMessageTap& Tap() {
  // A function-local static, so the tap exists on first use; SetAdvMessageTap replaces it in
  // place.
  static AdvMessageTap tap;
  return tap;
}

int Send(int32_t code, int32_t number, const void* data) {
  IStoryScreenManager* manager = AppContext().storyScreenManager;
  // Without a manager the tap sees nothing either, and the caller gets 0 as for an unhandled
  // message.
  if (!manager) return 0;
  if (Tap()) Tap()(code, number, data);
  return manager->SendMessage(code, number, data);
}

// Words of an argument text, cut at single spaces; empty words are skipped.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t start = 0;
  // Using <= lets the last word, which has no space after it, be taken. For "a  b" the cuts give
  // "a", an empty word that is skipped, and "b"; empty text gives no words.
  while (start <= text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

void CopyField(char* field, size_t fieldSize, std::string_view text) {
  // fieldSize must be at least 1: the copy is cut to fieldSize - 1 bytes so the terminator always
  // fits.
  size_t n = std::min(text.size(), fieldSize - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

CharWordRecord MakeCharWordRecord(std::string_view args, bool animated) {
  CharWordRecord record;
  static constexpr int kSlotOfWord[6] = {0, 2, 1, 3, 4, 5};  // second and third words swap places
  std::vector<std::string_view> words = Words(args);
  // Words past the sixth are dropped; with fewer words the remaining slots keep what
  // CharWordRecord starts with.
  for (size_t i = 0; i < words.size() && i < 6; ++i)
    CopyField(record.slots[kSlotOfWord[i]], sizeof record.slots[0], words[i]);
  record.animated = animated ? 1 : 0;
  return record;
}

// Reads the record at the position into `record` and advances; at a spot
// where no whole record starts the position goes to the end of the code.
bool NextRecord(CScenarioContext& context, ScenarioRecord& record) {
  // A size of 0 means no whole record starts at the position.
  int32_t size = context.Image().ReadRecord(context.position, record);
  if (size == 0) {
    // Moving to at least codeLength makes RunScenario treat the context as finished instead of
    // rereading the same spot; a position already past the end stays.
    context.position = std::max(context.position, context.Image().codeLength);
    return false;
  }
  context.position += size;
  return true;
}

void PresentJumpChoices(CScenarioContext& context, std::string_view data) {
  // The choice count is the first data byte read as signed; empty data or a negative byte gives
  // zero choices.
  int32_t count = data.empty() ? 0 : static_cast<int8_t>(data[0]);
  if (count < 0) count = 0;
  Send(ADVMSG_CHOICE_BEGIN, count, nullptr);
  ScenarioRecord caption, target;
  // Each choice consumes the next two records, a caption and a target, so they never run as
  // ordinary records; a record of another type leaves that field as ChoiceRecord sets it.
  for (int32_t i = 0; i < count; ++i) {
    ChoiceRecord choice;
    // When the code runs out the remaining items are never sent, though CHOICE_BEGIN already
    // announced them.
    if (!NextRecord(context, caption)) return;
    if (caption.type == kRecordText) CopyField(choice.text, sizeof choice.text, caption.data);
    if (!NextRecord(context, target)) return;
    if (target.type == kRecordChoiceTarget) CopyField(choice.target, sizeof choice.target, target.data);
    Send(ADVMSG_CHOICE_ITEM, i, &choice);
  }
}

void PresentMapChoices(std::string_view name) {
  std::vector<std::string> destinations = LoadMapDestinations(name);
  Send(ADVMSG_CHOICE_BEGIN, static_cast<int32_t>(destinations.size()), nullptr);
  for (size_t i = 0; i < destinations.size(); ++i) {
    ChoiceRecord choice;
    CopyField(choice.text, sizeof choice.text, destinations[i]);
    CopyField(choice.target, sizeof choice.target, destinations[i]);
    Send(ADVMSG_CHOICE_ITEM, static_cast<int32_t>(i), &choice);
  }
  Send(ADVMSG_WAIT_CLICK, 0, nullptr);
}

// Acts on the record held in context.record; returns the stop flag.
bool Act(CScenarioContext& context) {
  const std::string& data = context.record.data;
  const char* args = data.c_str();
  switch (context.record.type) {
    case kRecordText:
    case kRecordTextRun:
      Send(ADVMSG_TEXT, 0, args);
      return false;
    case kRecordSpeaker:
      Send(ADVMSG_SPEAKER, 0, args);
      return false;
    case kRecordEndOfMessage:
      // The message is marked read before the click wait is sent.
      context.MarkMessageRead();
      Send(ADVMSG_WAIT_CLICK, 0, nullptr);
      return true;
    case kRecordClear:
      Send(ADVMSG_CLEAR_TEXT, 0, nullptr);
      return false;
    case kRecordLabel:
      context.SetLabel(data);
      return false;
    case OP_CG: {
      Send(ADVMSG_CG, 1, args);
      std::vector<std::string_view> words = Words(data);
      // The first word names the picture unlocked; progress is saved only for a context that
      // stores it.
      if (!words.empty()) context.UnlockCg(words[0]);
      if (context.StoresProgress()) SaveProgress(context);
      return false;
    }
    case OP_CHAR_ANI:
    case OP_CHAR: {
      // OP_CHAR_ANI differs from OP_CHAR only in the animated flag of the record.
      CharWordRecord record = MakeCharWordRecord(data, context.record.type == OP_CHAR_ANI);
      Send(ADVMSG_CHAR, 1, &record);
      return false;
    }
    case OP_CHAR_PRELOAD: {
      CharWordRecord record = MakeCharWordRecord(data, false);
      Send(ADVMSG_CHAR_PRELOAD, 1, &record);
      return false;
    }
    case OP_FACE: {
      CharWordRecord record = MakeCharWordRecord(data, false);
      Send(ADVMSG_FACE, 1, &record);
      return false;
    }
    case OP_IF: {
      std::vector<ExpressionItem> items = DecodeExpressionItems(data);
      // A false condition consumes the next record without acting on it, so IF guards exactly one
      // record; at the end of the code NextRecord leaves the position there.
      if (context.Evaluate(items.data(), items.size()) == 0) {
        ScenarioRecord skipped;
        NextRecord(context, skipped);
      }
      return false;
    }
    case OP_PARAMATER:
    case OP_PARAMATAR:
    case OP_PARAMETER: {
      std::vector<ExpressionItem> items = DecodeExpressionItems(data);
      if (items.empty()) return false;
      int32_t value = context.Evaluate(items.data(), items.size());
      // The first expression item names the variable; strnlen bounds the name by its field because
      // the text need not be terminated inside it.
      context.SetVariable(std::string_view(items[0].text, strnlen(items[0].text, sizeof items[0].text)), value);
      return false;
    }
    case OP_GOTO:
    case OP_GOTOTEXT:
      JumpToLabel(context, data);
      return false;
    case OP_JUMP:
      // The run goes on; the choices are read out of the code stream itself.
      PresentJumpChoices(context, data);
      return false;
    case OP_MAP:
      PresentMapChoices(data);
      // Unlike JUMP this stops the run, after the destinations are offered and a click wait is
      // sent.
      return true;
    case OP_END:
      // The context itself is the message data, sent before Rewind is called on it.
      Send(ADVMSG_SCENE_END, 0, &context);
      context.Rewind();
      return true;
    case OP_MESSAGEBOX:
      ShowScenarioMessageBox("mbyes", data);
      return false;
    case OP_CHIPIMAGELOAD:
    case OP_CHIPIMAGEANIMATIONLOAD: {
      // For these two commands the second word, not the first, is the picture unlocked.
      Send(context.record.type == OP_CHIPIMAGELOAD ? ADVMSG_CHIPIMAGELOAD : ADVMSG_CHIPIMAGEANIMATIONLOAD, 0, args);
      std::vector<std::string_view> words = Words(data);
      if (words.size() >= 2) context.UnlockCg(words[1]);
      return false;
    }
    case OP_SCENETITLE:
      context.SetSceneTitle(data);
      return false;
  }
  // Only opcodes without a case above get here.
  if (const PlainCommand* c = FindPlainCommand(context.record.type)) {
    int32_t number = 0;
    switch (c->number) {
      case Number::kZero:
        number = 0;
        break;
      case Number::kOne:
        number = 1;
        break;
      case Number::kTwo:
        number = 2;
        break;
      case Number::kAtoi:
        number = ScriptAtoi(data);
        break;
    }
    Send(c->code, number, c->data == Data::kArgs ? args : nullptr);
    return c->stop;
  }
  return false;  // types and opcodes without action are passed over
}

}  // namespace

void SetAdvMessageTap(AdvMessageTap tap) { Tap() = std::move(tap); }

bool ExecuteRecord(CScenarioContext& context) {
  // Without a manager no record is read, so the position does not move.
  if (!AppContext().storyScreenManager) return false;
  // Resetting before reading and after acting means Act sees only this record's fields and no data
  // outlives the step.
  context.record = ScenarioRecord{};
  if (!NextRecord(context, context.record)) return false;
  bool stop = Act(context);
  context.record = ScenarioRecord{};
  return stop;
}

bool RunScenario(CScenarioContext& context) {
  if (!AppContext().storyScreenManager) return false;
  CScenarioContext* current = &context;
  for (;;) {
    // Any context on the way down that is paused or at its end stops the run with false, even when
    // a context nested below it has records left.
    if (current->paused || current->position >= current->Image().codeLength) return false;
    if (!current->Nested()) break;
    current = current->Nested();
  }
  // At most kMaxRecordsPerRun records run per call: true when one asks to stop or the end is
  // reached after at least one ran, false when the budget runs out without a stop.
  for (int executed = 0; executed < kMaxRecordsPerRun; ++executed) {
    if (current->position >= current->Image().codeLength) return executed > 0;
    if (ExecuteRecord(*current)) return true;
  }
  return false;
}

std::vector<UpcomingPicture> UpcomingPictures(const CScenarioContext& context, int pages) {
  const CScenarioContext* current = &context;
  while (current->Nested()) current = current->Nested();
  std::vector<UpcomingPicture> pictures;
  const CScenarioCompile& image = current->Image();
  int32_t position = current->position;
  ScenarioRecord record;
  // Reading stops after kLookAheadRecords records, once `pages` end-of-message records have
  // passed, or at the end of the code or an unreadable record; with pages 1 it stops right after
  // the first end-of-message record. Records are read in file order, so one an IF would skip is
  // still counted.
  for (int n = 0; n < kLookAheadRecords && pages > 0 && position < image.codeLength; ++n) {
    const int32_t size = image.ReadRecord(position, record);
    if (size == 0) break;
    position += size;
    switch (record.type) {
      case kRecordEndOfMessage:
        --pages;
        break;
      case OP_CG:
      case OP_CG_PRELOAD:
      case OP_CG_BG:
      case OP_CG_BG_PRELOAD: {
        const bool background = record.type == OP_CG_BG || record.type == OP_CG_BG_PRELOAD;
        std::vector<std::string_view> words = Words(record.data);
        if (!words.empty())
          pictures.push_back(
              {background ? UpcomingPicture::kBackground : UpcomingPicture::kEvent, std::string(words[0]), {}});
        break;
      }
      case OP_CHAR:
      case OP_CHAR_ANI:
      case OP_CHAR_PRELOAD:
      case OP_FACE:
        // Built as Act builds it, so the prediction matches what the message will carry.
        pictures.push_back(
            {UpcomingPicture::kCharacter, std::string(), MakeCharWordRecord(record.data, record.type == OP_CHAR_ANI)});
        break;
      case OP_GOTO:
      case OP_GOTOTEXT:
      case OP_JUMP:
      case OP_MAP:
      case OP_END:
        // Control may leave the straight line here, so nothing past it is predicted.
        return pictures;
      default:
        break;
    }
  }
  return pictures;
}

bool JumpToLabel(CScenarioContext& context, std::string_view fullName) {
  CScenarioContext* target = &context;
  while (target->Nested()) target = target->Nested();
  // The label is looked up in the innermost context's image, and only that context moves; an
  // unknown label changes nothing and sends no clear.
  const ScenarioLabel* label = target->Image().FindLabel(fullName);
  if (!label) return false;
  Send(ADVMSG_CLEAR_TEXT, 0, nullptr);
  target->position = label->offset;
  return true;
}

void StartSceneReplay(CScenarioContext& main, std::unique_ptr<CScenarioCompile> image) {
  // An existing nested context is destroyed before the new one takes its place.
  main.DestroyNested();
  main.SetNested(std::make_unique<CScenarioContext>(std::move(image)));
}

bool StartSceneReplay(CScenarioContext& main, const std::string& sourcePath) {
  auto image = std::make_unique<CScenarioCompile>();
  // A missing source leaves an image without code: nothing is nested then.
  if (!image->Compile(sourcePath)) return false;
  StartSceneReplay(main, std::move(image));
  return true;
}

bool StartSceneReplay(const std::string& sourcePath) {
  CScenarioContext* main = AppContext().scriptContext;
  // False when the program context holds no script context.
  return main && StartSceneReplay(*main, sourcePath);
}

}  // namespace velmora
