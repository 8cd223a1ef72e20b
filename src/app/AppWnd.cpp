/*
 * Turns the platform window's messages into the game's reactions. Input goes to the layers as
 * layer messages, and commands go through OnCommand. Sizing, full-screen switching, device resets
 * and closing use the services start-up supplied, skipping empty ones. Changes to the output size
 * or the device happen with the frame thread paused; before a frame thread is set, Pause and
 * Resume do nothing. Closing runs from OnClose to kMsgDestroyWindow, then to WM_DESTROY, whose
 * quit message ends RunMessageLoop.
 */
#include "app/AppWnd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/FrameThread.h"
#include "base/AppContext.h"
#include "input/Input.h"
#include "layer/LayerCodes.h"
#include "platform/ScreenSize.h"
#include "platform/Shell.h"
#include "platform/Thread.h"

namespace velmora {

using namespace platform;

// The File submenu holds reset-size and exit, with an empty-labelled item of id 0 between them.
// Save data and version sit directly on the strip.
Menu MainMenu2() {
  Menu menu;
  MenuItem file{"ファイル(&F)", 0, {}};
  file.items.push_back({"ウィンドウサイズ初期化(&W)", kCmdResetWindowSize, {}});
  file.items.push_back({"", 0, {}});
  file.items.push_back({"終了(&X)", kCmdExit, {}});
  menu.items.push_back(file);
  menu.items.push_back({"SaveDataを開く(&S)", kCmdOpenSaveData, {}});
  menu.items.push_back({"Version情報(&V)", kCmdVersion, {}});
  return menu;
}

// The frame is removed before scaling, so the ratio holds on the client area. Dragging the right
// edge to 1300 with a 16-pixel frame gives max(1300, 1040/3 = 346) - 16 = 1284 wide. The height is
// then 1284 * 576 / 1024 = 722, with the fraction dropped.
ClientSize ComputeAspectSizing(int edge, int proposedWidth, int proposedHeight, int frameWidth, int frameHeight) {
  const int defaultWidth = kScreenWidth + frameWidth;
  const int defaultHeight = kScreenHeight + frameHeight;
  ClientSize size;
  if (edge == WMSZ_TOP || edge == WMSZ_BOTTOM) {
    size.height = std::max(proposedHeight, defaultHeight / 3) - frameHeight;
    size.width = size.height * kScreenWidth / kScreenHeight;
  } else {
    size.width = std::max(proposedWidth, defaultWidth / 3) - frameWidth;
    size.height = size.width * kScreenHeight / kScreenWidth;
  }
  return size;
}

// A monitor flatter than 16:9 (height/width below 0.5625) gets bars at the sides, any other at top
// and bottom. 2560x1080 gives a 1920-wide picture at x 320. 1920x1200 gives a 1080-high picture at
// y 60. A zero or negative size returns the default layout.
FullScreenLayout ComputeFullScreenLayout(int w, int h) {
  FullScreenLayout layout;
  if (w <= 0 || h <= 0) return layout;
  if (static_cast<double>(h) / w < 0.5625) {
    int pw = h * kScreenWidth / kScreenHeight;
    int bar = (w - pw) / 2;
    layout.picture = {(w - pw) / 2, 0, pw, h};
    layout.bar1 = {0, 0, bar, h};
    layout.bar2 = {w - bar, 0, bar, h};
  } else {
    int ph = w * kScreenHeight / kScreenWidth;
    int bar = (h - ph) / 2;
    layout.picture = {0, (h - ph) / 2, w, ph};
    layout.bar1 = {0, 0, w, bar};
    layout.bar2 = {0, h - bar, w, bar};
  }
  return layout;
}

CAppWnd::CAppWnd(platform::Window& window) : window_(window) { window_.SetMenu(MainMenu2()); }

void CAppWnd::Pause() {
  if (frameThread_) frameThread_->PauseFrameThread();
}

void CAppWnd::Resume() {
  if (frameThread_) frameThread_->ResumeFrameThread();
}

// Target 0 goes through input routing. The result is false when no poster is set or the message
// could not be queued.
bool CAppWnd::PostInput(int code, intptr_t a1, intptr_t a2) {
  return services_.postLayerMessage && services_.postLayerMessage(0, code, a1, a2);
}

// Scales the low and high words by the current client area into logical coordinates and packs them
// back the same way.
intptr_t CAppWnd::LogicalPoint(intptr_t clientPoint) const {
  WindowRect area = window_.GetClientArea();
  return MakeLParam(LogicalXFromClient(LowWord(clientPoint), area.width),
                    LogicalYFromClient(HighWord(clientPoint), area.height));
}

bool CAppWnd::DispatchInput(const WindowMessage& msg) {
  // A movie in the movie window takes the input through the window thread.
  if (movieWnd_.IsPlaying()) return false;
  const intptr_t w = static_cast<intptr_t>(msg.wParam);
  switch (msg.message) {
    case WM_KEYDOWN:
      PostInput(kInputKeyDown, w, msg.lParam);
      return true;
    case WM_KEYUP:
      PostInput(kInputKeyUp, w, msg.lParam);
      return true;
    case WM_CHAR:
      PostInput(kInputChar, w, msg.lParam);
      return true;
    // The layers compare the point with logical rectangles, so it travels in
    // logical coordinates.
    case WM_MOUSEWHEEL:
      PostInput(kMouseWheel, w, LogicalPoint(msg.lParam));
      return true;
    case WM_XBUTTONDOWN:
      PostInput(kMouseExtraDown, w, LogicalPoint(msg.lParam));
      return true;
    case WM_XBUTTONUP:
      PostInput(kMouseExtraUp, w, LogicalPoint(msg.lParam));
      return true;
    default:
      return false;
  }
}

bool CAppWnd::TranslateAccelerator(const WindowMessage& msg) {
  // Alt+Enter; a held key's repeats do not toggle again.
  if (msg.message == WM_SYSKEYDOWN && msg.wParam == static_cast<uintptr_t>(VK_RETURN) &&
      !(msg.lParam & (intptr_t{1} << 30))) {
    WindowProc({WM_COMMAND, kCmdToggleFullScreen, 0});
    return true;
  }
  return false;
}

// The movie window sees each message first, and a message it takes ends here. Input comes next, so
// only the remaining messages reach the switch.
intptr_t CAppWnd::WindowProc(const WindowMessage& msg) {
  if (movieWnd_.WindowProc(msg)) return 0;
  if (DispatchInput(msg)) return msg.message == WM_MOUSEWHEEL || msg.message >= WM_XBUTTONDOWN ? 1 : 0;
  switch (msg.message) {
    case WM_DESTROY:
      window_.PostQuitMessage(0);
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_COMMAND:
      OnCommand(static_cast<uint32_t>(msg.wParam & 0xFFFF));
      return 0;
    case WM_SYSCOMMAND:
      if (msg.wParam == SC_MAXIMIZE || msg.wParam == SC_MAXIMIZE_CAPTION) SetFullScreen(!IsFullScreen());
      return 0;
    case WM_ENTERMENULOOP:
      // The frame thread pauses for a menu only in full screen. menuLoop_ records this, so leaving
      // the menu resumes only a pause made here.
      if (IsFullScreen()) {
        Pause();
        menuLoop_ = true;
      }
      return 0;
    case WM_EXITMENULOOP:
      if (menuLoop_) {
        menuLoop_ = false;
        Resume();
      }
      return 0;
    case WM_SIZING:
      OnSizing(static_cast<int>(msg.wParam), LowWord(msg.lParam) & 0xFFFF, HighWord(msg.lParam) & 0xFFFF);
      return 1;
    case kMsgResetDevice:
      // The reset runs between Pause and Resume, so the frame thread does not work while the
      // device changes.
      Pause();
      if (services_.resetDevice) services_.resetDevice();
      Resume();
      return 0;
    case kMsgEndModalLoop:
      // The quit message ends the RunMessageLoop now running, which is the one the modal loop
      // re-entered.
      window_.PostQuitMessage(0);
      return 0;
    case kMsgShowMenuStrip:
      window_.ShowMenuStrip(msg.wParam != 0);
      return 0;
    case kMsgNothing:
      return 1;
    case kMsgDestroyWindow:
      // destroyed_ makes repeated requests do nothing. WM_DESTROY is fed to this procedure
      // directly so that the quit message is posted.
      if (!destroyed_) {
        destroyed_ = true;
        window_.Destroy();
        WindowProc({WM_DESTROY, 0, 0});
      }
      return 0;
    case kMsgLayerNotify:
      if (services_.postLayerMessage) services_.postLayerMessage(msg.lParam, kLayerMsgNotify, 0, 0);
      return 0;
    default:
      return 0;
  }
}

void CAppWnd::OnCommand(uint32_t id) {
  switch (id) {
    case kCmdToggleFullScreen:
      SetFullScreen(!IsFullScreen());
      break;
    case kCmdExit:
      WindowProc({WM_CLOSE, 0, 0});
      break;
    case kCmdVersion:
      // Full screen is left before the box appears and stays left afterwards.
      if (IsFullScreen()) SetFullScreen(false);
      ShowVersionDialog();
      break;
    case kCmdOpenSaveData: {
      std::string root = GetSaveRoot();
      // A failed open shows errno's text in the system error box.
      if (!ShellOpen(root)) ShowSystemError(errno);
      break;
    }
    case kCmdResetWindowSize:
      // Only a windowed client is reset to 1024x576. The output rectangle follows while the frame
      // thread is paused.
      if (!IsFullScreen()) {
        window_.SetClientSize(kScreenWidth, kScreenHeight);
        Pause();
        if (services_.setOutputRect) services_.setOutputRect(kScreenWidth, kScreenHeight);
        Resume();
      }
      break;
    default:
      break;
  }
}

// Does nothing once the window is destroyed or while a movie plays. Both ways of asking return 0
// for yes. A started exit sequence destroys the window later, when the end layer sends
// kMsgDestroyWindow.
void CAppWnd::OnClose() {
  if (destroyed_) return;
  if (IsMoviePlaying()) return;
  if (services_.playSystemVoice) services_.playSystemVoice("sys_gameendq");
  int answer = 0;
  if (services_.askExit) {
    answer = services_.askExit();
  } else {
    answer = window_.ShowMessageBox("ゲームを終了しますか？", "Velmora", MessageBoxButtons::YesNo,
                                    MessageBoxIcon::Information, true) == IDYES
                 ? 0
                 : 1;
  }
  if (answer != 0) return;
  if (services_.beginExitSequence && services_.beginExitSequence()) return;
  WindowProc({kMsgDestroyWindow, 0, 0});
}

// A full-screen drag is ignored. Otherwise the client gets the 16:9 size, and the output rectangle
// is changed to match while paused.
void CAppWnd::OnSizing(int edge, int width, int height) {
  if (IsFullScreen()) return;
  ClientSize size = ComputeAspectSizing(edge, width, height);
  window_.SetClientSize(size.width, size.height);
  Pause();
  if (services_.setOutputRect) services_.setOutputRect(size.width, size.height);
  Resume();
}

// The whole switch runs paused. The output rectangle and the kBroadcastWindowMode broadcast (1 for
// full screen, 0 for a window) follow only a switch the platform reports as made. Asking for the
// current mode just returns true.
bool CAppWnd::SetFullScreen(bool on) {
  Pause();
  if (on != IsFullScreen()) {
    bool changed = false;
    if (on) {
      WindowRect monitor = window_.GetMonitorRect();
      FullScreenLayout layout = ComputeFullScreenLayout(monitor.width, monitor.height);
      changed = window_.SetFullScreen(true, layout.picture);
      if (changed && services_.setOutputRect) services_.setOutputRect(layout.picture.width, layout.picture.height);
    } else {
      changed = window_.SetFullScreen(false, {});
      WindowRect area = window_.GetClientArea();
      if (changed && services_.setOutputRect) services_.setOutputRect(area.width, area.height);
    }
    if (changed && services_.postLayerMessage) {
      services_.postLayerMessage(kLayerBroadcastTarget, kBroadcastWindowMode, IsFullScreen() ? 1 : 0, 0);
    }
  }
  Resume();
  return IsFullScreen() == on;
}

void CAppWnd::ShowSystemError(int errorNumber) {
  window_.ShowMessageBox(std::strerror(errorNumber), "VideziZizi : [ErrorMessage]", MessageBoxButtons::Ok,
                         MessageBoxIcon::Information, false);
}

void CAppWnd::ShowVersionDialog() {
  window_.ShowMessageBox("Velmora\nRelease 1.01", "Version情報", MessageBoxButtons::Ok, MessageBoxIcon::Information,
                         true);
}

namespace {
// The longest idle wait of the message loop: a safety net only, everything
// that needs the window thread wakes it.
constexpr uint32_t kIdleWaitMs = 100;
}  // namespace

// Without a movie the loop may wait the full time. If a paused frame thread steps the movie, 0
// means look again at once. With no frame thread the movie is stepped here, and any other case
// asks for 1 ms.
uint32_t CAppWnd::Idle(uint32_t longestWaitMs) {
  if (!movieWnd_.IsPlaying()) return longestWaitMs;
  auto step = [this] { movieWnd_.Step(); };
  if (frameThread_ && frameThread_->StepWhilePaused(step)) return 0;
  if (!frameThread_) step();
  return 1;
}

int RunMessageLoop(CAppWnd& wnd) {
  platform::Window& window = wnd.Window();
  for (;;) {
    WindowMessage msg;
    if (!window.PeekMessage(msg, false)) {
      // Nothing to do: wait for the next message rather than look again
      // every millisecond (the window wakes up for anything posted).
      if (const uint32_t wait = wnd.Idle(kIdleWaitMs)) window.WaitForMessage(wait);
      continue;
    }
    window.PeekMessage(msg, true);
    if (msg.message == WM_QUIT) return static_cast<int>(msg.wParam);
    if (wnd.TranslateAccelerator(msg)) continue;
    wnd.WindowProc(msg);
    SleepMs(1);
  }
}

}  // namespace velmora
