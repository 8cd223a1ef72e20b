// Window service: the main window, its message queue, input state, the menu
// strip, message boxes.
//
// Backends: "sdl" (an SDL2 window; see WindowSdl.cpp) and "headless" (no
// window at all; input comes from the caller, see HeadlessWindow.h).
//
// Threads. The window thread (the main thread) creates the window, pumps it
// through PeekMessage and runs everything marked "window thread". The input
// state (IsKeyDown, GetCursorPos, GetClientArea, IsForeground) is a snapshot
// kept up to date by the pump and may be read from any thread, in particular
// the frame thread. PostMessage and PostQuitMessage may be called from any
// thread.
//
// Coordinates. The client area is the part of the window that shows the
// picture: the whole window in a window, the centred picture between the
// black bars in full screen. Cursor positions are relative to the client
// area's top-left and may lie outside it.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/ScreenSize.h"
#include "platform/WindowMenu.h"
#include "platform/WindowMessages.h"

namespace velmora::platform {

struct WindowRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const WindowRect&) const = default;
};

enum class MessageBoxButtons { Ok, OkCancel, YesNo };
enum class MessageBoxIcon { None, Information, Warning, Error };
// Results of ShowMessageBox.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

class Window {
 public:
  virtual ~Window() = default;

  // ---- window thread ----

  virtual void SetTitle(const std::string& utf8) = 0;
  virtual std::string GetTitle() const = 0;
  virtual void Show() = 0;
  // Removes the window from the screen; later calls do nothing.
  virtual void Destroy() = 0;

  // Reads pending platform events into the queue, then looks at the first
  // queued message. False when the queue is empty.
  bool PeekMessage(WindowMessage& out, bool remove);
  // The message loop's idle wait, when PeekMessage found nothing: returns
  // once something may be pending (a platform event, a posted message or
  // picture, work handed over by another thread) or after `timeoutMs`.
  // Without a way to be woken it sleeps 1 ms.
  virtual void WaitForMessage(uint32_t timeoutMs);
  // Another thread uses the window system's connection (the OpenGL device
  // presents through it): events it reads on the way are not announced, so
  // the idle wait must look again every few milliseconds.
  void SetConnectionShared(bool shared) { connectionShared_ = shared; }

  // The rectangle of the monitor the window is on (screen coordinates).
  virtual WindowRect GetMonitorRect() const = 0;
  // Full screen: one borderless window over the monitor, the picture at
  // `picture` (relative to the monitor) and black everywhere else. Leaving
  // it restores the window's earlier place. False when the system refused.
  virtual bool SetFullScreen(bool on, const WindowRect& picture) = 0;
  bool IsFullScreen() const { return fullScreen_.load(); }
  // In a window: gives the client area this size, keeping its position.
  virtual void SetClientSize(int width, int height) = 0;

  // The menu drawn as a strip over the top of the picture.
  virtual void SetMenu(const Menu& menu) = 0;
  virtual void ShowMenuStrip(bool show) = 0;
  bool IsMenuStripShown() const { return stripShown_.load(); }
  // True while a submenu of the strip is open or the strip has the
  // keyboard (F10): the menu loop of the window.
  bool IsMenuOpen() const { return menuOpen_.load(); }

  // A modal message box (UTF-8 texts); returns IDOK, IDCANCEL, IDYES or
  // IDNO. `owned` boxes stay above the window.
  virtual int ShowMessageBox(const std::string& text, const std::string& caption, MessageBoxButtons buttons,
                             MessageBoxIcon icon, bool owned) = 0;

  // Puts UTF-8 text on the system clipboard. False when there is no
  // clipboard or the system refused it.
  virtual bool SetClipboardText(const std::string& utf8) {
    (void)utf8;
    return false;
  }

  // The library's window object for the render backends of the platform
  // layer (SDL_Window* for "sdl"), null without a window.
  virtual void* NativeHandle() const = 0;

  // ---- any thread ----

  void PostMessage(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
  void PostQuitMessage(int exitCode) { PostMessage(WM_QUIT, static_cast<uintptr_t>(exitCode), 0); }

  WindowRect GetClientArea() const;
  bool IsForeground() const { return foreground_.load(); }
  // True while the key (a virtual-key code, mouse buttons included) is held.
  // Independent of the foreground state; callers test that themselves.
  bool IsKeyDown(int vk) const { return vk > 0 && vk < 256 && keys_[vk].load(); }
  // The cursor relative to the client area; false when unknown.
  bool GetCursorPos(int& x, int& y) const;
  // Moves the cursor to a point relative to the client area.
  virtual void SetCursorPos(int x, int y) = 0;
  // Hands over a finished picture (rows of `stride` pixels, copied before
  // returning). The window thread shows the latest one at its next pump,
  // scaled into the client area with black around it.
  void PostPicture(const uint32_t* pixels, int width, int height, int stride);
  // Called (on the window thread) for every message posted and every change
  // of the keys or the cursor, so that a thread that polls them can sleep.
  void SetInputListener(std::function<void()> listener);
  // The same for a picture of which only `dirty` (relative to it) changed
  // since the last one posted; the rest is taken from that one.
  void PostPicturePart(const uint32_t* pixels, int width, int height, int stride, const WindowRect& dirty);

 protected:
  // Turns pending platform events into queued messages (window thread).
  virtual void PumpEvents() {}
  // Ends a WaitForMessage in progress (any thread).
  virtual void WakeUp() {}

  void SetClientAreaState(const WindowRect& area);
  // The picture posted last; false when nothing new came since the last
  // call. Only what changed since that call is copied into `pixels`, and
  // `dirty` says where (the whole picture when its size changed).
  bool TakePostedPicture(std::vector<uint32_t>& pixels, int& width, int& height, WindowRect& dirty);
  void SetKeyState(int vk, bool down) {
    if (vk > 0 && vk < 256) keys_[vk].store(down);
    NotifyInput();
  }
  // The point is one word, so a reader on another thread never sees the x of
  // one move with the y of another.
  void SetCursorState(int x, int y) {
    cursor_.store(uint64_t{static_cast<uint32_t>(x)} | uint64_t{static_cast<uint32_t>(y)} << 32);
    cursorKnown_.store(true);
    NotifyInput();
  }
  void NotifyInput();

  std::atomic<bool> fullScreen_{false};
  std::atomic<bool> stripShown_{false};
  std::atomic<bool> menuOpen_{false};
  std::atomic<bool> foreground_{false};
  std::atomic<bool> connectionShared_{false};

 private:
  std::mutex listenerMutex_;
  std::function<void()> inputListener_;
  mutable std::mutex queueMutex_;
  std::deque<WindowMessage> queue_;
  mutable std::mutex areaMutex_;
  WindowRect clientArea_;
  std::mutex pictureMutex_;
  std::vector<uint32_t> picture_;
  int pictureWidth_ = 0, pictureHeight_ = 0;
  WindowRect pictureDirty_;
  bool pictureNew_ = false;
  std::atomic<bool> keys_[256] = {};
  std::atomic<uint64_t> cursor_{0};  // x in the low half, y in the high half
  std::atomic<bool> cursorKnown_{false};
};

struct WindowOptions {
  std::string title;
  int clientWidth = kScreenWidth;
  int clientHeight = kScreenHeight;
  bool openGl = false;  // the window will carry an OpenGL context
};

// Creates a hidden SDL2 window; null (with the reason in `error`) when there
// is no display or SDL refuses.
std::unique_ptr<Window> CreateSdlWindow(const WindowOptions& options, std::string* error);

// The window backends, best first: "sdl" (a window on the display), then
// "headless" (no window, input from a script; only when asked for).
struct WindowBackend {
  const char* name;
  std::unique_ptr<Window> (*create)(const WindowOptions& options, std::string* error);
  bool onlyWhenAsked;
};
std::span<const WindowBackend> WindowBackends();

// The window of the backend named `asked`, or (empty) of the best that
// starts; null with the reasons in `error` when none did.
std::unique_ptr<Window> StartWindow(const std::string& asked, const WindowOptions& options, std::string* error);

// For the render backends: the client area (where the picture goes) of the
// window behind a native handle; false for a handle of no Window.
bool GetNativeClientArea(void* nativeWindow, WindowRect& area);

}  // namespace velmora::platform
