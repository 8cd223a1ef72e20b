// Velmora_LogScreen: the backlog (story-screen child 9): three earlier
// messages at a time with their speakers' plates and a voice button each,
// a vertical scroll bar and four step buttons.
//
// Built from ".\Screen.pak|LogScreen|layout.csv": sprites 1-5 (2-5 are the
// pressed pictures of the step buttons, hidden), hit areas 6-9 (steps -4,
// -1, +1, +4), row 10 the scroll bar's rect (CHScrollBarLayer, id 10). The
// code adds per slot k = 0-2: text layer 50 + k, name plate 100 + k
// (stacking to the right), the voice pictures Voice_Off 200 + k and
// Voice_On 220 + k, the voice hit area 300 + k (Voice_Off's size) and a red
// hover fill 400 + k.
//
// The entries come from the story screen's backlog store through an
// IBacklogSource. Messages from the story screen: 0x10 show from top a1,
// 0x11 entry count a1 (fewer than 4: bar and step buttons off), 0x12 / 0x13
// bar position + 1 / - 1, 0x14 returns the bar position, or 0x7FFF while
// the bar is hidden. Every move of the bar shows the entries from its
// position and tells the parent kCmdBacklogPos (a1 = the top). A voice
// button plays its entry's voice without touching the story screen's last
// voice. Shown, the screen takes the key focus and passes the keys it does
// not use to its parent; hidden, it gives the focus back.
//
// Frame thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "adv/MessageStringLayer.h"
#include "layer/ScreenLayer.h"

namespace velmora {

class CHScrollBarLayer;
class CInfoLayer;

// The backlog store as the log screen reads it: entries 0 (oldest) to
// Count() - 1, each a message text, a speaker name and a voice name
// (Shift-JIS, empty when none).
class IBacklogSource {
 public:
  virtual ~IBacklogSource() = default;
  virtual int Count() const = 0;
  virtual const std::string& Text(int index) const = 0;
  virtual const std::string& Speaker(int index) const = 0;
  virtual const std::string& Voice(int index) const = 0;
};

// An IBacklogSource over three parallel lists (not owned; they must outlive
// the view). Entries exist as far as all three lists reach.
class CBacklogListsView : public IBacklogSource {
 public:
  CBacklogListsView(const std::vector<std::string>* texts, const std::vector<std::string>* speakers,
                    const std::vector<std::string>* voices)
      : texts_(texts), speakers_(speakers), voices_(voices) {}
  int Count() const override;
  const std::string& Text(int index) const override { return (*texts_)[index]; }
  const std::string& Speaker(int index) const override { return (*speakers_)[index]; }
  const std::string& Voice(int index) const override { return (*voices_)[index]; }

 private:
  const std::vector<std::string>* texts_;
  const std::vector<std::string>* speakers_;
  const std::vector<std::string>* voices_;
};

class Velmora_LogScreen : public CScreenLayer {
 public:
  static constexpr const char* kFolder = ".\\Screen.pak|LogScreen|";
  static constexpr const char* kVoiceOffPicture = ".\\Screen.pak|LogScreen|Voice_Off.png";
  static constexpr const char* kVoiceOnPicture = ".\\Screen.pak|LogScreen|Voice_On.png";
  static constexpr int kId = 9;
  static constexpr int kSlots = 3;
  static constexpr int kFirstStepPicture = 2;
  static constexpr int kFirstStepButton = 6;
  static constexpr int kLastStepButton = 9;
  static constexpr int kScrollBar = 10;
  static constexpr int kFirstText = 50;
  static constexpr int kFirstPlate = 100;
  static constexpr int kFirstVoiceOff = 200;
  static constexpr int kFirstVoiceOn = 220;
  static constexpr int kFirstVoiceButton = 300;
  static constexpr int kFirstFill = 400;
  static constexpr int kFontSize = 22;
  static constexpr int kFillOpacity = 64;
  // Messages from the story screen.
  static constexpr int kMsgShowFrom = 0x10;
  static constexpr int kMsgCount = 0x11;
  static constexpr int kMsgDown = 0x12;
  static constexpr int kMsgUp = 0x13;
  static constexpr int kMsgPosition = 0x14;
  static constexpr int kNoPosition = 0x7FFF;
  // The command that tells the story screen the new top (a1).
  static constexpr int kCmdBacklogPos = 0x3000;

  // Slot k's text rect and the plate centre above it.
  static constexpr int SlotTop(int k) { return 80 + 180 * k; }
  static constexpr int kTextLeft = 200;
  static constexpr int kTextWidth = 650;
  static constexpr int kTextHeight = 110;
  static constexpr int kVoiceLeft = 75;
  static constexpr int kPlateCentreX = 180;
  static constexpr int kPlateAbove = 30;

  // Plays a voice by name; the default plays it like the story screen does.
  using VoicePlayer = std::function<void(const std::string& voice)>;

  Velmora_LogScreen(CFrameLayer* parent, int id = kId);
  ~Velmora_LogScreen() override;

  int OnMessage(int code, LayerParam a1, LayerParam a2) override;
  int OnCommand(int code, LayerParam a1, LayerParam a2) override;
  int OnVisibleChanged(bool visible) override;
  int OnKey(int code, LayerParam wParam, LayerParam lParam) override;

  // The store to read (not owned; null shows nothing).
  void SetSource(const IBacklogSource* source) { source_ = source; }
  // The settings layer for the speakers' colours; without one the running
  // program's is used, and without that the text is white.
  void SetInfo(CInfoLayer* info) { info_ = info; }
  // The text face (Shift-JIS, must outlive the screen; null for the default).
  void SetFace(const char* face);
  void SetVoicePlayer(VoicePlayer player) { voicePlayer_ = std::move(player); }

  int Top() const { return top_; }
  CHScrollBarLayer* ScrollBar() const { return bar_; }
  CMessageStringLayer* TextLayer(int k) const { return texts_[k]; }

  // Lays out the entries from top `top` into the three slots.
  void ShowEntries(int top);

 private:
  CInfoLayer* Info() const;
  void Show(int id, bool visible);
  void SetBarPosition(int position);
  void PlayVoice(int slot);

  const IBacklogSource* source_ = nullptr;
  CInfoLayer* info_ = nullptr;
  CHScrollBarLayer* bar_ = nullptr;
  CMessageStringLayer* texts_[kSlots] = {};
  MessageTextSettings textSettings_;
  VoicePlayer voicePlayer_;
  int top_ = 0;
  int voiceWidth_ = 0;
  int voiceHeight_ = 0;
  // Set while the bar is only clamped to a new range: its report changes nothing.
  bool quiet_ = false;
  CFrameLayer* previousFocus_ = nullptr;
};

}  // namespace velmora
