/*
 * Drives the story screen: it builds the child layers (base fill, two stages, message frame, text,
 * wait cursor, name plate, choices, backlog view), turns script messages into calls on them, and
 * runs the story through its phases. Script messages arrive in OnMessage, player actions in
 * OnCommand, OnKey and OnMouse, and timed work runs in OnPhase, whose main phase steps the
 * scenario and applies skip and fast-forward. The window mode (shown, hidden, backlog) and the
 * input lock gate most player actions. Saves write a fixed order of fields, and loading first
 * checks the whole block, then reads it again to apply it.
 */
#include "adv/AdvScreen.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "adv/AdvSelectMan.h"
#include "adv/AdvStageLayer.h"
#include "adv/AdvVoice.h"
#include "adv/BackGroundManager.h"
#include "adv/CharaManager.h"
#include "adv/GameSave.h"
#include "adv/InfoLayer.h"
#include "adv/MessageFrame.h"
#include "adv/NamePlate.h"
#include "adv/ScreenTransition.h"
#include "adv/WaitCursor.h"
#include "base/AppContext.h"
#include "base/AppSystem.h"
#include "base/AppTime.h"
#include "base/MersenneTwister.h"
#include "base/NameMap.h"
#include "input/Input.h"
#include "layer/FillLayer.h"
#include "layer/LayerManager.h"
#include "layer/MsgboxLayer.h"
#include "layer/StringLayer.h"
#include "platform/ByteOrder.h"
#include "platform/KeyCodes.h"
#include "platform/TextEncoding.h"
#include "platform/Window.h"
#include "scenario/AdvMessage.h"
#include "scenario/GameData.h"
#include "scenario/ScenarioContext.h"
#include "scenario/ScenarioHost.h"
#include "scenario/ScenarioInterpreter.h"
#include "sound/SoundInstance.h"
#include "sound/SoundLayer.h"

namespace velmora {

namespace {

// Indexed by the auto speed, 0 to 10: each glyph on the page adds this many milliseconds to the
// auto wait.
constexpr std::array<int, 11> kAutoPerChar = {300, 250, 200, 100, 80, 65, 50, 30, 20, 10, 0};
// The fixed part of the auto wait for each speed. At speed 5 a 40-glyph page waits 40 * 65 + 500 =
// 3100 ms; speed 10 gives 0 and advances at once.
constexpr std::array<int, 11> kAutoBase = {5000, 4000, 2500, 1000, 800, 500, 400, 300, 200, 100, 0};

// Ids of screens found under the root: Configure switches to the config and file screens, and
// SceneEnd returns to the replay or title screen.
constexpr int kIdConfigScreen = 16;
constexpr int kIdFileScreen = 15;
constexpr int kIdSceneReplay = 14;
constexpr int kIdTitle = 0;
// Chapter screens sit at this id plus the chapter message's offset from ADVMSG_CAPTER_OP.
constexpr int kIdFirstChapter = 1024;
// Sent to the file screen before switching to it; its first value picks save (1) or load (0).
constexpr int kFileScreenMsgMode = 0x1000;
// The configuration screen's message that names the screen it returns to.
constexpr int kConfigScreenMsgReturn = 0x1001;

// "クイックセーブしました。" and the other texts the player reads, in Shift-JIS.
constexpr const char* kQuickSaved =
    "\x83\x4E\x83\x43\x83\x62\x83\x4E\x83\x5A\x81\x5B\x83\x75\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42";
// Asked before a quick load when the settings require confirmation.
constexpr const char* kQuickLoadAsk =
    "\x83\x4E\x83\x43\x83\x62\x83\x4E\x83\x8D\x81\x5B\x83\x68\x82\xB5\x82\xC4\x82\xE6\x82\xEB\x82\xB5\x82\xA2\x82\xC5"
    "\x82\xB7\x82\xA9\x81\x48";
// Asked before returning to the title.
constexpr const char* kTitleAsk =
    "\x83\x5E\x83\x43\x83\x67\x83\x8B\x82\xC9\x96\xDF\x82\xC1\x82\xC4\x82\xE6\x82\xEB\x82\xB5\x82\xA2\x82\xC5\x82\xB7"
    "\x82\xA9\x81\x48";
// Shown once the scenario position is on the clipboard.
constexpr const char* kPositionCopied =
    "\x83\x4E\x83\x8A\x83\x62\x83\x76\x83\x7B\x81\x5B\x83\x68\x82\xD6\x83\x56\x83\x69\x83\x8A\x83\x49\x88\xCA\x92\x75"
    "\x82\xF0\x83\x52\x83\x73\x81\x5B\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42";
// "ADVStage用のマスクロードに失敗しました。"
constexpr const char* kMaskFailed =
    "ADVStage\x97\x70\x82\xCC\x83\x7D\x83\x58\x83\x4E\x83\x8D\x81\x5B\x83\x68\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC"
    "\x82\xB5\x82\xBD\x81\x42";

// Uses the application's generator when there is a system; otherwise a private one made on first
// use.
CMersenneTwister& Generator() {
  if (CAppSystem* system = AppContext().system) return system->Random();
  static CMersenneTwister own;
  return own;
}

// A screen under the root by id: through the layer manager, else among the
// children of this tree's top layer (tests build trees without a manager).
CFrameLayer* FindTopLevel(const CFrameLayer* from, int id) {
  if (CLayerManager* manager = AppContext().layerManager) {
    if (CFrameLayer* screen = manager->FindScreen(id)) return screen;
  }
  const CFrameLayer* top = from;
  while (top->GetParent()) top = top->GetParent();
  return top->FindChild(id);
}

// Screens that are still plain layers made by the screen list have nothing
// to show: switching to them does nothing.
bool IsRealScreen(const CFrameLayer* screen) {
  // Compares the exact dynamic type, so only subclasses of CScreenLayer count; null is never real.
  return screen && typeid(*screen) != typeid(CScreenLayer) && typeid(*screen) != typeid(CFrameLayer);
}

// A phase that runs (stopped records stay findable until they are purged).
bool Running(const CFrameLayer* layer, int id) {
  const CLayerPhase* phase = layer->FindPhase(id);
  return phase && !phase->stopped;
}

// Starts a transition to `to` and reports whether it began; `from` may be null, and a target that
// is not a real CScreenLayer fails.
bool SwitchTo(CFrameLayer* from, CFrameLayer* to, int ms, const char* mask) {
  if (!IsRealScreen(to)) return false;
  ScreenTransitionRequest request;
  request.from = dynamic_cast<CScreenLayer*>(from);
  request.to = dynamic_cast<CScreenLayer*>(to);
  request.durationMs = ms;
  request.mask = mask;
  return request.to && StartScreenTransition(request);
}

// The first space-separated word, after any leading spaces; empty for null or all-space text.
std::string_view FirstWord(const char* text) {
  if (!text) return {};
  std::string_view s(text);
  size_t start = s.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  size_t end = s.find(' ', start);
  return s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// Splits at spaces, so runs of spaces give no empty words: "  7  0 " gives "7" and "0".
std::vector<std::string_view> Words(const char* text) {
  std::vector<std::string_view> words;
  if (!text) return words;
  std::string_view s(text);
  size_t pos = 0;
  while (pos < s.size()) {
    size_t start = s.find_first_not_of(' ', pos);
    if (start == std::string_view::npos) break;
    size_t end = s.find(' ', start);
    if (end == std::string_view::npos) end = s.size();
    words.push_back(s.substr(start, end - start));
    pos = end;
  }
  return words;
}

// A whole number: an optional '-' and digits only, within int.
bool WholeNumber(std::string_view word, int& value) {
  // At most 9 digits after the sign keeps the value inside int; "-", "" and "+5" are rejected and
  // leave `value` untouched.
  size_t i = word.size() > 0 && word[0] == '-' ? 1 : 0;
  if (i == word.size() || word.size() - i > 9) return false;
  for (size_t k = i; k < word.size(); ++k) {
    if (word[k] < '0' || word[k] > '9') return false;
  }
  value = std::atoi(std::string(word).c_str());
  return true;
}

// Unknown names give black.
uint32_t ColourByName(std::string_view name) {
  static constexpr std::pair<std::string_view, uint32_t> kColours[] = {
      {"black", 0x000000}, {"white", 0xFFFFFF},  {"blue", 0x0000FF}, {"red", 0xFF0000},
      {"green", 0x00FF00}, {"yellow", 0xFFFF00}, {"cyan", 0x00FFFF},
  };
  for (const auto& [n, c] : kColours) {
    if (NameEquals(n, name)) return c;
  }
  return 0x000000;
}

// A 4-byte length and then the raw bytes, with no terminator; ReadBytes reads it back.
void PutBytes(std::vector<uint8_t>& out, std::string_view bytes) {
  platform::PutField(out, static_cast<uint32_t>(bytes.size()), 4);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// A named field read also tells the sink, when there is one.
bool ReadU32(std::span<const uint8_t> data, size_t& pos, uint32_t& value, platform::FieldSink* sink = nullptr,
             std::string_view name = {}) {
  // Checking pos first keeps data.size() - pos from wrapping when pos is already past the end.
  if (pos > data.size() || data.size() - pos < 4) return false;
  value = platform::LoadLe32(data.data() + pos);
  pos += 4;
  if (sink) sink->Number(name, value);
  return true;
}

// Rejects lengths over `limit` or past the end; the field is reported to the sink before the NUL
// check, and a text holding a NUL returns false with pos already advanced.
bool ReadBytes(std::span<const uint8_t> data, size_t& pos, size_t limit, std::string& out,
               platform::FieldSink* sink = nullptr, std::string_view name = {}) {
  uint32_t length;
  if (!ReadU32(data, pos, length) || length > limit || data.size() - pos < length) return false;
  out.assign(reinterpret_cast<const char*>(data.data() + pos), length);
  pos += length;
  if (sink) sink->Text(name, out);
  return out.find('\0') == std::string::npos;
}

}  // namespace

// --- backlog store ---

void BacklogStore::Add(std::string_view text, std::string_view speaker, std::string_view voice) {
  // Empty pages are not kept, and the three lists grow and shrink together so index i is one page.
  if (text.empty()) return;
  texts.emplace_back(text);
  speakers.emplace_back(speaker);
  voices.emplace_back(voice);
  // Dropping the oldest once the size reaches kLimit leaves at most kLimit - 1 pages after each
  // add.
  if (texts.size() >= kLimit) {
    texts.erase(texts.begin());
    speakers.erase(speakers.begin());
    voices.erase(voices.begin());
  }
}

void BacklogStore::Clear() {
  texts.clear();
  speakers.clear();
  voices.clear();
}

// --- construction ---

int CAdvScreen::AutoPerCharMs(int speed) { return kAutoPerChar[std::clamp(speed, 0, 10)]; }
// Both tables are read with the speed clamped to 0-10, so any out-of-range setting picks an end
// entry.
int CAdvScreen::AutoBaseMs(int speed) { return kAutoBase[std::clamp(speed, 0, 10)]; }

CAdvScreen::CAdvScreen(CFrameLayer* parent, int id) : CScreenLayer(parent, id) {
  SetName("CAdvScreen");
  // The info layer may be missing (trees built without it); every later use of info_ is guarded
  // and falls back to defaults.
  info_ = dynamic_cast<CInfoLayer*>(FindTopLevel(this, kIdInfoLayer));
  fontFace_ = info_ ? info_->Settings().fontFace : ConfigSettings::DefaultFontFace();
  SyncTextSettings();

  baseFill_ = new CFillLayer(this, kIdBaseFill);
  baseFill_->SetColour(0x000000);
  baseFill_->SetOpacity(255);
  baseFill_->SetVisible(true);

  // Two stages exist but only one is active at a time; stage 2 starts hidden and SetActiveStage
  // also points the background and character managers at the chosen stage.
  stage1_ = new CAdvStageLayer(this, kIdStage1, "AdvStageLayer1");
  stage1_->SetOpacity(255);
  stage1_->SetVisible(true);
  stage2_ = new CAdvStageLayer(this, kIdStage2, "AdvStageLayer2");
  stage2_->SetOpacity(255);
  stage2_->SetVisible(false);
  SetActiveStage(stage1_);

  frame_ = new Velmora_CMessageFrame(this, info_, kIdFrame);
  frame_->SetOpacity(255);
  frame_->SetVisible(true);
  frame_->SetEnable(true);
  LayerRect frameRect;
  frame_->GetRect(frameRect);

  text_ = new CMessageStringLayer(this, kIdText, &textSettings_);
  text_->SetRectXYWH(157, 423, 750, 125);
  text_->SetVisible(true);
  text_->SetOwner(this, fontFace_.c_str());
  // Set again after the text layer exists so the frame can place its parts.
  frame_->SetRect(frameRect);  // the frame places its parts from it

  waitCursor_ = new Velmora_CWaitCursor(this, kIdWaitCursor);
  waitCursor_->SetRectXYWH(900, 500, 27, 36);
  waitCursor_->SetOpacity(255);
  waitCursor_->SetVisible(false);

  namePlate_ = new Velmora_CNamePlate(this, kIdNamePlate);
  namePlate_->SetCentre(120, 400);
  namePlate_->SetOpacity(0);
  namePlate_->SetVisible(true);

  choices_ = new CAdvSelectMan(this, kIdChoices);
  choices_->SetVisible(true);

  auto* log = new Velmora_LogScreen(this, kIdLog);
  log->SetSource(&backlogView_);
  log->SetInfo(info_);
  log->SetOpacity(255);
  log->SetVisible(false);

  // Without the loop table, ApplyMusicLoop does nothing.
  hasMusicLoops_ = musicLoops_.Load(kMusicLoopTable);

  SendMessage(ADVMSG_FRAME_OPACITY, info_ ? info_->Settings().windowOpacity : 128, 0);
  if (info_) {
    volumes_[0] = info_->Settings().musicVolume;
    volumes_[1] = info_->Settings().voiceVolume;
    volumes_[2] = info_->Settings().seVolume;
  }
  stageFadeTime_ = kDefaultStageFadeMs;
  ApplySpeaker();
  // The window starts hidden and fades out; later show requests fade it in.
  if (!inputLocked_) {
    windowMode_ = kWindowHidden;
    frame_->SendMessage(kChildMsgDisable, 0, 0);
    StopPhase(kPhaseFadeIn);
    StartPhase(kPhaseFadeOut);
  }
}

CAdvScreen::~CAdvScreen() = default;

CScenarioContext* CAdvScreen::MainContext() { return AppContext().scriptContext; }

// Follows nested contexts to the innermost one, which is the one whose message is on screen.
CScenarioContext* CAdvScreen::CurrentContext() {
  CScenarioContext* context = MainContext();
  while (context && context->Nested()) context = context->Nested();
  return context;
}

bool CAdvScreen::IsNested() {
  CScenarioContext* context = MainContext();
  return context && context->Nested();
}

CSoundLayer* CAdvScreen::Sound() const { return dynamic_cast<CSoundLayer*>(FindTopLevel(this, kIdSoundLayer)); }

// Copies font and speed from the settings into the text layer's settings; text speed is clamped to
// 0-10.
void CAdvScreen::SyncTextSettings() {
  if (!info_) return;
  const ConfigSettings& s = info_->Settings();
  textSettings_.fontSize = s.fontSize;
  textSettings_.face = s.fontFace;
  textSettings_.textSpeed = std::clamp(s.textSpeed, 0, 10);
}

// Notices go through the scenario's dialog service, which tools and checks
// can stand in for; without one they open as the framework's message boxes.
void CAdvScreen::ShowMessage(const char* design, const char* text) { ShowScenarioMessageBox(design, text); }

void CAdvScreen::SetActiveStage(CAdvStageLayer* stage) {
  activeStage_ = stage;
  backGroundManager_ = stage->GetBackGroundManager();
  charaManager_ = stage->GetCharaManager();
}

// --- reading actions ---

void CAdvScreen::SetRun(bool run) { SendMessage(ADVMSG_SET_RUN, run ? 1 : 0, 0); }

void CAdvScreen::StopSkip() {
  SetSkip(0);
  skipToChoice_ = false;
}

void CAdvScreen::SetSkip(int value) {
  // A negative value toggles, any other value sets on when non-zero; the frame is told so its
  // button matches.
  skip_ = value < 0 ? !skip_ : value != 0;
  if (frame_) frame_->SendMessage(ADVMSG_FRAME_SKIP, skip_ ? 1 : 0, 0);
}

void CAdvScreen::SetAuto(int value) {
  auto_ = value < 0 ? !auto_ : value != 0;
  if (frame_) frame_->SendMessage(ADVMSG_FRAME_AUTO, auto_ ? 1 : 0, 0);
}

// Order matters: a locked screen with fast-forward held always resumes; a hidden or backlog window
// is only shown; open choices block; otherwise a finished page resumes the script, and a page
// still revealing or a stage still busy or fading is hurried instead.
void CAdvScreen::Advance() {
  const bool busy = activeStage_->IsBusy();
  const bool stageFading = Running(this, kPhaseStageShow) || Running(this, kPhaseStageHide);
  if (inputLocked_ && IsFastForwardHeld()) {
    if (busy) activeStage_->SendMessage(ADVMSG_HURRY, 1, 0);
    SetRun(true);
    return;
  }
  if (windowMode_ == kWindowHidden || windowMode_ == kWindowBacklog) {
    ShowWindow();
    return;
  }
  if (choices_->IsShown()) return;
  StopPhase(kPhaseAuto);
  const bool revealing = Running(text_, CMessageStringLayer::kRevealPhase);
  if (!revealing && !busy && !stageFading) {
    // The voice is cut on advance when the setting asks for it, or when there are no settings.
    if (!info_ || info_->Settings().voiceCut) {
      if (CSoundLayer* sound = Sound()) sound->StopChannel(CSoundLayer::kVoice, true);
    }
    waitCursor_->SetVisible(false);
    SetRun(true);
    return;
  }
  if (revealing) text_->SendMessage(ADVMSG_HURRY, 1, 0);
  if (busy || stageFading) SendMessage(ADVMSG_HURRY, 1, 0);
}

// Does nothing while input is locked, so ADVMSG_WINDOWHIDE hides the window before it sets the
// lock.
void CAdvScreen::HideWindow() {
  if (inputLocked_) return;
  windowMode_ = kWindowHidden;
  frame_->SendMessage(kChildMsgDisable, 0, 0);
  StopPhase(kPhaseFadeIn);
  StartPhase(kPhaseFadeOut);
}

// From hidden it fades the window in; from backlog it hides the log; either way choices and
// buttons are re-enabled and the mode becomes shown.
void CAdvScreen::ShowWindow() {
  if (inputLocked_) return;
  const bool buttons = info_ && info_->Settings().windowButtons;
  if (windowMode_ == kWindowHidden) {
    if (buttons) frame_->SendMessage(kChildMsgEnable, 0, 0);
    StopPhase(kPhaseFadeOut);
    StartPhase(kPhaseFadeIn);
  } else if (windowMode_ == kWindowBacklog) {
    if (CFrameLayer* log = LogScreen()) log->SetVisible(false);
  }
  choices_->EnableIfReady();
  if (buttons) frame_->SendMessage(kChildMsgEnable, 0, 0);
  windowMode_ = kWindowShown;
}

// Only from the shown window; auto stops and choices and buttons are disabled while the log is
// open.
void CAdvScreen::OpenBacklog() {
  if (windowMode_ != kWindowShown) return;
  windowMode_ = kWindowBacklog;
  SetAuto(0);
  choices_->SetEnable(false);
  frame_->SendMessage(kChildMsgDisable, 0, 0);
  CFrameLayer* log = LogScreen();
  if (log) log->SetVisible(true);
  const int count = backlog_.Count();
  // Starts the log at its last three pages: with 10 pages the top is 7; with fewer than 4 it is 0.
  backlogTop_ = count < 4 ? 0 : count - 3;
  SendLayerMessage(log, kLogMsgShow, backlogTop_, 0);
}

// The log's page count is refreshed before every step. Upward scrolls and opens the log if needed;
// downward advances the story when the log is closed, closes the log at its last three pages, and
// otherwise scrolls down.
void CAdvScreen::BacklogStep(bool upward) {
  const int count = backlog_.Count();
  if (inputLocked_ || count == 0) return;
  CFrameLayer* log = LogScreen();
  SendLayerMessage(log, kLogMsgCount, count, 0);
  if (upward) {
    SendLayerMessage(log, kLogMsgUp, 0, 0);
    if (windowMode_ != kWindowBacklog) OpenBacklog();
    return;
  }
  if (windowMode_ != kWindowBacklog) {
    Advance();
  } else if (SendLayerMessage(log, kLogMsgQueryTop, 0, 0) >= count - 3) {
    ShowWindow();
  } else {
    SendLayerMessage(log, kLogMsgDown, 0, 0);
  }
}

// A click first stops skip, then shows a window that is not shown; on a shown window setting 1
// toggles skip and any other setting hides the window.
void CAdvScreen::RightClick() {
  if (skip_) {
    StopSkip();
    return;
  }
  if (windowMode_ != kWindowShown) {
    ShowWindow();
    return;
  }
  if (info_ && info_->Settings().rightClickAction == 1) {
    SetSkip(-1);
  } else {
    HideWindow();
  }
}

// --- speaker, voice, music ---

std::string_view CAdvScreen::SpeakerEntryCode(std::string_view name) const {
  // The entry whose colour names a speaker: empty names or colours turned off use the default
  // code, cast members their own code, the two special codes pass through, and any other name uses
  // the other code.
  if (name.empty() || (info_ && !info_->Settings().nameColours)) return kDefaultCode;
  if (const CastMember* member = FindCastByName(name)) return member->code;
  if (name == kOtherCode || name == kDefaultCode) return name;
  return kOtherCode;
}

// Missing colour entries fall back to the other code, then the default code, then white. An
// enabled entry colours only the upper half and keeps the lower white; otherwise both halves use
// the colour.
void CAdvScreen::ApplySpeaker() {
  int colour = 0xFFFFFF;
  bool whiteSecond = true;
  if (info_) {
    std::string_view code = SpeakerEntryCode(speaker_);
    const CharacterTextColour* entry = info_->TextColour(code);
    if (!entry) entry = info_->TextColour(kOtherCode);
    if (!entry) entry = info_->TextColour(kDefaultCode);
    if (entry) {
      colour = static_cast<int>(entry->colour & 0xFFFFFF);
      whiteSecond = entry->enabled != 0;
    }
  }
  namePlate_->SendMessage(kNamePlateMsgColour, colour, 0);
  colour1_ = colour;
  colour2_ = whiteSecond ? 0xFFFFFF : colour;
  text_->SetColours(colour1_, colour2_);
  // While a save or reset is applied, glyphs already laid out take the new colours too.
  if (restoring_) {
    for (CStringLayer* glyph : text_->Glyphs()) {
      glyph->SetUpperColour(0xFF000000u | static_cast<uint32_t>(colour1_));
      glyph->SetLowerColour(0xFF000000u | static_cast<uint32_t>(colour2_));
    }
  }
}

void CAdvScreen::PlayVoice(const char* name) {
  // Names shorter than 4 characters are ignored.
  if (!name || std::strlen(name) < 4) return;
  const std::string voice(name);
  // The replay voice is only taken from the shown or hidden window, so replaying from the backlog
  // keeps the page's voice.
  if (windowMode_ == kWindowShown || windowMode_ == kWindowHidden) lastVoice_ = voice;
  // Under skip or fast-forward the voice is remembered but not played.
  if (skip_ || IsFastForwardHeld()) return;
  PlayAdvVoice(voice, Sound(), info_, &voicePath_);
}

void CAdvScreen::PlayMusic(int number, const char* args) {
  CSoundLayer* sound = Sound();
  if (!sound) return;
  std::vector<std::string_view> words = Words(args);
  // Loops unless a second word is 0: "7" loops, "7 0" plays once.
  const bool loop = words.size() < 2 || ScriptAtoi(words[1]) != 0;
  char path[256];
  std::snprintf(path, sizeof path, kMusicFormat, number);
  sound->Play(CSoundLayer::kMusic, path, loop);
  ApplyMusicLoop(*sound, number);
}

void CAdvScreen::ApplyMusicLoop(CSoundLayer& sound, int number) {
  // Row number - 1 of the loop table holds the loop points for track number; numbers outside the
  // table leave the track's loop as it is.
  if (hasMusicLoops_ && number >= 1 && number <= musicLoops_.RowCount()) {
    sound.SetMusicLoop(static_cast<uint32_t>(musicLoops_.CellInt(number - 1, 0)),
                       static_cast<uint32_t>(musicLoops_.CellInt(number - 1, 1)));
  }
}

// After a load, restarts the music and any looping effects still waiting, with a fade-in.
void CAdvScreen::ResumeLoadedSounds() {
  CSoundLayer* sound = Sound();
  if (!sound) return;
  if (sound->IsWaiting(CSoundLayer::kMusic)) {
    // The track's number is its file name: "...|BGM|07.ogg".
    const std::string name = sound->ChannelSound(CSoundLayer::kMusic)->Name();
    const size_t bar = name.find_last_of("|\\/");
    int number = 0;
    // from_chars stops at the '.', so "07.ogg" gives 7; with no separator the number stays 0 and
    // no loop is set.
    if (bar != std::string::npos) std::from_chars(name.data() + bar + 1, name.data() + name.size(), number);
    ApplyMusicLoop(*sound, number);
    sound->RestartWithFadeIn(CSoundLayer::kMusic);
  }
  for (int channel : {CSoundLayer::kEffect, CSoundLayer::kEffect + 2}) {
    if (sound->IsWaiting(channel) && sound->IsLooping(channel)) sound->RestartWithFadeIn(channel);
  }
}

void CAdvScreen::StopMusic(const char* args) {
  CSoundLayer* sound = Sound();
  if (!sound) return;
  std::string_view word = args ? std::string_view(args) : std::string_view();
  int ms = 0;
  // "fo" fades over 2000 ms; a positive whole number fades over that many milliseconds.
  if (NameEquals(word, "fo")) {
    sound->FadeOutChannel(CSoundLayer::kMusic, 2000);
  } else if (WholeNumber(word, ms) && ms > 0) {
    sound->FadeOutChannel(CSoundLayer::kMusic, static_cast<uint32_t>(ms));
  } else {
    sound->StopChannel(CSoundLayer::kMusic, true);  // other words, and a negative time, stop at once
  }
}

void CAdvScreen::PlayEffect(int loop, const char* name) {
  char path[512];
  std::snprintf(path, sizeof path, kEffectFormat, name ? name : "");
  CSoundLayer* sound = Sound();
  // A missing sound layer or a failed play shows the path in a message box.
  if (sound && sound->Play(CSoundLayer::kEffect, path, loop != 0)) return;
  char text[600];
  std::snprintf(text, sizeof text, "load fiald.[%s]\n", path);
  ShowMessage("mbyes", text);
}

// --- stage ---

void CAdvScreen::StageFade(bool show, const char* mask) {
  // The stage is made visible so a hide can fade it out; the mask fade is only turned on when the
  // mask loads.
  activeStage_->SetVisible(true);
  if (mask && *mask) {
    std::string path = std::string(kMaskFolder) + mask + ".png";
    if (activeStage_->LoadStageMask(path.c_str())) activeStage_->SetMaskFade(true);
  }
  activeStage_->SetOpacity(show ? 0 : 255);
  // The opposite fade is stopped first, so at most one of the two runs.
  StopPhase(show ? kPhaseStageHide : kPhaseStageShow);
  StartPhase(show ? kPhaseStageShow : kPhaseStageHide);
}

void CAdvScreen::SetStageMask(const char* name) {
  activeStage_->SetMaskFade(false);
  std::string path;
  if (name && *name) path = std::string(kMaskFolder) + name + ".png";
  // An empty name loads "" to clear the mask; a named mask that fails to load clears it and shows
  // a notice.
  if (!activeStage_->LoadStageMask(path.c_str()) && !path.empty()) {
    activeStage_->LoadStageMask("");
    ShowMessage("mbyes", kMaskFailed);
  }
}

// With no real chapter screen, or a switch that does not start, resumeAfterStop_ lets the main
// phase resume the script.
void CAdvScreen::Chapter(int code, int withMask) {
  CFrameLayer* target = FindTopLevel(this, kIdFirstChapter + (code - ADVMSG_CAPTER_OP));
  if (!IsRealScreen(target)) {
    resumeAfterStop_ = true;  // nothing to show: the story goes on
    return;
  }
  if (CSoundLayer* sound = Sound()) sound->FadeOutChannel(CSoundLayer::kMusic, 1000);
  // Mode 1 uses the chapter mask over 500 ms; any other value switches plainly over 250 ms.
  if (!SwitchTo(nullptr, target, withMask == 1 ? 500 : 250, withMask == 1 ? kChapterMask : nullptr)) {
    resumeAfterStop_ = true;
  }
}

// --- text ---

void CAdvScreen::WaitClick() {
  // The stage's hurry is cleared before the wait-click message goes to the frame, text, stage and
  // choices.
  activeStage_->SendMessage(ADVMSG_HURRY, 0, 0);
  frame_->SendMessage(ADVMSG_WAIT_CLICK, 0, 0);
  SyncTextSettings();
  text_->SendMessage(ADVMSG_WAIT_CLICK, 0, 0);
  activeStage_->SendMessage(ADVMSG_WAIT_CLICK, 0, 0);
  choices_->SendMessage(ADVMSG_WAIT_CLICK, 0, 0);
  // Skip-to-choice ends when the choices are shown.
  if (choices_->IsShown() && skipToChoice_) StopSkip();
  // The frame's voice button is enabled only when the page has a voice.
  frame_->SendMessage(ADVMSG_FRAME_VOICE, lastVoice_.empty() ? 0 : 1, 0);
  if (windowMode_ == kWindowHidden) ShowWindow();
  PrefetchUpcomingPictures();
}

void CAdvScreen::PrefetchUpcomingPictures() {
  CScenarioContext* context = MainContext();
  if (!context) return;
  // Prefetches pictures used in the next pages; either manager may be of another type, which skips
  // that kind.
  const auto* backGrounds = dynamic_cast<const CBackGroundManager*>(backGroundManager_);
  const auto* characters = dynamic_cast<const CCharaManager*>(charaManager_);
  for (const UpcomingPicture& picture : UpcomingPictures(*context, kPrefetchPages)) {
    if (picture.kind == UpcomingPicture::kCharacter) {
      if (characters) characters->PrefetchCharacter(picture.character);
    } else if (backGrounds) {
      backGrounds->PrefetchPicture(picture.kind == UpcomingPicture::kBackground, picture.name);
    }
  }
}

void CAdvScreen::ClearText() {
  // The page enters the backlog before it is cleared, except while the log is open.
  if (windowMode_ != kWindowBacklog) backlog_.Add(text_->GetText(), speaker_, lastVoice_);
  if (!namePlate_->Speaker().empty()) namePlate_->SendMessage(ADVMSG_SPEAKER, 0, 0);
  lastVoice_.clear();
  voicePath_.clear();
  speaker_.clear();
  ApplySpeaker();
  text_->SendMessage(ADVMSG_CLEAR_TEXT, 0, 0);
}

// --- messages ---

int CAdvScreen::OnMessage(int code, LayerParam a1, LayerParam a2) {
  const char* data = reinterpret_cast<const char*>(a2);
  const int number = static_cast<int>(a1);
  switch (code) {
    case ADVMSG_FRAME_OPACITY:
      SetWindowOpacity(number);
      return 1;
    case ADVMSG_TEXT_SPEED:
      text_->SendMessage(ADVMSG_TEXT_SPEED, std::clamp(number, 0, 10), 0);
      // Values are clamped to 0-10 before the text layer sees them.
      return 1;
    case ADVMSG_SET_VOLUME:
      // Only channels 0-2 are remembered, but the sound layer receives every channel number.
      if (number >= 0 && number < 3) volumes_[number] = static_cast<int>(a2);
      if (CSoundLayer* sound = Sound()) sound->SetChannelVolume(number, static_cast<int>(a2));
      return 1;
    case ADVMSG_CHOICE_SELECTED:
      // Jumps to the chosen label before closing the choices.
      if (CScenarioContext* context = MainContext()) JumpToLabel(*context, data ? data : "");
      choices_->SendMessage(CAdvSelectMan::kMsgClose, 0, 0);
      return 1;
    case ADVMSG_TEXT:
      text_->AppendText(data);
      return 1;
    case ADVMSG_WAIT_CLICK:
      WaitClick();
      return 1;
    case ADVMSG_CLEAR_TEXT:
      ClearText();
      return 1;
    case ADVMSG_SPEAKER:
      speaker_ = data ? data : "";
      ApplySpeaker();
      namePlate_->SendMessage(ADVMSG_SPEAKER, a1, a2);
      return 1;
    case ADVMSG_CHOICE_BEGIN:
    case ADVMSG_CHOICE_ITEM:
      return choices_->SendMessage(code, a1, a2);
    case ADVMSG_HIDE_WINDOW:
      HideWindow();
      return 1;
    case ADVMSG_HURRY:
      hurry_ = a1 != 0;
      activeStage_->SendMessage(code, a1, a2);
      return 1;
    case ADVMSG_SOUND:
      PlayMusic(number, data);
      return 1;
    case ADVMSG_SOUNDSTOP:
      StopMusic(data);
      return 1;
    case ADVMSG_VOICE:
      PlayVoice(data);
      return 1;
    case ADVMSG_SE:
      PlayEffect(number, data);
      return 1;
    case ADVMSG_SESTOP:
      if (CSoundLayer* sound = Sound()) sound->StopChannel(CSoundLayer::kEffect, true);
      return 1;
    case ADVMSG_SHAKE:
      StartPhase(kPhaseShake);
      return 1;
    case ADVMSG_SETBASEFILL:
      baseFill_->SetColour(ColourByName(data ? data : ""));
      return 1;
    case ADVMSG_WAIT:
      waitTime_ = number;
      // The wait phase resumes the script after waitTime_ ms; the script pauses now.
      StartPhase(kPhaseWait);
      SetRun(false);
      return 1;
    case ADVMSG_ACTIVEADVSTAGECHANGE: {
      int n = 0;
      // Only "0" or "1" switches the active stage; anything else is ignored.
      if (WholeNumber(FirstWord(data), n) && (n == 0 || n == 1)) SetActiveStage(n == 0 ? stage1_ : stage2_);
      return 1;
    }
    case ADVMSG_ADVSTAGESHOW:
    case ADVMSG_ADVSTAGEHIDE:
      StageFade(code == ADVMSG_ADVSTAGESHOW, data);
      return 1;
    case ADVMSG_ADVSTAGEFADETIME: {
      int ms = 0;
      std::string_view word = FirstWord(data);
      char* end = nullptr;
      std::string text(word);
      long value = std::strtol(text.c_str(), &end, 10);
      // An empty or non-numeric word stores INT32_MIN, which ends the next fade at once; values
      // are clamped into int.
      ms = (word.empty() || end == text.c_str()) ? INT32_MIN
                                                 : static_cast<int>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
      stageFadeTime_ = ms;
      return 1;
    }
    case ADVMSG_ADVSTAGESETMAGNIFICATION: {
      int m = 0;
      if (WholeNumber(FirstWord(data), m)) activeStage_->SendMessage(kStageMsgMagnification, m, 0);
      return 1;
    }
    case ADVMSG_ADVSTAGESETPOS: {
      std::vector<std::string_view> words = Words(data);
      int x = 0, y = 0;
      if (words.size() >= 2 && WholeNumber(words[0], x) && WholeNumber(words[1], y))
        activeStage_->SendMessage(kStageMsgPosition, x, y);
      return 1;
    }
    case ADVMSG_ADVSTAGESETALPHAMASK:
      SetStageMask(data);
      return 1;
    // Accepted and ignored.
    case ADVMSG_ADVSTAGESETMOVETIME:
    case ADVMSG_ADVSTAGESETMOVETYPE:
      return 1;
    case ADVMSG_SET_RUN:
      hurry_ = false;
      activeStage_->SendMessage(ADVMSG_HURRY, 0, 0);
      // The scenario stays paused while choices are shown, even on a resume request.
      if (CScenarioContext* context = MainContext()) context->paused = a1 == 0 || choices_->IsShown();
      return 1;
    case ADVMSG_ADVANCE:
      Advance();
      return 1;
    case ADVMSG_WINDOWHIDE:
      HideWindow();
      // The lock is set after HideWindow, which ignores calls while locked; a missing, empty or
      // zero argument unlocks.
      inputLocked_ = data && *data && ScriptAtoi(data) != 0;
      return 1;
    case ADVMSG_FIN:
      SetAuto(0);
      SetSkip(0);
      activeStage_->SendMessage(code, a1, a2);
      return 1;
    case ADVMSG_RESET:
      Reset();
      return 1;
    case ADVMSG_SCENE_END:
      SceneEnd(reinterpret_cast<const CScenarioContext*>(a2));
      return 1;
    case ADVMSG_INTERVAL:
    case ADVMSG_CHARASELMAP:
      // These stop the script with nothing to wait for, so the main phase resumes it at once.
      resumeAfterStop_ = true;  // stopping records with nothing to wait for
      return 0;
    default:
      break;
  }
  // Chip messages go to the active stage's effects layer; chapters, emotions and stage messages
  // follow; other codes return 0.
  if (code >= ADVMSG_CHIPIMAGELOAD && code <= ADVMSG_CHIPIMAGEMOVE)
    return SendLayerMessage(activeStage_->GetOutsideLayer(), code, a1, a2);
  if (code >= ADVMSG_CAPTER_OP && code <= ADVMSG_CAPTER_YU) {
    Chapter(code, number);
    return 1;
  }
  if (code >= ADVMSG_EMO_NOTE && code <= ADVMSG_EMO_DELETE)
    return SendLayerMessage(activeStage_->GetEmotionOwner(), code, a1, a2);
  const bool toStage = (code >= ADVMSG_CG && code <= ADVMSG_FACE) || code == ADVMSG_CHARCLEAR ||
                       code == ADVMSG_CHAR_PRELOAD || code == ADVMSG_FLASH || code == ADVMSG_CAMERA ||
                       code == ADVMSG_FILTER || code == ADVMSG_MASKSCALEOUT || code == ADVMSG_MASKSCALEIN ||
                       (code >= ADVMSG_OTARGET && code <= ADVMSG_NIGHT);
  if (toStage) return activeStage_->SendMessage(code, a1, a2);
  return 0;
}

void CAdvScreen::SetWindowOpacity(int opacity) {
  // The frame keeps the opacity value; a window that is not hidden is drawn fully opaque.
  windowOpacity_ = opacity;
  frame_->SendMessage(ADVMSG_FRAME_OPACITY, opacity, 0);
  if (windowMode_ != kWindowHidden) frame_->SetOpacity(255);
}

// --- commands ---

void CAdvScreen::Configure(int target, int fileMode) {
  if (inputLocked_) return;
  SetAuto(0);
  SetSkip(0);
  // Auto and skip stop even when the switch is refused; only the config screen opens while a
  // nested scenario runs.
  if (target != kIdConfigScreen && IsNested()) return;
  if (IsScreenTransitionRunning()) return;
  CFrameLayer* screen = FindTopLevel(this, target);
  if (!IsRealScreen(screen)) return;
  if (fileMode >= 0) screen->SendMessage(kFileScreenMsgMode, fileMode, 0);
  // The config screen is told which screen to return to.
  if (target == kIdConfigScreen)
    screen->SendMessage(kConfigScreenMsgReturn, 0, reinterpret_cast<LayerParam>(GetParent()));
  SwitchTo(GetParent(), screen, 250, nullptr);
}

int CAdvScreen::OnCommand(int code, LayerParam a1, LayerParam a2) {
  switch (code) {
    case ADVCMD_TEXT_SHOWN:
      // Only this screen's own text layer ends the page's reveal.
      if (a2 != reinterpret_cast<LayerParam>(text_)) return 0;
      waitCursor_->SetVisible(true);
      StartPhase(kPhaseAuto);
      return 1;
    case ADVCMD_BGM_FADEOUT:
      if (CSoundLayer* sound = Sound()) sound->FadeOutChannel(CSoundLayer::kMusic, 1000);
      return 1;
    case ADVCMD_CONFIG:
      Configure(kIdConfigScreen, -1);
      return 1;
    case ADVCMD_SAVE:
    case ADVCMD_LOAD:
      Configure(kIdFileScreen, code == ADVCMD_SAVE ? 1 : 0);
      return 1;
    case ADVCMD_SKIP:
      if (!inputLocked_) SetSkip(static_cast<int>(a1));
      return 1;
    case ADVCMD_AUTO:
      if (!inputLocked_) SetAuto(static_cast<int>(a1));
      return 1;
    case ADVCMD_VOICE_REPLAY:
      if (!inputLocked_ && !lastVoice_.empty()) {
        const std::string voice = lastVoice_;
        SendMessage(ADVMSG_VOICE, 0, reinterpret_cast<LayerParam>(voice.c_str()));
      }
      return 1;
    case ADVCMD_BACKLOG_UP:
    case ADVCMD_BACKLOG_UP2:
      if (!inputLocked_) BacklogStep(true);
      return 1;
    case ADVCMD_BACKLOG_DOWN:
      if (!inputLocked_) BacklogStep(false);
      return 1;
    case ADVCMD_SHOW_WINDOW:
      if (!inputLocked_) ShowWindow();
      return 1;
    case ADVCMD_HIDE_WINDOW:
      // Showing first closes a backlog and resets the mode, so the hide always fades out from the
      // shown window.
      ShowWindow();
      HideWindow();
      return 1;
    case ADVCMD_MOVIE_END:
      // A value of 0 in a2 resumes now; resumePending_ also resumes when the screen is activated.
      resumePending_ = true;
      HideWindow();
      if (a2 == 0) SetRun(true);
      return 1;
    case ADVCMD_SKIP_TO_CHOICE:
      SetSkip(1);
      ShowWindow();
      skipToChoice_ = true;
      return 1;
    case ADVCMD_QUICK_SAVE:
      QuickSave();
      return 1;
    case ADVCMD_QUICK_LOAD:
      QuickLoad();
      return 1;
    case ADVCMD_TITLE:
      ReturnToTitle();
      return 1;
    case ADVCMD_BACKLOG_POS:
      backlogTop_ = static_cast<int>(a1);
      return 1;
    case ADVCMD_DEACTIVATE:
      StopPhase(kPhaseMain);
      SetEnable(false);
      return 1;
    case ADVCMD_ACTIVATE: {
      StartPhase(kPhaseMain);
      TakeKeyFocus();
      SetEnable(true);
      const int allowed = IsNested() ? 0 : 1;
      // The frame's save and load buttons are enabled only when no nested scenario runs.
      for (int message : {ADVMSG_FRAME_SAVE, ADVMSG_FRAME_LOAD, ADVMSG_FRAME_QSAVE, ADVMSG_FRAME_QLOAD})
        frame_->SendMessage(message, allowed, 0);
      if (resumePending_) {
        resumePending_ = false;
        SetRun(true);
      }
      return 1;
    }
    default:
      return 0;
  }
}

void CAdvScreen::QuickSave() {
  if (inputLocked_) return;
  SetAuto(0);
  SetSkip(0);
  ShowWindow();
  // Quick save and load are refused during a nested scenario, after auto, skip and the window are
  // reset.
  if (IsNested()) return;
  if (!SaveGameToSlot(QuickSavePath())) return;
  if (info_) info_->PlaySystemVoice("sys_qsaverun");
  ShowMessage("mbyes", kQuickSaved);
}

void CAdvScreen::QuickLoad() {
  if (inputLocked_) return;
  SetAuto(0);
  SetSkip(0);
  ShowWindow();
  if (IsNested()) return;
  // Any answer other than 0 cancels the load.
  if (info_ && info_->Settings().quickLoadConfirm && ShowMessageBox(this, "mbyesno", kQuickLoadAsk) != 0) return;
  if (!LoadGameFromSlot(QuickSavePath())) return;
  if (info_) info_->PlaySystemVoice("sys_qloadrun");
}

void CAdvScreen::ReturnToTitle() {
  if (inputLocked_) return;
  ShowWindow();
  if (info_) info_->PlaySystemVoice("sys_title");
  if (ShowMessageBox(this, "mbyesno", kTitleAsk) != 0) return;
  if (info_) info_->PlaySystemVoice("sys_title");
  SendMessage(ADVMSG_SCENE_END, 0, 0);
}

std::string CAdvScreen::ScenarioPosition() const {
  const CScenarioContext* context = CurrentContext();
  if (!context || !context->GetCurrentLabelName()) return {};
  // The label name and message index, as "start[12]".
  return std::string(context->GetCurrentLabelName()) + "[" + std::to_string(context->messageIndex) + "]";
}

// The position goes to the clipboard as UTF-8; the notice only shows once it
// is there (no window or no clipboard: nothing happens).
void CAdvScreen::CopyScenarioPosition() {
  platform::Window* window = AppContext().window;
  const std::string position = ScenarioPosition();
  if (!window || position.empty()) return;
  if (!window->SetClipboardText(platform::SjisToUtf8(position))) return;
  ShowMessage("mbyes", kPositionCopied);
}

void CAdvScreen::Reset() {
  // restoring_ marks the reset for ApplySpeaker while both stages are cleared.
  restoring_ = true;
  lastVoice_.clear();
  voicePath_.clear();
  speaker_.clear();
  ShowWindow();
  if (!inputLocked_) HideWindow();
  for (CAdvStageLayer* stage : {stage1_, stage2_}) {
    // Each stage is made active in turn so the managers point at the stage being cleared; stage 1
    // ends active and visible, stage 2 hidden.
    SetActiveStage(stage);
    stage->SendMessage(kStageMsgClear, 0, 0);
    stage->ReleasePreload();
    choices_->Clear();
    stage->SendMessage(kStageMsgReset1, 0, 0);
    stage->SendMessage(kStageMsgReset2, 0, 0);
    text_->SendMessage(ADVMSG_CLEAR_TEXT, 0, 0);
    stage->SetVisible(stage == stage1_);
    stage->SetOpacity(255);
  }
  SetActiveStage(stage1_);
  restoring_ = false;
}

void CAdvScreen::SceneEnd(const CScenarioContext* ended) {
  if (CSoundLayer* sound = Sound()) {
    for (int channel : {CSoundLayer::kMusic, CSoundLayer::kVoice, CSoundLayer::kEffect})
      sound->StopChannel(channel, true);
  }
  StopPhase(kPhaseMain);
  SetAuto(0);
  SetSkip(0);
  ShowWindow();
  HideWindow();
  backlog_.Clear();
  waitCursor_->SetVisible(false);
  SetRun(true);
  // The ended context's parent decides when one is given; otherwise the current nesting does.
  const bool nested = ended ? ended->Parent() != nullptr : IsNested();
  const int target = nested ? kIdSceneReplay : kIdTitle;
  CLayerManager* manager = AppContext().layerManager;
  if (!manager) return;
  std::vector<CFrameLayer*>& history = manager->ScreenHistory();
  // Finds the last history entry with the target id; erasing from found.base() keeps that entry on
  // top.
  auto found = std::find_if(history.rbegin(), history.rend(),
                            [target](const CFrameLayer* screen) { return screen && screen->GetId() == target; });
  if (found != history.rend()) {
    history.erase(found.base(), history.end());
  } else {
    // With no such entry, the history becomes just the target screen, or empty when it does not
    // exist.
    history.clear();
    if (CFrameLayer* screen = manager->FindScreen(target)) history.push_back(screen);
  }
  if (history.empty() || !IsRealScreen(history.back())) return;
  ScreenTransitionRequest request;
  request.durationMs = 2000;
  StartScreenTransition(request);
}

// --- broadcasts and the save block ---

int CAdvScreen::OnBroadcast(int code, LayerParam, LayerParam a2) {
  switch (code) {
    case kBroadcastFontFace:
      if (a2) {
        fontFace_ = reinterpret_cast<const char*>(a2);
        if (info_) info_->Settings().fontFace = fontFace_;
        text_->SetOwner(this, fontFace_.c_str());
        SyncTextSettings();
      }
      ApplySpeaker();
      return 0;
    case kBroadcastMsgboxOpening:
      SetSkip(0);
      SetAuto(0);
      return 0;
    case kBroadcastSave:
      if (a2) WriteSaveBlock(reinterpret_cast<FILE*>(a2));
      return 0;
    case kBroadcastLoad:
      if (a2) ReadSaveBlock(reinterpret_cast<FILE*>(a2));
      return 0;
    // Broadcast 7 resets the story screen.
    case 7:
      Reset();
      return 0;
    default:
      return 0;
  }
}

// Field order: scenario state, base fill colour, stage 1, stage 2, active index, visible flag,
// speaker, text, choices. CheckSaveBlock and ReadSaveBlock read in this order.
void CAdvScreen::WriteSaveBlock(std::vector<uint8_t>& out) const {
  if (const CScenarioContext* context = MainContext()) {
    context->WriteState(out);
  } else {
    // Without a main context an empty one is written, so the block has the same layout either way.
    CScenarioContext empty(nullptr);
    empty.SetStoresProgress(false);
    empty.WriteState(out);
  }
  platform::PutField(out, baseFill_->GetColour(), 4);
  stage1_->WriteBlock(out);
  stage2_->WriteBlock(out);
  platform::PutField(out, activeStage_ == stage1_ ? 0u : 1u, 4);
  platform::PutField(out, activeStage_->IsVisible() ? 1u : 0u, 4);
  PutBytes(out, speaker_);
  PutBytes(out, text_->GetText());
  choices_->WriteBlock(out);
}

// Reads the whole block without applying it; pos moves only when every field is sound, and the
// sink gets the fields under "story", "stage1" and "stage2".
bool CAdvScreen::CheckSaveBlock(std::span<const uint8_t> data, size_t& pos, platform::FieldSink* sink) {
  size_t p = pos;
  if (p > data.size()) return false;
  platform::ScopedFieldPrefix block(sink, "story");
  {
    CScenarioContext scratch(nullptr);
    scratch.SetStoresProgress(false);
    if (!scratch.ReadState(data, p, sink)) return false;
  }
  uint32_t colour, activeIndex, visible;
  std::string speaker, text;
  if (!ReadU32(data, p, colour, sink, "base_fill")) return false;
  int number = 1;
  for (CAdvStageLayer* stage : {stage1_, stage2_}) {
    platform::ScopedFieldPrefix scope(sink, "stage" + std::to_string(number++));
    if (!stage->ReadBlock(data, p, false, sink)) return false;
  }
  // An active index above 1 is rejected.
  if (!ReadU32(data, p, activeIndex, sink, "active_stage") || !ReadU32(data, p, visible, sink, "stage_visible") ||
      activeIndex > 1 || !ReadBytes(data, p, kMaxTextBytes, speaker, sink, "speaker") ||
      !ReadBytes(data, p, kMaxTextBytes, text, sink, "text") || !choices_->ReadBlock(data, p, false, sink)) {
    return false;
  }
  pos = p;
  return true;
}

// Three passes: check, re-read the fields applied after the stages, then apply from pos. pos ends
// where the check stopped.
bool CAdvScreen::ReadSaveBlock(std::span<const uint8_t> data, size_t& pos) {
  // First pass: the whole block must be there and sound.
  size_t p = pos;
  if (!CheckSaveBlock(data, p)) return false;
  // The fields the second pass needs again.
  size_t r = pos;
  {
    CScenarioContext scratch(nullptr);
    scratch.SetStoresProgress(false);
    scratch.ReadState(data, r);
  }
  uint32_t colour = 0, activeIndex = 0, visible = 0;
  std::string speaker, text;
  ReadU32(data, r, colour);
  stage1_->ReadBlock(data, r, false);
  stage2_->ReadBlock(data, r, false);
  ReadU32(data, r, activeIndex);
  ReadU32(data, r, visible);
  ReadBytes(data, r, kMaxTextBytes, speaker);
  ReadBytes(data, r, kMaxTextBytes, text);
  // Second pass: apply.
  restoring_ = true;
  ShowWindow();
  backlog_.Clear();
  // The block keeps no voice, so the loaded page has none to replay.
  lastVoice_.clear();
  voicePath_.clear();
  size_t q = pos;
  if (CScenarioContext* context = MainContext()) {
    context->ReadState(data, q);
  } else {
    CScenarioContext scratch(nullptr);
    scratch.SetStoresProgress(false);
    scratch.ReadState(data, q);
  }
  // Skips the colour, already read in the second pass.
  q += 4;
  baseFill_->SetColour(colour & 0xFFFFFF);
  stage1_->ReadBlock(data, q, true);
  stage2_->ReadBlock(data, q, true);
  // Skips the active index and visible flag (8 bytes) and the two length-prefixed texts.
  q += 8 + 4 + speaker.size() + 4 + text.size();
  SetActiveStage(activeIndex == 0 ? stage1_ : stage2_);
  activeStage_->SetVisible(visible != 0);
  SendMessage(ADVMSG_SPEAKER, 0, reinterpret_cast<LayerParam>(speaker.c_str()));
  text_->SendMessage(ADVMSG_CLEAR_TEXT, 0, 0);
  text_->AppendText(text.c_str());
  SyncTextSettings();
  // The text is shown whole and hurried so the loaded page appears complete at once.
  text_->SetShowImmediately(true);
  text_->SendMessage(ADVMSG_WAIT_CLICK, 0, 0);
  text_->SendMessage(ADVMSG_HURRY, 1, 0);
  text_->SetShowImmediately(false);
  // The window's voice button shows the page's (missing) voice, as when the
  // page first waited for its click.
  frame_->SendMessage(ADVMSG_FRAME_VOICE, 0, 0);
  choices_->ReadBlock(data, q, true);
  restoring_ = false;
  pos = p;
  // The loaded page waits for a click.
  SetRun(false);
  return true;
}

bool CAdvScreen::WriteSaveBlock(FILE* file) const {
  std::vector<uint8_t> out;
  WriteSaveBlock(out);
  return std::fwrite(out.data(), 1, out.size(), file) == out.size();
}

// Reads the rest of the file, then seeks to just past the block; on failure it returns to where it
// started.
bool CAdvScreen::ReadSaveBlock(FILE* file) {
  const long start = std::ftell(file);
  if (start < 0) return false;
  std::vector<uint8_t> rest;
  uint8_t buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) rest.insert(rest.end(), buffer, buffer + got);
  size_t pos = 0;
  const bool ok = ReadSaveBlock(rest, pos);
  std::fseek(file, start + static_cast<long>(ok ? pos : 0), SEEK_SET);
  return ok;
}

// --- phases ---

bool CAdvScreen::AutoWaitDone(uint32_t elapsed) const {
  // While this page's voice plays, auto waits for the voice to end; otherwise it waits by glyph
  // count.
  if (CSoundLayer* sound = Sound(); sound && !voicePath_.empty() && sound->VoiceName() == voicePath_) {
    return !sound->IsVoicePlaying();
  }
  const int speed = info_ ? info_->Settings().autoSpeed : 5;
  const int64_t n = static_cast<int64_t>(text_->Glyphs().size());
  return elapsed >= n * AutoPerCharMs(speed) + AutoBaseMs(speed);
}

void CAdvScreen::FadeWindow(uint32_t elapsed, bool in) {
  const bool done = elapsed >= static_cast<uint32_t>(kWindowFadeMs);
  // Opacity grows in step with the elapsed time: halfway through kWindowFadeMs gives 127; a
  // fade-out inverts it to 128.
  int opacity = done ? 255 : static_cast<int>(elapsed * 255 / kWindowFadeMs);
  if (!in) opacity = 255 - opacity;
  // The name plate fades only when there is a speaker.
  if (!speaker_.empty()) namePlate_->SetOpacity(opacity);
  text_->SetOpacity(opacity);
  frame_->SetOpacity(opacity);
  waitCursor_->SetOpacity(opacity);
  if (done) StopPhase(in ? kPhaseFadeIn : kPhaseFadeOut);
}

int CAdvScreen::OnPhase(CLayerPhase& phase) {
  const uint32_t g = GetTimeMs() - phase.startTime;
  switch (phase.id) {
    case kPhaseMain: {
      if (CScenarioContext* context = MainContext()) {
        // When RunScenario reports true, the pending resume decides whether the script runs on,
        // and the flag is cleared.
        if (RunScenario(*context)) {
          SetRun(resumeAfterStop_);
          resumeAfterStop_ = false;
        }
      }
      if (IsScreenTransitionRunning()) SetRun(true);
      if (IsFastForwardHeld()) {
        Advance();
      } else if (skip_) {
        const CScenarioContext* current = CurrentContext();
        const bool read = !current || current->IsCurrentMessageRead();
        // Unread text stops skip unless the settings allow skipping everything.
        if (read || (info_ && info_->Settings().skipReadOnly == 0)) {
          Advance();
        } else {
          OnCommand(ADVCMD_SKIP, 0, 0);
          skipToChoice_ = false;
        }
      }
      return 1;
    }
    case kPhaseFadeIn:
    case kPhaseFadeOut:
      FadeWindow(g, phase.id == kPhaseFadeIn);
      return 1;
    case kPhaseAuto:
      // Auto waits while the stage is busy or fading; the phase keeps running.
      if (!auto_ || activeStage_->IsBusy() || Running(this, kPhaseStageShow) || Running(this, kPhaseStageHide))
        return 1;
      if (AutoWaitDone(g)) Advance();
      return 1;
    case kPhaseWait:
      // A negative wait time ends on the first tick.
      if (static_cast<int64_t>(g) >= waitTime_ || IsFastForwardHeld()) {
        StopPhase(kPhaseWait);
        SetRun(true);
      }
      return 1;
    case kPhaseStageShow:
    case kPhaseStageHide: {
      const bool show = phase.id == kPhaseStageShow;
      const int64_t t = stageFadeTime_;
      // A fade time of 0 or less ends at once; every ending restores opacity, sets the final
      // visibility and resets the fade time, so a set time lasts one fade.
      if (t <= 0 || static_cast<int64_t>(g) >= t || IsFastForwardHeld() || hurry_) {
        StopPhase(phase.id);
        activeStage_->SetOpacity(255);
        activeStage_->SetVisible(show);
        hurry_ = false;
        stageFadeTime_ = kDefaultStageFadeMs;
      } else {
        // With t = 1000 and g = 400, opacity is 102 for a show and 153 for a hide.
        const int opacity = static_cast<int>(static_cast<int64_t>(g) * 255 / t);
        activeStage_->SetOpacity(show ? opacity : 255 - opacity);
      }
      return 1;
    }
    case kPhaseShake: {
      if (g >= static_cast<uint32_t>(kShakeMs) || IsFastForwardHeld() || hurry_) {
        StopPhase(kPhaseShake);
        Move(0, 0);
        hurry_ = false;
        return 1;
      }
      // o shrinks from 50 toward 1 and never reaches 0 while g < kShakeMs, so the modulo is
      // defined; at o = 25 offsets lie in -12..12.
      const int o = 50 - static_cast<int>(g) * 50 / kShakeMs;
      const int x = static_cast<int>(Generator().Next() % static_cast<uint32_t>(o)) - o / 2;
      const int y = static_cast<int>(Generator().Next() % static_cast<uint32_t>(o)) - o / 2;
      Move(x, y);
      return 1;
    }
    default:
      return 0;
  }
}

// --- input ---

int CAdvScreen::OnKey(int code, LayerParam wParam, LayerParam) {
  if (code != kInputKeyDown) return 0;
  // While skipping, any key only stops skip.
  if (skip_) {
    StopSkip();
    return 1;
  }
  if (inputLocked_) return 0;
  const int key = static_cast<int>(wParam);
  // Open choices, then a shown window's frame, get the key before the screen's own keys.
  if (choices_->IsShown() && choices_->OfferKey(key)) return 1;
  if (windowMode_ == kWindowShown && frame_->OnKey(code, wParam, 0)) return 1;
  switch (key) {
    case platform::VK_RETURN:
    case platform::VK_SPACE:
      Advance();
      return 1;
    case platform::VK_ESCAPE:
      if (auto_) {
        SetAuto(0);
      } else {
        RightClick();
      }
      return 1;
    case platform::VK_PRIOR:
      BacklogStep(true);
      return 1;
    case platform::VK_NEXT:
      BacklogStep(false);
      return 1;
    case platform::VK_NUMPAD0:
      CopyScenarioPosition();
      return 1;
    case platform::VK_F1:
      OnCommand(ADVCMD_AUTO, -1, 0);
      return 1;
    case platform::VK_F2:
      OnCommand(ADVCMD_SKIP, -1, 0);
      return 1;
    case platform::VK_F3:
      OnCommand(ADVCMD_SKIP_TO_CHOICE, 0, 0);
      return 1;
    default:
      return 0;
  }
}

int CAdvScreen::OnMouse(int code, LayerParam a1, int, int) {
  switch (code) {
    case kMouseWheel:
      // Wheel values of 0 or more scroll up.
      BacklogStep(static_cast<int>(a1) >= 0);
      return 1;
    case kMouseLeftDown:
      if (windowMode_ == kWindowBacklog) return 0;
      if (skip_) {
        StopSkip();
      } else {
        Advance();
      }
      return 1;
    case kMouseRightDown:
      if (auto_) {
        SetAuto(0);
      } else {
        RightClick();
      }
      return 1;
    case kMouseExtraDown: {
      // The extra button number is in the high word: 1 quick loads, 2 quick saves.
      const int button = static_cast<int>((static_cast<uintptr_t>(a1) >> 16) & 0xFFFF);
      if (button == 1) OnCommand(ADVCMD_QUICK_LOAD, 0, 0);
      if (button == 2) OnCommand(ADVCMD_QUICK_SAVE, 0, 0);
      return 1;
    }
    default:
      return 0;
  }
}

int CAdvScreen::OnVisibleChanged(bool visible) { return CScreenLayer::OnVisibleChanged(visible); }

}  // namespace velmora
