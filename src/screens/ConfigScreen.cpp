/*
 * Runs the settings screen. It builds layout rows 1-21 as pictures, rows 22-28 as buttons, and
 * five settings frames, then routes the buttons' enter, leave and click events. The three tab
 * buttons each show one group of frames. The other buttons restore defaults, return to the title,
 * close the application or close the screen. OpenConfigScreen records the calling screen; this
 * screen disables that caller while shown and restores it when hidden. Close steps back through
 * the screen history rather than adding an entry when it can.
 */
#include "screens/ConfigScreen.h"

#include <algorithm>

#include "adv/InfoLayer.h"
#include "adv/ScreenTransition.h"
#include "adv/WindowMode.h"
#include "base/AppContext.h"
#include "layer/LayerManager.h"
#include "layer/MsgboxLayer.h"
#include "layer/PushButtonLayer.h"
#include "layer/SpriteLayer.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "res/CsvTable.h"
#include "screens/BaseConfigFrame.h"
#include "screens/ConfigMessageFrame.h"
#include "screens/ConfigSoundFrame.h"
#include "screens/ConfigSystemFrame.h"
#include "screens/ConfigTextPage.h"
#include "screens/ConfigVoicePage.h"

namespace velmora {

namespace {

// "タイトルに戻ってよろしいですか？"
constexpr const char* kBackToTitleQuestion =
    "\x83\x5E\x83\x43\x83\x67\x83\x8B\x82\xC9\x96\xDF\x82\xC1\x82\xC4\x82\xE6\x82\xEB\x82\xB5\x82\xA2\x82\xC5\x82\xB7"
    "\x82\xA9\x81\x48";

// Layout rows 22-24 are the tab buttons and rows 25-28 the action buttons. Rows 8-10 mark the
// current tab.
constexpr int kFirstTab = 22;
constexpr int kLastTab = 24;
constexpr int kDefaultsButton = 25;
constexpr int kTitleButton = 26;
constexpr int kExitButton = 27;
constexpr int kCloseButton = 28;
constexpr int kFirstMarker = 8;

// The highlight and the plain picture of a hit area.
int HighlightOf(int button) { return button <= kLastTab ? button - 11 : button - 7; }
// Tabs 22-24 map to highlights 11-13 and plain pictures 5-7. Buttons 25-28 map to highlights 18-21
// and plain pictures 14-17.
int PlainOf(int button) { return button <= kLastTab ? button - 17 : button - 11; }

}  // namespace

Velmora_ConfigScreen::Velmora_ConfigScreen(CFrameLayer* parent, int id) : CScreenLayer(parent, id) {
  SetName("Velmora_ConfigScreen");
  CCsvTable table(kLayout);
  const int rows = table.RowCount();
  // Both loops stop at the table's row count, so a shorter layout builds fewer children.
  for (int n = 1; n <= 21 && n <= rows; ++n)
    CSpriteLayer::CreateFromLayout(table, n, this, Velmora_CBaseConfigFrame::kFolder);
  for (int n = kFirstTab; n <= kCloseButton && n <= rows; ++n) CPushButtonLayer::CreateButtonFromLayout(table, n, this);
  // Markers and highlights start hidden; the plain pictures stay.
  for (int n : {8, 9, 10, 11, 12, 13, 18, 19, 20, 21}) {
    if (CFrameLayer* sprite = FindChild(n)) sprite->SetVisible(false);
  }
  new Velmora_Config_SystemFrame(this, table);
  new Velmora_Config_MessageFrame(this, table);
  new Velmora_Config_SoundFrame(this, table);
  new Velmora_Config_VoicePage(this, table);
  new Velmora_Config_TextPage(this, table);
  // The frames must exist before the first tab switch, which hides and shows them by id.
  SwitchTab(0);
}

CInfoLayer* Velmora_ConfigScreen::Info() const { return FindInfoLayer(this); }

Velmora_CBaseConfigFrame* Velmora_ConfigScreen::Frame(int id) const {
  // Returns null for children that are not settings frames.
  return dynamic_cast<Velmora_CBaseConfigFrame*>(FindChild(id));
}

void Velmora_ConfigScreen::RefreshFrames() {
  for (int i = 0; i < GetChildCount(); ++i) GetChildAt(i)->SendMessage(Velmora_CBaseConfigFrame::kMsgRefresh, 0, 0);
}

void Velmora_ConfigScreen::SwitchTab(int tab) {
  if (tab < 0 || tab > 2) return;
  tab_ = tab;
  // Tab 0 shows the first three frames together, tab 1 the fourth and tab 2 the fifth.
  const int first = tab == 0 ? kFirstFrame : kFirstFrame + 2 + tab;
  const int last = tab == 0 ? kFirstFrame + 2 : first;
  // Frames of the new tab that are shown already stay shown: hiding them
  // would release their pictures only to load them again.
  for (int id = kFirstFrame; id < kFirstFrame + kFrameCount; ++id) {
    CFrameLayer* frame = FindChild(id);
    if (frame && (id < first || id > last)) frame->SetVisible(false);
  }
  for (int id : {8, 9, 10, 11, 12, 13, 18, 19, 20, 21}) {
    if (CFrameLayer* sprite = FindChild(id)) sprite->SetVisible(false);
  }
  // The frames reread the settings before the new tab's frames are shown.
  RefreshFrames();
  if (CFrameLayer* marker = FindChild(kFirstMarker + tab)) marker->SetVisible(true);
  for (int id = first; id <= last; ++id) {
    if (CFrameLayer* frame = FindChild(id)) frame->SetVisible(true);
  }
}

void Velmora_ConfigScreen::RestoreDefaults() {
  if (CInfoLayer* info = Info()) info->RestoreDefaults();
  // The frames are refreshed after the reset, so every widget shows the default values.
  RefreshFrames();
  RequestWindowMode(false);
}

bool Velmora_ConfigScreen::Close() {
  // Refused while a transition runs, so a repeated right click or button click does nothing.
  if (IsScreenTransitionRunning()) return false;
  if (auto* sound = dynamic_cast<Velmora_Config_SoundFrame*>(FindChild(Velmora_Config_SoundFrame::kId)))
    sound->CloseList();
  // Written now as well as at shutdown: a crash loses no settings.
  if (CInfoLayer* info = Info()) info->Save();
  ScreenTransitionRequest request;
  request.from = this;
  request.durationMs = 500;
  request.kind = 1;
  request.mask = kCloseMask;
  // Going back through the history keeps it from growing by one entry at
  // each visit.
  CLayerManager* manager = AppContext().layerManager;
  const bool back = !returnScreen_ ||
                    (manager && !manager->ScreenHistory().empty() && manager->ScreenHistory().back() == returnScreen_);
  // If the return screen is the last history entry, to stays null and the transition steps back.
  // Otherwise the return screen is named directly.
  request.to = back ? nullptr : returnScreen_;
  return StartScreenTransition(request);
}

bool Velmora_ConfigScreen::BackToTitle() {
  CInfoLayer* info = Info();
  if (info) info->PlaySystemVoice("sys_title");
  // Any answer other than 0 from the yes/no box cancels.
  if (ShowMessageBox(this, "mbyesno", kBackToTitleQuestion) != 0) return false;
  CLayerManager* manager = AppContext().layerManager;
  if (!manager) return false;
  // The history ends at the title: the next step back reaches it.
  auto& history = manager->ScreenHistory();
  auto title = std::find_if(history.rbegin(), history.rend(),
                            [](const CFrameLayer* screen) { return screen && screen->GetId() == kTitleScreen; });
  if (title != history.rend()) {
    // title.base() points just past the title in forward order, so the title stays as the last
    // entry and everything after it is erased.
    history.erase(title.base(), history.end());
  } else {
    history.clear();
    if (CScreenLayer* screen = manager->FindScreen(kTitleScreen)) history.push_back(screen);
  }
  ScreenTransitionRequest request;
  request.from = this;
  request.durationMs = 1000;
  request.kind = 0;
  const bool started = StartScreenTransition(request);
  // The title voice plays both before the question and after the transition starts.
  if (info) info->PlaySystemVoice("sys_title");
  return started;
}

void Velmora_ConfigScreen::Hover(int button, bool in) {
  if (CFrameLayer* highlight = FindChild(HighlightOf(button))) highlight->SetVisible(in);
  if (CFrameLayer* plain = FindChild(PlainOf(button))) plain->SetVisible(!in);
}

int Velmora_ConfigScreen::OnCommand(int code, LayerParam a1, LayerParam a2) {
  switch (code) {
    case kScreenCmdPrepare:
      // Input stays off while the transition in runs; kScreenCmdShown turns it back on.
      SetEnable(false);
      SwitchTab(tab_);
      if (CInfoLayer* info = Info()) info->PlaySystemVoice("sys_config");
      return 1;
    case kScreenCmdShown:
      SetEnable(true);
      return 1;
    default:
      break;
  }
  // Commands from other ids go to the base screen. For buttons, a1 carries the button event.
  if (code < kFirstTab || code > kCloseButton) return CScreenLayer::OnCommand(code, a1, a2);
  switch (a1) {
    case kButtonEntered:
      Hover(code, true);
      return 1;
    case kButtonLeft:
      Hover(code, false);
      return 1;
    case kButtonClicked:
      break;
    default:
      return 0;
  }
  switch (code) {
    case kDefaultsButton:
      RestoreDefaults();
      break;
    case kTitleButton:
      BackToTitle();
      break;
    case kExitButton:
      // The exit button only posts WM_CLOSE to the main window and does nothing else itself.
      if (platform::Window* window = AppContext().window) window->PostMessage(platform::WM_CLOSE, 0, 0);
      break;
    case kCloseButton:
      Close();
      break;
    default:
      // The remaining codes are the tabs: 22-24 become tabs 0-2.
      SwitchTab(code - kFirstTab);
      break;
  }
  return 1;
}

int Velmora_ConfigScreen::OnMessage(int code, LayerParam a1, LayerParam a2) {
  if (code == kMsgSetReturnScreen) {
    // a2 carries the screen as a layer pointer. Anything that is not a CScreenLayer leaves the
    // return screen null.
    returnScreen_ = dynamic_cast<CScreenLayer*>(reinterpret_cast<CFrameLayer*>(a2));
    return 1;
  }
  return CScreenLayer::OnMessage(code, a1, a2);
}

int Velmora_ConfigScreen::OnMouse(int code, LayerParam a1, int x, int y) {
  if (code == kMouseRightDown) {
    Close();
    return 1;
  }
  return CScreenLayer::OnMouse(code, a1, x, y);
}

int Velmora_ConfigScreen::OnVisibleChanged(bool visible) {
  CScreenLayer::OnVisibleChanged(visible);
  CLayerManager* manager = AppContext().layerManager;
  if (visible) {
    previousFocus_ = manager ? manager->GetKeyFocus() : nullptr;
    // The previous key focus is kept so that hiding can hand it back. The caller is disabled while
    // this screen is shown.
    TakeKeyFocus();
    if (returnScreen_) returnScreen_->SetEnable(false);
  } else {
    // Focus is handed back only if this screen still holds it. The caller is then hidden and
    // enabled again.
    if (manager && manager->GetKeyFocus() == this) manager->SetKeyFocus(previousFocus_);
    if (returnScreen_) {
      returnScreen_->SetVisible(false);
      returnScreen_->SetEnable(true);
    }
  }
  return 1;
}

bool OpenConfigScreen(CScreenLayer* from, int durationMs, bool keepFromVisible) {
  CLayerManager* manager = AppContext().layerManager;
  auto* config =
      manager ? dynamic_cast<Velmora_ConfigScreen*>(manager->FindScreen(Velmora_ConfigScreen::kId)) : nullptr;
  // Returns false when no settings screen can be found. Otherwise the caller becomes the return
  // screen before the transition starts.
  if (!config) return false;
  config->SetReturnScreen(from);
  ScreenTransitionRequest request;
  request.from = from;
  request.to = config;
  request.durationMs = durationMs;
  request.keepFromVisible = keepFromVisible;
  return StartScreenTransition(request);
}

}  // namespace velmora
