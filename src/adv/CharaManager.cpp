/*
 * Owns the character frames and turns scenario messages into work on them. OnMessage routes show,
 * preload, move, clear and emotion commands, each of which finds its frame by case-insensitive
 * name, and keeps the settings that later shows use: filter, time of day and the next fade time.
 * After each show, move or clear the depth rule is applied again, deriving every frame's
 * visibility, scale and y offset from its z, close-up flag and the camera and re-sorting the
 * frames; the depth phase repeats this while any frame fades or moves. DrawTree swaps the device
 * camera for the manager's own while the frames draw. WriteBlock and ReadBlock save and restore
 * the time of day and each shown frame, and ReadBlock checks the whole block before it changes
 * anything.
 */
#include "adv/CharaManager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "adv/CharaFrame.h"
#include "adv/InfoLayer.h"
#include "base/AppContext.h"
#include "base/AppTime.h"
#include "gfx/GraphicsDevice.h"
#include "gfx/TextureCache.h"
#include "layer/LayerIds.h"
#include "layer/LayerManager.h"
#include "platform/ByteOrder.h"
#include "res/CsvTable.h"
#include "scenario/ScenarioContext.h"
#include "scenario/ScenarioHost.h"

namespace velmora {

namespace {

// Shift-JIS texts of the boxes.
// "キャラロード失敗\n[%s]"
constexpr const char kCharaLoadFailed[] = "\x83\x4C\x83\x83\x83\x89\x83\x8D\x81\x5B\x83\x68\x8E\xB8\x94\x73\n[%s]";
// "エモーション用コマンドの引数の個数が違います。"
constexpr const char kEmotionWordsWrong[] =
    "\x83\x47\x83\x82\x81\x5B\x83\x56\x83\x87\x83\x93\x97\x70\x83\x52\x83\x7D\x83\x93\x83\x68\x82\xCC\x88\xF8"
    "\x90\x94\x82\xCC\x8C\xC2\x90\x94\x82\xAA\x88\xE1\x82\xA2\x82\xDC\x82\xB7\x81\x42";
// "エモーションコマンドの指定されたキャラはありません。"
constexpr const char kEmotionNoChara[] =
    "\x83\x47\x83\x82\x81\x5B\x83\x56\x83\x87\x83\x93\x83\x52\x83\x7D\x83\x93\x83\x68\x82\xCC\x8E\x77\x92\xE8"
    "\x82\xB3\x82\xEA\x82\xBD\x83\x4C\x83\x83\x83\x89\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42";

// Only ASCII letters are folded, so every other byte must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

void ShowCharaLoadFailed(const std::string& path) {
  // The buffer is the format's size plus the path's, which suffices because the two-byte "%s" is
  // replaced by the path.
  std::vector<char> text(sizeof kCharaLoadFailed + path.size());
  std::snprintf(text.data(), text.size(), kCharaLoadFailed, path.c_str());
  ShowScenarioMessageBox("mbyes", text.data());
}

// A null text parameter reads as an empty string, which SplitWords turns into no words.
const char* TextOf(LayerParam a2) { return a2 ? reinterpret_cast<const char*>(a2) : ""; }

void PutFloat(std::vector<uint8_t>& out, float value) {
  uint32_t bits;
  // The float's bits go out unchanged as a 4-byte field, the form ReadBlock reads back with
  // reader.Float.
  std::memcpy(&bits, &value, sizeof bits);
  platform::PutField(out, bits, 4);
}

bool ReadFloat(platform::FieldReader& reader, float& value, std::string_view name) {
  if (!reader.Float(value, name)) return false;
  // A stored value that is infinite, NaN or larger than 1e7 in size fails the whole block.
  return std::isfinite(value) && std::fabs(value) <= 1.0e7f;
}

// -1 means no mark; any other kind must lie in the emotion message range.
bool IsEmotionKind(int32_t kind) { return kind == -1 || (kind >= ADVMSG_EMO_NOTE && kind <= ADVMSG_EMO_GLAD); }

bool IsTimeOfDay(std::string_view name) { return name == "day" || name == "evening" || name == "night"; }

}  // namespace

CCharaManager::CCharaManager(CFrameLayer* parent, int id) : CFrameLayer(parent, id) {
  SetName("CCharaManager");
  SetOpacity(255);
  SetVisible(true);
  SetEnable(true);
  for (int i = 0; i < kFrameCount; ++i) frames_[i] = new CCharaFrame(this, i);
  LoadYOffsets();
  // The rule runs once here so each frame has a scale and visibility before any show.
  ApplyDepthRule();
}

CCharaManager::~CCharaManager() = default;

void CCharaManager::LoadYOffsets() {
  CCsvTable table;
  // Without the table every name gets a y offset of 0.
  if (!table.Load(kYOffsetTable)) return;
  for (int row = 0; row < table.RowCount(); ++row) {
    std::string_view name = table.CellText(row, 0);
    // Rows with an empty name are skipped; for duplicate names YOffsetOf returns the first row's
    // value.
    if (name.empty()) continue;
    yOffsets_.emplace_back(std::string(name), table.CellInt(row, 1));
  }
}

int CCharaManager::YOffsetOf(std::string_view name) const {
  for (const auto& [key, offset] : yOffsets_) {
    if (EqualNoCase(key, name)) return offset;
  }
  return 0;
}

CInfoLayer* CCharaManager::Settings() const {
  CLayerManager* manager = AppContext().layerManager;
  return manager ? dynamic_cast<CInfoLayer*>(manager->FindScreen(kIdInfoLayer)) : nullptr;
}

int CCharaManager::EffectSkip() const {
  CInfoLayer* settings = Settings();
  return settings ? settings->Settings().effectSkip : 0;
}

std::vector<std::string_view> CCharaManager::SplitWords(std::string_view text) {
  std::vector<std::string_view> words;
  size_t start = 0;
  // Runs of spaces and spaces at either end give no empty words: "a  b " gives "a" and "b". The
  // views point into text, which must outlive them.
  while (start <= text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

bool CCharaManager::IsWholeNumber(std::string_view word) {
  // An optional leading '-' then one or more digits: "-12" passes, while "", "-", "+1" and "1.5"
  // fail.
  size_t i = !word.empty() && word[0] == '-' ? 1 : 0;
  if (i >= word.size()) return false;
  for (; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return false;
  }
  return true;
}

namespace {

// A whole number clamped to the int range.
int WholeValue(std::string_view word) {
  long long value = 0;
  bool negative = !word.empty() && word[0] == '-';
  for (size_t i = negative ? 1 : 0; i < word.size(); ++i) {
    // Digits are used as they stand, so the word must already pass IsWholeNumber.
    value = value * 10 + (word[i] - '0');
    if (value > 0x7FFFFFFFLL) {
      // Once the value passes 2147483647 it becomes 2147483648 and reading stops: a negative word
      // then gives -2147483648, and a positive one is cut to 2147483647 below.
      value = 0x80000000LL;
      break;
    }
  }
  if (negative) value = -value;
  if (value > 0x7FFFFFFFLL) value = 0x7FFFFFFFLL;
  return static_cast<int>(value);
}

}  // namespace

bool CCharaManager::ParseMove(const char* text, MoveCommand& out) {
  std::vector<std::string_view> words = SplitWords(text ? text : "");
  // A command is a name and up to five numbers; more than six words rejects it whole.
  if (words.empty() || words.size() > 6) return false;
  out = MoveCommand{};
  out.name = std::string(words[0]);
  // A word that is no whole number leaves the MoveCommand default: "alice 100 -20" gives x 612 and
  // y 499, with z, time and type as MoveCommand{} sets them.
  auto given = [&](size_t i) { return i < words.size() && IsWholeNumber(words[i]); };
  if (given(1)) out.x = static_cast<float>(WholeValue(words[1])) + 512.0f;
  if (given(2)) out.y = static_cast<float>(WholeValue(words[2])) + 519.0f;
  if (given(3)) out.z = -400.0f - static_cast<float>(WholeValue(words[3]));
  if (given(4)) out.time = WholeValue(words[4]);
  if (given(5)) out.type = WholeValue(words[5]);
  return true;
}

std::string CCharaManager::PicturePath(std::string_view timeOfDay, const CharWordRecord& record, int shirt) {
  auto field = [&](int slot) { return std::string(record.slots[slot], strnlen(record.slots[slot], 15)); };
  // Each word is cut to 15 bytes: time "day", words "alice", "smile", "a" and shirt 2 give the
  // prefix followed by "day|alice|smile|a.cpc#2".
  return std::string(kPicturePrefix) + std::string(timeOfDay) + "|" + field(0) + "|" + field(1) + "|" + field(2) +
         ".cpc#" + std::to_string(shirt);
}

std::string CCharaManager::PicturePath(const CharWordRecord& record) const {
  CScenarioContext* script = AppContext().scriptContext;
  // Without a scenario context the shirt number is 0.
  return PicturePath(timeOfDay_, record, script ? script->GetVariable(kShirtVariable) : 0);
}

CCharaFrame* CCharaManager::FindByName(std::string_view name) const {
  // An empty name is never looked up, since every empty frame has an empty name and would match.
  if (name.empty()) return nullptr;
  for (CCharaFrame* frame : frames_) {
    // The first match in frame order wins.
    if (EqualNoCase(frame->Name(), name)) return frame;
  }
  return nullptr;
}

CCharaManager::Depth CCharaManager::DepthRule(float z, bool closeUp, float cameraY, float zoom) {
  Depth depth;
  // e is the distance along z between the camera at -zoom and the frame.
  const float e = std::fabs(-zoom - z);
  // A frame is hidden when the zoom is not positive or the frame sits exactly at the camera's z.
  depth.visible = zoom > 0 && e > 0;
  // With zoom 800 and z -400: e is 400, g is 1.0, h is 1, the offset is (800 - 400) * -100 / 800 =
  // -50 and the scale 0.75; a close-up there gets -174 and scale 1.0.
  const float g = 0.8f + 0.2f * e / 400.0f;
  // At zoom 800 the camera cannot move, and the formula would divide by zero.
  const float h = zoom == 800.0f ? 1.0f : 1.0f - (cameraY - 288.0f) / ((1.0f - zoom / 800.0f) * 288.0f);
  depth.depthYOffset = closeUp ? -174.0f : (800.0f - e) * (-100.0f * h) / 800.0f;
  depth.emotionYOffset = depth.depthYOffset * 0.5f;
  depth.scale = closeUp ? g : 0.75f * g;
  return depth;
}

int CCharaManager::CompareDrawOrder(const CFrameLayer* a, const CFrameLayer* b) {
  const auto* fa = static_cast<const CCharaFrame*>(a);
  const auto* fb = static_cast<const CCharaFrame*>(b);
  // A larger z gives -1; among equal z, a frame that is not a close-up gives -1 against a
  // close-up.
  if (fa->GetZ() != fb->GetZ()) return fa->GetZ() > fb->GetZ() ? -1 : 1;
  if (fa->IsCloseUp() != fb->IsCloseUp()) return fa->IsCloseUp() ? 1 : -1;
  // The difference of the take times is read as signed so the order holds across a wrap of the
  // clock; the use serial breaks ties of equal times.
  const int32_t used = static_cast<int32_t>(fa->GetFirstUse() - fb->GetFirstUse());
  if (used != 0) return used < 0 ? -1 : 1;
  if (fa->GetUseSerial() != fb->GetUseSerial()) return fa->GetUseSerial() < fb->GetUseSerial() ? -1 : 1;
  return 0;
}

void CCharaManager::ApplyDepthRule() {
  for (CCharaFrame* frame : frames_) {
    const Depth depth = DepthRule(frame->GetZ(), frame->IsCloseUp(), cameraY_, cameraZoom_);
    frame->SetVisible(depth.visible);
    frame->SetDepth(depth.scale, depth.depthYOffset);
  }
  // The sort runs every time because moves change z and shows change the close-up flag.
  SortChildren(&CompareDrawOrder);
}

void CCharaManager::SetCamera(float x, float y, float zoom) {
  cameraX_ = x;
  cameraY_ = y;
  cameraZoom_ = zoom;
  ApplyDepthRule();
}

bool CCharaManager::IsBusy() const {
  // Phases 0 and 1 of the manager itself count as busy, as does any frame's fade or move.
  for (int id : {0, 1}) {
    const CLayerPhase* phase = FindPhase(id);
    if (phase && !phase->stopped) return true;
  }
  for (const CCharaFrame* frame : frames_) {
    if (frame->IsBusy()) return true;
  }
  return false;
}

void CCharaManager::StartDepthPhase() {
  // The rule applies at once, then again on each tick until no frame fades or moves.
  ApplyDepthRule();
  StartPhase(kPhaseDepth);
}

int CCharaManager::OnPhase(CLayerPhase& phase) {
  if (phase.id != kPhaseDepth) return 0;
  ApplyDepthRule();
  bool busy = false;
  for (const CCharaFrame* frame : frames_) busy = busy || frame->IsBusy();
  if (!busy) StopPhase(kPhaseDepth);
  return 0;
}

void CCharaManager::DrawTree(const DrawContext& parentContext) {
  CGraphicsDevice* graphics = AppContext().graphicsDevice;
  if (!graphics) {
    CFrameLayer::DrawTree(parentContext);
    return;
  }
  // The device camera is saved, set to look along z from (cameraX_, cameraY_, -zoom) while the
  // frames draw, then put back for whatever draws after.
  const platform::Vec3 eye = graphics->GetCameraEye();
  const platform::Vec3 target = graphics->GetCameraTarget();
  graphics->SetCameraEye(cameraX_, cameraY_, -cameraZoom_);
  graphics->SetCameraTarget(cameraX_, cameraY_, 0);
  CFrameLayer::DrawTree(parentContext);
  graphics->SetCameraEye(eye.x, eye.y, eye.z);
  graphics->SetCameraTarget(target.x, target.y, target.z);
}

int CCharaManager::OnMessage(int code, LayerParam a1, LayerParam a2) {
  switch (code) {
    case ADVMSG_CHAR:
      // A null record pointer is ignored, though the message still counts as handled.
      if (a2) ShowCharacter(*reinterpret_cast<const CharWordRecord*>(a2));
      return 1;
    case ADVMSG_CHAR_PRELOAD:
      if (a2) PreloadCharacter(*reinterpret_cast<const CharWordRecord*>(a2));
      return 1;
    case ADVMSG_CHARMOVE:
      MoveCharacter(TextOf(a2));
      return 1;
    case ADVMSG_CHAR_ET:
      // The fade time is kept for the next show or clear only; each of those resets it to 250 ms.
      nextFadeTime_ = static_cast<int>(a1);
      return 1;
    case ADVMSG_CHARCLEAR:
      ClearCharacters(TextOf(a2));
      return 1;
    case ADVMSG_HURRY:
      for (CCharaFrame* frame : frames_) frame->SetHurry(a1 != 0);
      return 1;
    case ADVMSG_WAIT_CLICK:
      return 1;  // the frames' own fades and moves carry on
    case kMsgFilter:
      filter_ = TextOf(a2);
      return 1;
    case ADVMSG_DAY:
      timeOfDay_ = "day";
      return 1;
    case ADVMSG_EVENING:
      timeOfDay_ = "evening";
      return 1;
    case ADVMSG_NIGHT:
      timeOfDay_ = "night";
      return 1;
    case ADVMSG_EMO_DELETE:
      DeleteEmotion(TextOf(a2));
      return 1;
    case kMsgReset:
      Reset();
      return 1;
    default:
      // Each message code in the emotion range is also the kind of mark to create.
      if (code >= ADVMSG_EMO_NOTE && code <= ADVMSG_EMO_GLAD) {
        ShowEmotion(code, TextOf(a2));
        return 1;
      }
      return 0;
  }
}

void CCharaManager::ShowCharacter(const CharWordRecord& command) {
  const std::string name(command.slots[0], strnlen(command.slots[0], 15));
  CCharaFrame* frame = FindByName(name);
  // A name not on screen takes the first frame without a picture; with none free the command is
  // dropped without a message.
  if (!frame) {
    for (CCharaFrame* candidate : frames_) {
      if (!candidate->HoldsPicture()) {
        frame = candidate;
        break;
      }
    }
    if (!frame) return;  // all ten frames are taken
    frame->SetFadeTime(CCharaFrame::kDefaultFadeTime);
    // The take time and a fresh serial set this frame's draw order against frames of equal z and
    // close-up flag.
    frame->TakeSlot(GetTimeMs(), ++useSerial_);
  }
  frame->SetFadeTime(nextFadeTime_);
  // The stored fade time is used up even when the show then fails.
  nextFadeTime_ = CCharaFrame::kDefaultFadeTime;
  frame->SetFilter(filter_);
  std::string failedPath;
  // On failure the frame keeps its old state and the depth phase is not started.
  if (!frame->ShowRecord(command, &failedPath)) {
    ShowCharaLoadFailed(failedPath);
    return;
  }
  StartDepthPhase();
}

void CCharaManager::PrefetchCharacter(const CharWordRecord& command) const {
  CTextureCache* cache = AppContext().textureCache;
  // With no cache or no name nothing is prefetched.
  if (!cache || command.slots[0][0] == '\0') return;
  const std::string name(command.slots[0], strnlen(command.slots[0], 15));
  const CCharaFrame* frame = FindByName(name);
  // Merging with the frame's current record lets a command that changes only some words name the
  // full picture; an unknown name merges with a zero record.
  const CharWordRecord record = CCharaFrame::MergeRecord(frame ? frame->Record() : CharWordRecord{}, command);
  cache->Prefetch(PicturePath(record).c_str(), filter_.c_str());
}

void CCharaManager::PreloadCharacter(const CharWordRecord& command) {
  // Only the caches are filled: the picture is taken (and held) without
  // touching any frame on screen.
  const std::string name(command.slots[0], strnlen(command.slots[0], 15));
  CCharaFrame* frame = FindByName(name);
  const CharWordRecord record = CCharaFrame::MergeRecord(frame ? frame->Record() : CharWordRecord{}, command);
  const std::string path = PicturePath(record);
  auto picture = layergfx::LayerImage::FromPicture(path.c_str(), filter_.empty() ? nullptr : filter_.c_str());
  if (!picture) {
    ShowCharaLoadFailed(path);
    return;
  }
  picture->ReleaseTextures();
  // At most kFrameCount pictures are held; the oldest is dropped when a new one would pass that
  // count.
  if (preloads_.size() >= static_cast<size_t>(kFrameCount)) preloads_.erase(preloads_.begin());
  preloads_.push_back(std::move(picture));
}

void CCharaManager::MoveCharacter(const char* text) {
  MoveCommand move;
  // A malformed command or an unknown name is ignored without a message.
  if (!ParseMove(text, move)) return;
  CCharaFrame* frame = FindByName(move.name);
  if (!frame) return;
  frame->StartMove(move.x, move.y, move.z, move.time, move.type);
  StartDepthPhase();
}

void CCharaManager::ClearCharacters(const char* text) {
  std::vector<std::string_view> words = SplitWords(text);
  // With a name only that frame fades out, and an unknown name does nothing; with no words every
  // frame is asked, and empty frames start nothing.
  if (!words.empty()) {
    if (CCharaFrame* frame = FindByName(words[0])) {
      frame->SetFadeTime(nextFadeTime_);
      frame->FadeOut();
    }
  } else {
    for (CCharaFrame* frame : frames_) {
      frame->SetFadeTime(nextFadeTime_);
      frame->FadeOut();
    }
  }
  nextFadeTime_ = CCharaFrame::kDefaultFadeTime;
  StartDepthPhase();
}

void CCharaManager::ShowEmotion(int kind, const char* text) {
  std::vector<std::string_view> words = SplitWords(text);
  // The command must be exactly a name and two whole numbers, the mark's x and y offsets.
  if (words.size() != 3 || !IsWholeNumber(words[1]) || !IsWholeNumber(words[2])) {
    ShowScenarioMessageBox("mbyes", kEmotionWordsWrong);
    return;
  }
  CCharaFrame* frame = FindByName(words[0]);
  // The character must be on screen; an empty frame gets no mark.
  if (!frame || !frame->HoldsPicture()) {
    ShowScenarioMessageBox("mbyes", kEmotionNoChara);
    return;
  }
  frame->SetEmotion(kind, static_cast<float>(WholeValue(words[1])), static_cast<float>(WholeValue(words[2])));
}

void CCharaManager::DeleteEmotion(const char* text) {
  std::vector<std::string_view> words = SplitWords(text);
  if (words.empty()) return;
  if (CCharaFrame* frame = FindByName(words[0])) frame->RemoveEmotion();
}

void CCharaManager::Reset() {
  // Each frame is emptied at once, with no fade, and held preloads are dropped.
  for (CCharaFrame* frame : frames_) frame->Empty();
  filter_.clear();
  timeOfDay_ = "day";
  nextFadeTime_ = CCharaFrame::kDefaultFadeTime;
  preloads_.clear();
  StopPhase(kPhaseDepth);
  ApplyDepthRule();
}

void CCharaManager::WriteBlock(std::vector<uint8_t>& out) const {
  // Layout: the time of day as a 4-byte length and its bytes, then per frame a shown byte; a shown
  // frame adds a filter flag, the optional filter as length and bytes, the six slots raw, the
  // animated byte, x, y, z, the emotion kind, its two offsets and a float of 0.
  platform::PutField(out, static_cast<uint32_t>(timeOfDay_.size()), 4);
  out.insert(out.end(), timeOfDay_.begin(), timeOfDay_.end());
  for (const CCharaFrame* frame : frames_) {
    if (!frame->HoldsPicture()) {
      out.push_back(0);
      continue;
    }
    out.push_back(1);
    const std::string& filter = frame->GetFilter();
    out.push_back(filter.empty() ? 0 : 1);
    if (!filter.empty()) {
      platform::PutField(out, static_cast<uint32_t>(filter.size()), 4);
      out.insert(out.end(), filter.begin(), filter.end());
    }
    const CharWordRecord& record = frame->Record();
    // Each slot is written whole, its terminator and any bytes after it included.
    for (const auto& slot : record.slots) out.insert(out.end(), slot, slot + sizeof slot);
    out.push_back(record.animated);
    PutFloat(out, frame->GetX());
    PutFloat(out, frame->GetY());
    PutFloat(out, frame->GetZ());
    platform::PutField(out, static_cast<uint32_t>(frame->GetEmotionKind()), 4);
    PutFloat(out, frame->GetEmotionOffsetX());
    PutFloat(out, frame->GetEmotionOffsetY());
    PutFloat(out, 0.0f);  // not used
  }
}

bool CCharaManager::ReadBlock(std::span<const uint8_t> data, size_t& pos, bool apply, platform::FieldSink* sink) {
  // pos is the block's start in data; every check below rejects the block before any member
  // changes.
  if (pos > data.size()) return false;
  struct SavedFrame {
    bool shown = false;
    std::string filter;
    CharWordRecord record{};
    float x = 0, y = 0, z = 0;
    int32_t emotionKind = -1;
    float emotionX = 0, emotionY = 0;
  };
  platform::FieldReader reader(data.subspan(pos), sink);
  platform::ScopedFieldPrefix block(sink, "chara");
  uint32_t length = 0;
  std::string timeOfDay;
  // The time of day is at most 16 bytes and must be day, evening or night.
  if (!reader.Unsigned(length, 4) || length > 16 || !reader.Bytes(length, timeOfDay, "time_of_day") ||
      !IsTimeOfDay(timeOfDay)) {
    return false;
  }
  SavedFrame saved[kFrameCount];
  for (int i = 0; i < kFrameCount; ++i) {
    SavedFrame& frame = saved[i];
    platform::ScopedFieldPrefix entry(sink, "frame", i);
    uint32_t flag = 0;
    if (!reader.Unsigned(flag, 1, "shown") || flag > 1) return false;
    frame.shown = flag == 1;
    if (!frame.shown) continue;
    if (!reader.Unsigned(flag, 1, "has_filter") || flag > 1) return false;
    if (flag == 1) {
      if (!reader.Unsigned(length, 4) || length > kMaxFilterLength || !reader.Bytes(length, frame.filter, "filter"))
        return false;
      // A filter holding a NUL byte fails the block.
      if (frame.filter.find('\0') != std::string::npos) return false;
    }
    const uint8_t* bytes = nullptr;
    // The six 16-byte slots and the animated byte are read as one run of bytes.
    if (!reader.Bytes(sizeof frame.record.slots + 1, bytes)) return false;
    for (int slot = 0; slot < 6; ++slot) {
      std::memcpy(frame.record.slots[slot], bytes + 16 * slot, 16);
      frame.record.slots[slot][15] = '\0';  // a field holds at most 15 bytes
      if (sink) sink->Text("slot." + std::to_string(slot), frame.record.slots[slot]);
    }
    frame.record.animated = bytes[sizeof frame.record.slots];
    if (sink) sink->Number("animated", frame.record.animated);
    // The trailing float is checked like the others, then dropped.
    float unused = 0;
    if (!ReadFloat(reader, frame.x, "x") || !ReadFloat(reader, frame.y, "y") || !ReadFloat(reader, frame.z, "z"))
      return false;
    if (!reader.Int(frame.emotionKind, "emotion") || !IsEmotionKind(frame.emotionKind)) return false;
    if (!ReadFloat(reader, frame.emotionX, "emotion_x") || !ReadFloat(reader, frame.emotionY, "emotion_y") ||
        !ReadFloat(reader, unused, "unused")) {
      return false;
    }
  }
  // reader works on data from pos onward, so its remaining count gives the end as an index into
  // all of data.
  const size_t end = data.size() - reader.Remaining();
  // Without apply the block is only checked and reported to the sink, and pos moves past it.
  if (!apply) {
    pos = end;
    return true;
  }
  timeOfDay_ = timeOfDay;
  // The depth phase stops first; ApplyDepthRule runs once at the end instead.
  StopPhase(kPhaseDepth);
  for (int i = 0; i < kFrameCount; ++i) {
    CCharaFrame* frame = frames_[i];
    const SavedFrame& s = saved[i];
    frame->RemoveEmotion();
    // An empty frame is emptied at once: the saved scene shows without a fade.
    if (!s.shown) {
      frame->Empty();
      continue;
    }
    // Shown frames take new serials in frame order, so among equal take times the draw order
    // follows the frame index.
    frame->TakeSlot(GetTimeMs(), ++useSerial_);
    // A frame that fails to load stays empty, as RestoreRecord empties it first, and gets no mark.
    if (!frame->RestoreRecord(s.record, s.filter, s.x, s.y, s.z)) {
      ShowCharaLoadFailed(PicturePath(s.record));
      continue;
    }
    if (s.emotionKind != -1) frame->SetEmotion(s.emotionKind, s.emotionX, s.emotionY);
  }
  ApplyDepthRule();
  pos = end;
  return true;
}

}  // namespace velmora
