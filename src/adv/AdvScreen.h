// CAdvScreen: the story screen, the only child (id 0) of the story-screen
// manager. It owns what the story shows (base colour, two stages, message
// window with text, name plate and wait cursor, choices, backlog), carries
// out the interpreter's messages, decides when the interpreter may run again
// and turns clicks, keys, the wheel and the window buttons into reading
// actions: advance, read-skip, auto mode, skip to the next choice, hide the
// window, backlog, voice replay, quick save and load, back to the title.
//
// Children, in creation order: 0 base colour (CFillLayer), 1 and 2 the
// stages, 3 message frame, 4 message text, 8 wait cursor, 7 name plate,
// 5 choices, 9 backlog screen.
//
// Phases: 0 main (runs the interpreter), 1 / 2 window fade in / out,
// 5 auto wait, 6 script wait, 7 / 8 stage show / hide fade, 9 shake.
//
// Frame thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "adv/AdvCommands.h"
#include "adv/LogScreen.h"
#include "adv/MessageStringLayer.h"
#include "layer/ScreenLayer.h"
#include "res/CsvTable.h"

namespace velmora {

namespace platform {
class FieldSink;
}

class CAdvStageLayer;
class CAdvSelectMan;
class CFillLayer;
class CInfoLayer;
class CScenarioContext;
class CSoundLayer;
class Velmora_CMessageFrame;
class Velmora_CNamePlate;
class Velmora_CWaitCursor;

// The messages of past pages, oldest first: three parallel lists.
struct BacklogStore {
  static constexpr size_t kLimit = 256;  // reaching it drops the oldest entry
  std::vector<std::string> texts;
  std::vector<std::string> speakers;
  std::vector<std::string> voices;

  // Adds an entry unless `text` is empty.
  void Add(std::string_view text, std::string_view speaker, std::string_view voice);
  void Clear();
  int Count() const { return static_cast<int>(texts.size()); }
};

class CAdvScreen : public CScreenLayer {
 public:
  static constexpr int kIdBaseFill = 0;
  static constexpr int kIdStage1 = 1;
  static constexpr int kIdStage2 = 2;
  static constexpr int kIdFrame = 3;
  static constexpr int kIdText = 4;
  static constexpr int kIdChoices = 5;
  static constexpr int kIdNamePlate = 7;
  static constexpr int kIdWaitCursor = 8;
  static constexpr int kIdLog = 9;

  static constexpr int kPhaseMain = 0;
  static constexpr int kPhaseFadeIn = 1;
  static constexpr int kPhaseFadeOut = 2;
  static constexpr int kPhaseAuto = 5;
  static constexpr int kPhaseWait = 6;
  static constexpr int kPhaseStageShow = 7;
  static constexpr int kPhaseStageHide = 8;
  static constexpr int kPhaseShake = 9;

  static constexpr int kWindowFadeMs = 500;
  static constexpr int kDefaultStageFadeMs = 500;
  static constexpr int kShakeMs = 500;
  static constexpr int kMaxTextBytes = 1023;

  enum WindowMode { kWindowShown = 0, kWindowHidden = 1, kWindowBacklog = 2 };

  static constexpr const char* kMusicFormat = ".\\ADV\\Sound.pak|BGM|%02d.ogg";
  static constexpr const char* kMusicLoopTable = ".\\ADV\\Sound.pak|BGM|BGMLoop.csv";
  static constexpr const char* kEffectFormat = ".\\ADV\\Sound.pak|SE|%s.wav";
  static constexpr const char* kMaskFolder = ".\\ADV\\Mask.pak|";
  static constexpr const char* kChapterMask = ".\\ADV\\Mask.pak|Mask07.png";

  // Auto mode waits n x perChar + base ms for a page of n glyphs.
  static int AutoPerCharMs(int speed);
  static int AutoBaseMs(int speed);

  explicit CAdvScreen(CFrameLayer* parent, int id = 0);
  ~CAdvScreen() override;

  int OnCommand(int code, LayerParam a1, LayerParam a2) override;
  int OnMessage(int code, LayerParam a1, LayerParam a2) override;
  int OnBroadcast(int code, LayerParam a1, LayerParam a2) override;
  int OnPhase(CLayerPhase& phase) override;
  int OnMouse(int code, LayerParam a1, int x, int y) override;
  int OnVisibleChanged(bool visible) override;
  int OnKey(int code, LayerParam wParam, LayerParam lParam) override;

  // Reading actions.
  void Advance();
  void ShowWindow();
  void HideWindow();
  void OpenBacklog();
  void BacklogStep(bool upward);
  void RightClick();

  // The save block. ReadSaveBlock checks the whole block before it changes
  // anything; a block cut short or damaged is refused (false) and the
  // screen stays as it was. On success `pos` moves past the block.
  void WriteSaveBlock(std::vector<uint8_t>& out) const;
  bool ReadSaveBlock(std::span<const uint8_t> data, size_t& pos);
  // Checks a block without changing anything; on success `pos` moves past it.
  // A sink hears every field read, in file order.
  bool CheckSaveBlock(std::span<const uint8_t> data, size_t& pos, platform::FieldSink* sink = nullptr);
  // The same through an open file positioned at the block (broadcasts 5, 6).
  bool WriteSaveBlock(FILE* file) const;
  bool ReadSaveBlock(FILE* file);

  // After a load: starts the music (1000 ms fade-in, with its loop points)
  // and a looping effect that the save held as playing. Voices stay silent,
  // and a sound already playing is left alone.
  void ResumeLoadedSounds();

  // "label[index]": the current label's full name and the message index.
  std::string ScenarioPosition() const;

  // The code of the speaker table entry a speaker name selects ("default"
  // for no name or when name colours are off, "other" for an unknown name).
  std::string_view SpeakerEntryCode(std::string_view name) const;

  // The stopping record being executed has nothing to wait for (its screen
  // is missing): the interpreter runs on instead of pausing.
  void ResumeAfterStop() { resumeAfterStop_ = true; }

  // State, for the story screen's users and its checks.
  CAdvStageLayer* ActiveStage() const { return activeStage_; }
  CAdvStageLayer* Stage(int index) const { return index == 0 ? stage1_ : stage2_; }
  CFillLayer* BaseFill() const { return baseFill_; }
  CMessageStringLayer* TextLayer() const { return text_; }
  CAdvSelectMan* Choices() const { return choices_; }
  Velmora_CMessageFrame* Frame() const { return frame_; }
  Velmora_CNamePlate* NamePlate() const { return namePlate_; }
  Velmora_CWaitCursor* WaitCursor() const { return waitCursor_; }
  CFrameLayer* LogScreen() const { return FindChild(kIdLog); }
  CInfoLayer* Info() const { return info_; }
  const BacklogStore& Backlog() const { return backlog_; }
  int BacklogTop() const { return backlogTop_; }
  int GetWindowMode() const { return windowMode_; }
  bool IsSkip() const { return skip_; }
  bool IsSkipToChoice() const { return skipToChoice_; }
  bool IsAuto() const { return auto_; }
  bool IsInputLocked() const { return inputLocked_; }
  bool IsHurry() const { return hurry_; }
  bool IsRestoring() const { return restoring_; }
  bool IsResumePending() const { return resumePending_; }
  const std::string& LastVoice() const { return lastVoice_; }
  const std::string& Speaker() const { return speaker_; }
  int StageFadeTime() const { return stageFadeTime_; }
  int WaitTime() const { return waitTime_; }
  int WindowOpacity() const { return windowOpacity_; }
  int Volume(int channel) const { return channel >= 0 && channel < 3 ? volumes_[channel] : 0; }
  const std::string& FontFace() const { return fontFace_; }
  // The text colours the current speaker gives the text layer.
  int TextColour1() const { return colour1_; }
  int TextColour2() const { return colour2_; }

  // The interpreter context the screen runs (the program's main context).
  static CScenarioContext* MainContext();
  // The innermost running context (a scene replay's while one runs).
  static CScenarioContext* CurrentContext();
  // A scene replay runs.
  static bool IsNested();

 private:
  void SetSkip(int value);  // -1 toggles
  void SetAuto(int value);
  void StopSkip();
  void SetRun(bool run);
  void SetActiveStage(CAdvStageLayer* stage);
  void ApplySpeaker();
  void PlayVoice(const char* name);
  void PlayMusic(int number, const char* args);
  void ApplyMusicLoop(CSoundLayer& sound, int number);
  void StopMusic(const char* args);
  void PlayEffect(int loop, const char* name);
  void StageFade(bool show, const char* mask);
  void SetStageMask(const char* name);
  void Chapter(int code, int withMask);
  void WaitClick();
  // Starts decoding the pictures of the next kPrefetchPages pages of the
  // story while the player reads this one.
  void PrefetchUpcomingPictures();
  static constexpr int kPrefetchPages = 2;
  void ClearText();
  void QuickSave();
  void QuickLoad();
  void ReturnToTitle();
  void CopyScenarioPosition();
  void Reset();
  void SceneEnd(const CScenarioContext* ended);
  void Configure(int target, int fileMode);
  void SetWindowOpacity(int opacity);
  void FadeWindow(uint32_t elapsed, bool in);
  void SyncTextSettings();
  void ShowMessage(const char* design, const char* text);
  bool AutoWaitDone(uint32_t elapsed) const;
  CSoundLayer* Sound() const;

  CFillLayer* baseFill_ = nullptr;
  CAdvStageLayer* stage1_ = nullptr;
  CAdvStageLayer* stage2_ = nullptr;
  CAdvStageLayer* activeStage_ = nullptr;
  CFrameLayer* backGroundManager_ = nullptr;
  CFrameLayer* charaManager_ = nullptr;
  Velmora_CMessageFrame* frame_ = nullptr;
  CMessageStringLayer* text_ = nullptr;
  Velmora_CWaitCursor* waitCursor_ = nullptr;
  Velmora_CNamePlate* namePlate_ = nullptr;
  CAdvSelectMan* choices_ = nullptr;
  CInfoLayer* info_ = nullptr;
  MessageTextSettings textSettings_;
  CCsvTable musicLoops_;
  bool hasMusicLoops_ = false;

  std::string lastVoice_;
  std::string voicePath_;  // what this page's voice played, for the auto wait
  std::string speaker_;
  int waitTime_ = 0;
  int stageFadeTime_ = kDefaultStageFadeMs;
  int windowMode_ = kWindowShown;
  int windowOpacity_ = 128;
  bool restoring_ = false;
  bool skip_ = false;
  bool skipToChoice_ = false;
  bool inputLocked_ = false;
  bool auto_ = false;
  bool hurry_ = false;
  bool resumePending_ = false;
  // A stopping record the screen cannot wait for (a missing screen): the
  // interpreter goes on instead of staying paused.
  bool resumeAfterStop_ = false;
  BacklogStore backlog_;
  CBacklogListsView backlogView_{&backlog_.texts, &backlog_.speakers, &backlog_.voices};
  int backlogTop_ = 0;
  int volumes_[3] = {};
  std::string fontFace_;
  int colour1_ = 0xFFFFFF;
  int colour2_ = 0xFFFFFF;
};

}  // namespace velmora
