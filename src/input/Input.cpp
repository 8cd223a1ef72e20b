/*
 * Maps between window client pixels and the fixed logical screen, and reads keys and buttons from
 * the main window only while it is in the foreground. PollCursor updates a caller-held CursorState
 * on each call: position and the moved flag every time, and button edges only while the cursor is
 * inside the client area.
 */
#include "input/Input.h"

#include <algorithm>

#include "base/AppContext.h"

#include "platform/ScreenSize.h"

namespace velmora {

namespace {

platform::Window* MainWindow() { return AppContext().window; }

}  // namespace

bool IsKeyDown(int vk) {
  platform::Window* w = MainWindow();
  return w && w->IsForeground() && w->IsKeyDown(vk);
}

bool IsFastForwardHeld() {
  // No fast-forward while a message box is open, whatever keys are held.
  if (CLayerManager* manager = AppContext().layerManager; manager && manager->IsMsgboxOpen()) return false;
  return IsKeyDown(platform::VK_CONTROL) || IsKeyDown(platform::VK_MBUTTON);
}

int LogicalXFromClient(int x, int clientWidth) {
  // Scales with a 64-bit product so large values do not overflow; a point at half the client width
  // maps to half of kScreenWidth, and a negative x counts as 0.
  return clientWidth > 0 ? static_cast<int>(int64_t{std::max(x, 0)} * kScreenWidth / clientWidth) : 0;
}
int LogicalYFromClient(int y, int clientHeight) {
  return clientHeight > 0 ? static_cast<int>(int64_t{std::max(y, 0)} * kScreenHeight / clientHeight) : 0;
}
int ClientXFromLogical(int x, int clientWidth) { return static_cast<int>(int64_t{x} * clientWidth / kScreenWidth); }
int ClientYFromLogical(int y, int clientHeight) { return static_cast<int>(int64_t{y} * clientHeight / kScreenHeight); }

void SetLogicalCursorPos(int x, int y) {
  platform::Window* w = MainWindow();
  if (!w) return;
  platform::WindowRect area = w->GetClientArea();
  w->SetCursorPos(ClientXFromLogical(x, area.width), ClientYFromLogical(y, area.height));
}

bool PollCursor(const platform::Window& window, CursorState& state) {
  platform::WindowRect area = window.GetClientArea();
  int cx = 0, cy = 0;
  if (area.width <= 0 || area.height <= 0 || !window.GetCursorPos(cx, cy)) return false;
  bool inside = cx >= 0 && cy >= 0 && cx <= area.width && cy <= area.height;
  int x = LogicalXFromClient(cx, area.width);
  int y = LogicalYFromClient(cy, area.height);
  if (x == state.x && y == state.y) {
    state.moved = false;
  } else {
    state.x = x;
    state.y = y;
    state.moved = true;
  }
  // Outside the client area the button states stay as they were, so a press or release there is
  // only seen once the cursor is back inside.
  if (!inside) return true;
  static const int kButtons[3] = {platform::VK_LBUTTON, platform::VK_RBUTTON, platform::VK_MBUTTON};
  bool foreground = window.IsForeground();
  for (int i = 0; i < 3; ++i) {
    bool down = foreground && window.IsKeyDown(kButtons[i]);
    if (state.held[i] && !down) {
      state.held[i] = false;
      state.released[i] = true;
    } else if (!state.held[i] && down) {
      state.held[i] = true;
      state.pressed[i] = true;
    }
  }
  return true;
}

}  // namespace velmora
