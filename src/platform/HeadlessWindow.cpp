/*
 * Parses timed input scripts into sorted events and replays them against the Window's input state,
 * turning each event into the messages a desktop window would send. Parse expands click and key
 * into a press and a release 20 ms apart. SetScript rewinds next_, and ApplyInput feeds every
 * event that is due through Apply. Apply first updates cursor and key state, then emits messages.
 * Message boxes are only logged, under a mutex shared with MessageBoxLog.
 */
#include "platform/HeadlessWindow.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "platform/Files.h"
#include "platform/Log.h"

namespace velmora::platform {

namespace {

// Gap between the synthesized press and release of click and key.
constexpr uint32_t kClickHoldMs = 20;

// Base 0 lets strtol take decimal, 0x hex and leading-0 octal. Trailing characters such as "12ms"
// fail, and the ±1,000,000 limit keeps the int cast in range. `out` is left untouched on failure.
bool ParseInt(const std::string& s, int& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 0);
  if (*end != 0 || v < -1000000 || v > 1000000) return false;
  out = static_cast<int>(v);
  return true;
}

// Zero means an unknown name, and callers treat it as an error.
int ButtonKey(const std::string& name) {
  if (name == "left") return VK_LBUTTON;
  if (name == "right") return VK_RBUTTON;
  if (name == "middle") return VK_MBUTTON;
  return 0;
}

// Only a name of two or more characters that starts with a digit and not with "0x" is read as a
// code 1..255, so "13" gives 13. "7" is handed to VirtualKeyFromName as the 7 key, and hex forms
// go there too.
int KeyCode(const std::string& name) {
  int v = 0;
  if (name.size() > 1 && std::isdigit(static_cast<unsigned char>(name[0])) && name.rfind("0x", 0) != 0 &&
      ParseInt(name, v) && v > 0 && v < 256) {
    return v;
  }
  return VirtualKeyFromName(name);
}

}  // namespace

// Events are built locally and replace events_ only on success, so a failed parse keeps the
// previous script. Lines are counted from 1 for the error text.
bool HeadlessInputScript::Parse(const std::string& text, std::string* error) {
  std::vector<HeadlessInputEvent> events;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    // Words are split on whitespace, so indented '#' lines are skipped too.
    if (w.empty() || w[0][0] == '#') continue;
    int time = 0;
    if (!ParseInt(w[0], time) || time < 0) return fail("the time must be a number of milliseconds");
    if (w.size() < 2) return fail("an action is missing");
    const std::string& action = w[1];
    HeadlessInputEvent e;
    e.timeMs = static_cast<uint32_t>(time);
    // Exact argument count after the time and action; extra words are an error.
    auto need = [&](size_t n) { return w.size() == n + 2; };
    if (action == "move") {
      if (!need(2) || !ParseInt(w[2], e.a) || !ParseInt(w[3], e.b)) return fail("move needs X Y");
      e.kind = HeadlessInputEvent::Kind::Move;
      events.push_back(e);
    } else if (action == "down" || action == "up") {
      if (!need(1) || !(e.a = ButtonKey(w[2]))) return fail(action + " needs left, right or middle");
      e.kind = action == "down" ? HeadlessInputEvent::Kind::ButtonDown : HeadlessInputEvent::Kind::ButtonUp;
      events.push_back(e);
    } else if (action == "click") {
      // With X Y, a Move at the same time goes before the press: "100 click left 5 6" gives
      // Move(5,6)@100, Down@100, Up@120.
      if (!(need(1) || need(3)) || !(e.a = ButtonKey(w[2]))) return fail("click needs a button and maybe X Y");
      if (need(3)) {
        HeadlessInputEvent move = e;
        move.kind = HeadlessInputEvent::Kind::Move;
        if (!ParseInt(w[3], move.a) || !ParseInt(w[4], move.b)) return fail("click needs a button and maybe X Y");
        events.push_back(move);
      }
      e.kind = HeadlessInputEvent::Kind::ButtonDown;
      events.push_back(e);
      e.kind = HeadlessInputEvent::Kind::ButtonUp;
      e.timeMs += kClickHoldMs;
      events.push_back(e);
    } else if (action == "keydown" || action == "keyup" || action == "key") {
      if (!need(1) || !(e.a = KeyCode(w[2]))) return fail(action + " needs a key name or code");
      if (action == "keyup") {
        e.kind = HeadlessInputEvent::Kind::KeyUp;
        events.push_back(e);
      } else {
        e.kind = HeadlessInputEvent::Kind::KeyDown;
        events.push_back(e);
        if (action == "key") {
          e.kind = HeadlessInputEvent::Kind::KeyUp;
          e.timeMs += kClickHoldMs;
          events.push_back(e);
        }
      }
    } else if (action == "wheel") {
      if (!need(1) || !ParseInt(w[2], e.a) || e.a == 0 || e.a > 100 || e.a < -100)
        return fail("wheel needs a number of notches");
      e.kind = HeadlessInputEvent::Kind::Wheel;
      events.push_back(e);
    } else if (action == "xdown" || action == "xup") {
      if (!need(1) || !ParseInt(w[2], e.a) || (e.a != 1 && e.a != 2)) return fail(action + " needs 1 or 2");
      e.kind = action == "xdown" ? HeadlessInputEvent::Kind::ExtraDown : HeadlessInputEvent::Kind::ExtraUp;
      events.push_back(e);
    } else if (action == "close") {
      if (!need(0)) return fail("close takes no arguments");
      e.kind = HeadlessInputEvent::Kind::Close;
      events.push_back(e);
    } else {
      return fail("unknown action \"" + action + "\"");
    }
  }
  // The stable sort keeps the written order for equal times. Expanded releases can land after
  // later lines: "0 key A" and "10 key B" give A down 0, B down 10, A up 20, B up 30.
  std::stable_sort(events.begin(), events.end(),
                   [](const HeadlessInputEvent& x, const HeadlessInputEvent& y) { return x.timeMs < y.timeMs; });
  events_ = std::move(events);
  return true;
}

// An unreadable file fails with its path in the error; the bytes are parsed as text.
bool HeadlessInputScript::Load(const std::string& path, std::string* error) {
  auto bytes = ReadWholeFile(path);
  if (!bytes) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  return Parse(std::string(bytes->begin(), bytes->end()), error);
}

HeadlessWindow::HeadlessWindow() {
  SetClientAreaState({0, 0, kScreenWidth, kScreenHeight});
  SetCursorState(0, 0);
  foreground_ = true;
}

// The script is copied and replay starts again from its first event.
void HeadlessWindow::SetScript(const HeadlessInputScript& script) {
  script_ = script;
  next_ = 0;
}

std::vector<WindowMessage> HeadlessWindow::ApplyInput(uint32_t nowMs) {
  std::vector<WindowMessage> out;
  // Events at exactly nowMs apply. next_ only moves forward, so each event applies once and a
  // clock that goes back applies nothing.
  while (next_ < script_.Events().size() && script_.Events()[next_].timeMs <= nowMs) {
    auto messages = Apply(script_.Events()[next_++]);
    out.insert(out.end(), messages.begin(), messages.end());
  }
  return out;
}

// The cursor is read before the switch, so wheel and extra-button messages carry the position
// before this event. Move and mouse-button events only change state and emit no message.
std::vector<WindowMessage> HeadlessWindow::Apply(const HeadlessInputEvent& e) {
  std::vector<WindowMessage> out;
  int cx = 0, cy = 0;
  GetCursorPos(cx, cy);
  auto keyFlags = [&] {
    uintptr_t f = 0;
    if (IsKeyDown(VK_LBUTTON)) f |= MK_LBUTTON;
    if (IsKeyDown(VK_RBUTTON)) f |= MK_RBUTTON;
    if (IsKeyDown(VK_MBUTTON)) f |= MK_MBUTTON;
    if (IsKeyDown(VK_SHIFT)) f |= MK_SHIFT;
    if (IsKeyDown(VK_CONTROL)) f |= MK_CONTROL;
    return f;
  };
  switch (e.kind) {
    case HeadlessInputEvent::Kind::Move:
      SetCursorState(e.a, e.b);
      break;
    case HeadlessInputEvent::Kind::ButtonDown:
    case HeadlessInputEvent::Kind::ButtonUp:
      SetKeyState(e.a, e.kind == HeadlessInputEvent::Kind::ButtonDown);
      break;
    case HeadlessInputEvent::Kind::KeyDown: {
      // Records whether the key was already down, so a keydown with no keyup between gets a
      // different lParam from the first.
      bool was = IsKeyDown(e.a);
      SetKeyState(e.a, true);
      // With Alt held, or for Alt or F10 themselves, this is a system key and no WM_CHAR follows.
      uint32_t msg = IsKeyDown(VK_MENU) || e.a == VK_MENU || e.a == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN;
      out.push_back({msg, static_cast<uintptr_t>(e.a), MakeKeyLParam(0, false, was, false)});
      if (msg == WM_KEYDOWN) {
        int ch = 0;
        // Letters are lower case unless Shift is down ('A', 65, becomes 97). Digits and these
        // control keys keep their code; other keys produce no character.
        if (e.a == VK_RETURN || e.a == VK_BACK || e.a == VK_TAB || e.a == VK_ESCAPE || e.a == VK_SPACE) ch = e.a;
        if ((e.a >= '0' && e.a <= '9')) ch = e.a;
        if (e.a >= 'A' && e.a <= 'Z') ch = IsKeyDown(VK_SHIFT) ? e.a : e.a + ('a' - 'A');
        if (ch) out.push_back({WM_CHAR, static_cast<uintptr_t>(ch), MakeKeyLParam(0, false, was, false)});
      }
      break;
    }
    case HeadlessInputEvent::Kind::KeyUp: {
      SetKeyState(e.a, false);
      uint32_t msg = IsKeyDown(VK_MENU) || e.a == VK_MENU || e.a == VK_F10 ? WM_SYSKEYUP : WM_KEYUP;
      out.push_back({msg, static_cast<uintptr_t>(e.a), MakeKeyLParam(0, false, true, true)});
      break;
    }
    case HeadlessInputEvent::Kind::Wheel: {
      // Notches times WHEEL_DELTA are cut to 16 bits in the high word, with the button and
      // modifier flags in the low word: -1 gives -120, which is 0xFF88.
      uintptr_t w = (static_cast<uintptr_t>(static_cast<uint16_t>(e.a * WHEEL_DELTA)) << 16) | keyFlags();
      out.push_back({WM_MOUSEWHEEL, w, MakeLParam(cx, cy)});
      break;
    }
    case HeadlessInputEvent::Kind::ExtraDown:
    case HeadlessInputEvent::Kind::ExtraUp: {
      bool down = e.kind == HeadlessInputEvent::Kind::ExtraDown;
      SetKeyState(e.a == 1 ? VK_XBUTTON1 : VK_XBUTTON2, down);
      uintptr_t w = (static_cast<uintptr_t>(e.a == 1 ? XBUTTON1 : XBUTTON2) << 16) | keyFlags();
      out.push_back({down ? WM_XBUTTONDOWN : WM_XBUTTONUP, w, MakeLParam(cx, cy)});
      break;
    }
    case HeadlessInputEvent::Kind::Close:
      out.push_back({WM_CLOSE, 0, 0});
      break;
  }
  return out;
}

// Logs only on a real change. Full screen takes `picture` as the client area; windowed mode
// returns to the fixed screen size.
bool HeadlessWindow::SetFullScreen(bool on, const WindowRect& picture) {
  // Nothing to see without a screen: the line tells a run's mode changes.
  if (on != fullScreen_.load()) LogInfo("display: %s", on ? "full screen" : "window");
  fullScreen_ = on;
  SetClientAreaState(on ? picture : WindowRect{0, 0, kScreenWidth, kScreenHeight});
  return true;
}

void HeadlessWindow::SetClientSize(int width, int height) {
  // Ignored in full screen or for a non-positive size.
  if (fullScreen_.load() || width <= 0 || height <= 0) return;
  SetClientAreaState({0, 0, width, height});
}

// Never waits: answers IDYES for YesNo and IDOK for everything else.
int HeadlessWindow::ShowMessageBox(const std::string& text, const std::string& caption, MessageBoxButtons buttons,
                                   MessageBoxIcon, bool) {
  LogInfo("[%s] %s", caption.c_str(), text.c_str());
  {
    std::lock_guard lock(logMutex_);
    boxLog_.push_back(caption + ": " + text);
  }
  return buttons == MessageBoxButtons::YesNo ? IDYES : IDOK;
}

// Returns a copy taken under the lock.
std::vector<std::string> HeadlessWindow::MessageBoxLog() const {
  std::lock_guard lock(logMutex_);
  return boxLog_;
}

}  // namespace velmora::platform
