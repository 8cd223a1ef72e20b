// Headless window backend: no window at all.
//
// [x] a fixed 1024x576 client area that always has the focus
// [x] input from a script of timed events (HeadlessInputScript), applied by
//     the caller at each step with ApplyInput, so a run driven by a manual
//     clock is exactly repeatable
// [x] message boxes written to standard error and answered with their
//     first button (OK, Yes)
// [ ] drawing: the render device renders off screen; nothing is shown
//
// Input script: one event per line, "TIME ACTION ARGS", TIME in ms of the
// program clock; blank lines and lines starting with '#' are skipped.
//   move X Y              the cursor to a client point (logical pixels)
//   down|up BUTTON        press or release left, right or middle
//   click BUTTON [X Y]    move (when given), press, release 20 ms later
//   keydown|keyup KEY     a key by name (RETURN, CONTROL, ESCAPE, SPACE,
//                         F1..F12, A..Z, 0..9, 0xNN) or virtual-key code
//   key KEY               keydown, keyup 20 ms later
//   wheel N               N notches, positive away from the player
//   xdown|xup 1|2         extra button 1 or 2
//   close                 the close button of the window
// Events at the same time apply in the order written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Window.h"

namespace velmora::platform {

struct HeadlessInputEvent {
  enum class Kind { Move, ButtonDown, ButtonUp, KeyDown, KeyUp, Wheel, ExtraDown, ExtraUp, Close };
  uint32_t timeMs = 0;
  Kind kind = Kind::Move;
  int a = 0;  // x, virtual-key code, notches or extra-button number
  int b = 0;  // y
};

class HeadlessInputScript {
 public:
  // False with "line N: reason" in `error` on a malformed line.
  bool Parse(const std::string& text, std::string* error);
  bool Load(const std::string& path, std::string* error);
  const std::vector<HeadlessInputEvent>& Events() const { return events_; }

 private:
  std::vector<HeadlessInputEvent> events_;  // sorted by time, stable
};

class HeadlessWindow final : public Window {
 public:
  HeadlessWindow();

  void SetScript(const HeadlessInputScript& script);

  // Applies every scripted event due at `nowMs` (the caller's clock) to the
  // input state and returns the window messages they cause (keys,
  // characters, wheel, extra buttons, close) in order. Called by the frame
  // thread at the top of each iteration.
  std::vector<WindowMessage> ApplyInput(uint32_t nowMs);
  // Applies one event now (tests).
  std::vector<WindowMessage> Apply(const HeadlessInputEvent& event);

  void SetForeground(bool on) { foreground_ = on; }
  void SetClientArea(const WindowRect& area) { SetClientAreaState(area); }
  // Message boxes shown so far, "caption: text" (tests).
  std::vector<std::string> MessageBoxLog() const;

  void SetTitle(const std::string& utf8) override { title_ = utf8; }
  std::string GetTitle() const override { return title_; }
  void Show() override {}
  void Destroy() override {}
  WindowRect GetMonitorRect() const override { return {0, 0, kScreenWidth, kScreenHeight}; }
  bool SetFullScreen(bool on, const WindowRect& picture) override;
  void SetClientSize(int width, int height) override;
  void SetMenu(const Menu&) override {}
  void ShowMenuStrip(bool show) override { stripShown_ = show; }
  int ShowMessageBox(const std::string& text, const std::string& caption, MessageBoxButtons buttons,
                     MessageBoxIcon icon, bool owned) override;
  // No clipboard without a window system.
  bool SetClipboardText(const std::string&) override { return false; }
  void* NativeHandle() const override { return nullptr; }
  void SetCursorPos(int x, int y) override { SetCursorState(x, y); }

 private:
  std::string title_;
  HeadlessInputScript script_;
  size_t next_ = 0;
  mutable std::mutex logMutex_;
  std::vector<std::string> boxLog_;
};

}  // namespace velmora::platform
