/*
 * Runs the story screen's message window. The constructor builds its pictures and hit areas from
 * the layout table and hides every disabled and highlight picture. Messages from the story screen
 * enable the frame, set the window opacity, swap voice, save and load pictures and set the skip
 * and auto indicators. Button events move highlights, and clicks become commands to the parent.
 * SetOpacity keeps the background at window opacity scaled by the frame's own.
 */
#include "adv/MessageFrame.h"

#include "adv/InfoLayer.h"
#include "layer/LayoutBuilder.h"
#include "layer/PushButtonLayer.h"

namespace velmora {
namespace {

// A button's command and the a1 sent with it.
struct ButtonCommand {
  int command;
  LayerParam a1;
};

// Buttons 33-42 in order.
constexpr ButtonCommand kButtonCommands[] = {
    {ADVCMD_QUICK_SAVE, 0}, {ADVCMD_QUICK_LOAD, 0},  {ADVCMD_SAVE, 0},       {ADVCMD_LOAD, 0},
    {ADVCMD_SKIP, -1},      {ADVCMD_AUTO, -1},       {ADVCMD_BACKLOG_UP, 0}, {ADVCMD_VOICE_REPLAY, 0},
    {ADVCMD_CONFIG, 0},     {ADVCMD_HIDE_WINDOW, 0},
};

}  // namespace

Velmora_CMessageFrame::Velmora_CMessageFrame(CFrameLayer* parent, CInfoLayer* info, int id)
    : CScreenLayer(parent, id), info_(info) {
  SetName("Velmora MessageFrame");
  windowOpacity_ = SettingsWindowOpacity();
  BuildLayout(this, kFolder);
  // Row 2 is unused; without a picture the builder made it a 0x0 hit area,
  // which keyboard navigation would still stop at.
  delete dynamic_cast<CPushButtonLayer*>(FindChild(kUnusedRow));  // leaves the child list
  for (int button = kFirstButton; button <= kLastButton; ++button) {
    ShowChild(DisabledPicture(button), false);
    ShowChild(HighlightPicture(button), false);
  }
  SetOpacity(255);
}

bool Velmora_CMessageFrame::WindowButtons() const { return info_ && info_->Settings().windowButtons != 0; }

int Velmora_CMessageFrame::SettingsWindowOpacity() const {
  return info_ ? info_->Settings().windowOpacity : kDefaultWindowOpacity;
}

void Velmora_CMessageFrame::ShowChild(int id, bool visible) {
  if (CFrameLayer* child = FindChild(id)) child->SetVisible(visible);
}

// Swaps the normal and disabled pictures, then re-applies the opacity so the background picks up
// the current window-opacity setting.
void Velmora_CMessageFrame::EnableButton(int button, bool enabled) {
  if (CFrameLayer* hitArea = FindChild(button)) hitArea->SetEnable(enabled);
  if (CFrameLayer* disabled = FindChild(DisabledPicture(button))) {
    disabled->SetVisible(!enabled);
    disabled->SetOpacity(255);
  }
  if (CFrameLayer* normal = FindChild(NormalPicture(button))) {
    normal->SetVisible(enabled);
    normal->SetOpacity(255);
  }
  windowOpacity_ = SettingsWindowOpacity();
  // A hidden window keeps the opacity its fade left it at.
  SetOpacity(IsVisible() ? 255 : GetOpacity());
}

bool Velmora_CMessageFrame::IndicatorKeepsHighlight(int button) const {
  if (!WindowButtons()) return false;
  if (button == kSkipButton) return skip_;
  if (button == kAutoButton) return auto_;
  return false;
}

int Velmora_CMessageFrame::OnMessage(int code, LayerParam a1, LayerParam) {
  switch (code) {
    // The frame can always be disabled, but re-enabled only while the window-buttons option is on.
    case 0x20:
      SetEnable(false);
      break;
    case 0x21:
      if (WindowButtons()) SetEnable(true);
      break;
    case ADVMSG_FRAME_OPACITY:
      windowOpacity_ = static_cast<int>(a1);
      // Re-applying the unchanged frame opacity recomputes the background from the new window
      // opacity.
      SetOpacity(GetOpacity());
      break;
    case ADVMSG_FRAME_VOICE: {
      // Only a1 == 1 counts as having a voice; its highlight is hidden either way.
      const bool voice = a1 == 1;
      if (CFrameLayer* hitArea = FindChild(kVoiceButton)) hitArea->SetEnable(voice);
      ShowChild(NormalPicture(kVoiceButton), voice);
      ShowChild(DisabledPicture(kVoiceButton), !voice);
      ShowChild(HighlightPicture(kVoiceButton), false);
      break;
    }
    case ADVMSG_FRAME_AUTO:
      // The indicator state is always kept, so a later Left event knows it, even while the option
      // hides the highlight.
      auto_ = a1 != 0;
      if (WindowButtons()) ShowChild(HighlightPicture(kAutoButton), auto_);
      break;
    case ADVMSG_FRAME_SKIP:
      skip_ = a1 != 0;
      if (WindowButtons()) ShowChild(HighlightPicture(kSkipButton), skip_);
      break;
    case ADVMSG_FRAME_SAVE:
      EnableButton(kSaveButton, a1 != 0);
      break;
    case ADVMSG_FRAME_LOAD:
      EnableButton(kLoadButton, a1 != 0);
      break;
    case ADVMSG_FRAME_QSAVE:
      EnableButton(kQuickSaveButton, a1 != 0);
      break;
    case ADVMSG_FRAME_QLOAD:
      EnableButton(kQuickLoadButton, a1 != 0);
      break;
    default:
      break;
  }
  return 0;
}

int Velmora_CMessageFrame::OnCommand(int code, LayerParam a1, LayerParam) {
  if (code < kFirstButton || code > kLastButton) return 0;
  switch (a1) {
    case kButtonEntered:
      ShowChild(HighlightPicture(code), true);
      break;
    case kButtonLeft:
      // The skip and auto highlights stay on after the pointer leaves while their indicator is on.
      if (!IndicatorKeepsHighlight(code)) ShowChild(HighlightPicture(code), false);
      break;
    case kButtonClicked: {
      // Buttons 33-42 index the table from 0, e.g. 37 sends ADVCMD_SKIP with a1 -1.
      const ButtonCommand& command = kButtonCommands[code - kFirstButton];
      if (parent_) parent_->SendCommand(command.command, command.a1, 0);
      break;
    }
    default:
      break;
  }
  return 0;
}

int Velmora_CMessageFrame::SetOpacity(int value) {
  const int opacity = CScreenLayer::SetOpacity(value);
  // Window opacity 128 gives a background of 128 at frame opacity 255 and 64 at 128.
  if (CFrameLayer* background = FindChild(kBackground)) background->SetOpacity(windowOpacity_ * opacity / 255);
  return opacity;
}

}  // namespace velmora
