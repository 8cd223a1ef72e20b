// CAppWnd: the main window's procedure, its menu and commands, switching
// between window and full screen, and keeping the picture at 16:9.
//
// The window itself is the platform's (platform::Window); this object turns
// its messages into the game's reactions. The work that belongs to other
// subsystems (posting layer messages, resetting the device, the exit
// question and sequence) goes through AppWndServices, which start-up fills
// with what exists; an empty service is skipped.
//
// Threads: WindowProc, TranslateAccelerator and SetFullScreen run on the
// window thread. DispatchInput may also run on the frame thread (headless
// runs feed scripted keys there); it only posts layer messages.
#pragma once

#include <cstdint>
#include <functional>

#include "app/MovieWnd.h"
#include "platform/Window.h"

namespace velmora {

class CFrameThread;

// Menu command ids of "MAINMENU2" and the accelerator "ShortCutAccel".
inline constexpr uint32_t kCmdToggleFullScreen = 40003;
inline constexpr uint32_t kCmdExit = 40023;
inline constexpr uint32_t kCmdVersion = 40034;
inline constexpr uint32_t kCmdOpenSaveData = 40038;
inline constexpr uint32_t kCmdResetWindowSize = 40042;

// The menu "MAINMENU2" (labels in UTF-8 for the platform's strip).
platform::Menu MainMenu2();

// Window edges of a sizing drag.
inline constexpr int WMSZ_LEFT = 1, WMSZ_RIGHT = 2, WMSZ_TOP = 3, WMSZ_TOPLEFT = 4, WMSZ_TOPRIGHT = 5, WMSZ_BOTTOM = 6,
                     WMSZ_BOTTOMLEFT = 7, WMSZ_BOTTOMRIGHT = 8;

struct ClientSize {
  int width = 0;
  int height = 0;
  bool operator==(const ClientSize&) const = default;
};

// Aspect-ratio sizing: the client size for a proposed window size dragged
// at `edge`, with `frameWidth`/`frameHeight` added by the window's frame.
// Dragging the top or bottom edge follows the height, any other edge or
// corner the width; the window is never smaller than a third of the
// default (1024x576 client) window.
ClientSize ComputeAspectSizing(int edge, int proposedWidth, int proposedHeight, int frameWidth = 0,
                               int frameHeight = 0);

// Full screen without a display-mode change on a W x H monitor: the picture
// (relative to the monitor's top-left) and the two black bars.
struct FullScreenLayout {
  platform::WindowRect picture;
  platform::WindowRect bar1;  // left or top
  platform::WindowRect bar2;  // right or bottom
};
FullScreenLayout ComputeFullScreenLayout(int monitorWidth, int monitorHeight);

struct AppWndServices {
  // Posts a layer message (target null: input routing; or a layer given as
  // an integer) — false when it could not be queued.
  std::function<bool(intptr_t target, int code, intptr_t a1, intptr_t a2)> postLayerMessage;
  // Resets the graphics device (window thread, frame thread paused).
  std::function<void()> resetDevice;
  // Sets the device's output rectangle to (0, 0, width, height).
  std::function<void(int width, int height)> setOutputRect;
  // True while a movie plays in the movie window.
  std::function<bool()> isMoviePlaying;
  // Plays the system voice with this name (through the settings layer).
  std::function<void(const char* name)> playSystemVoice;
  // Asks "ゲームを終了しますか？" with the game's yes/no box; 0 = yes.
  // Empty: the platform's yes/no message box asks.
  std::function<int()> askExit;
  // Stops the animations, fades the sound and starts the transition to the
  // end layer, which later sends kMsgDestroyWindow. Empty, or false: the
  // window is destroyed at once.
  std::function<bool()> beginExitSequence;
};

class CAppWnd {
 public:
  explicit CAppWnd(platform::Window& window);

  void SetServices(const AppWndServices& services) { services_ = services; }
  AppWndServices& Services() { return services_; }
  // The frame thread to pause (null before it exists and after shutdown).
  void SetFrameThread(CFrameThread* frameThread) {
    frameThread_ = frameThread;
    movieWnd_.SetFrameThread(frameThread);
  }

  platform::Window& Window() { return window_; }

  // The window procedure; returns the message's result.
  intptr_t WindowProc(const platform::WindowMessage& msg);
  // The accelerator table "ShortCutAccel": Alt+Enter becomes command 40003.
  bool TranslateAccelerator(const platform::WindowMessage& msg);
  // Keys, characters, wheel and extra buttons as layer messages; false for
  // any other message.
  bool DispatchInput(const platform::WindowMessage& msg);

  // Whether the requested mode is now in force.
  bool SetFullScreen(bool on);
  bool IsFullScreen() const { return window_.IsFullScreen(); }

  // "VideziZizi : [ErrorMessage]" with the text of `errorNumber`.
  void ShowSystemError(int errorNumber);
  void ShowVersionDialog();

  // True once the window was destroyed (kMsgDestroyWindow).
  bool IsDestroyed() const { return destroyed_; }

  // The movie window; a movie plays in it (any thread).
  CMovieWnd& MovieWindow() { return movieWnd_; }
  bool IsMoviePlaying() const {
    return movieWnd_.IsPlaying() || (services_.isMoviePlaying && services_.isMoviePlaying());
  }
  // The message loop found nothing to do: returns how long it may wait for
  // the next message. While the movie window plays, it steps it (and on the
  // manual clock the clock with it) and returns 0 or 1.
  uint32_t Idle(uint32_t longestWaitMs);

 private:
  void OnCommand(uint32_t id);
  void OnClose();
  void OnSizing(int edge, int width, int height);
  void Pause();
  void Resume();
  bool PostInput(int code, intptr_t a1, intptr_t a2);
  // The cursor point of a wheel or extra-button message on the logical
  // screen, packed as the layers expect it.
  intptr_t LogicalPoint(intptr_t clientPoint) const;

  platform::Window& window_;
  CMovieWnd movieWnd_{window_};
  AppWndServices services_;
  CFrameThread* frameThread_ = nullptr;
  bool menuLoop_ = false;
  bool destroyed_ = false;
};

// The window thread's message loop: runs until the quit message and returns
// its code. Re-entered by the modal loop.
int RunMessageLoop(CAppWnd& wnd);

}  // namespace velmora
