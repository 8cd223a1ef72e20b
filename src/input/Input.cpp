#include "input/Input.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/ScreenSize.h"

namespace velmora {

namespace {

std::atomic<platform::Window*> g_window{nullptr};
std::mutex g_queryMutex;
std::function<bool()> g_msgboxOpen;

}  // namespace

void SetInputWindow(platform::Window* window) { g_window.store(window); }
platform::Window* GetInputWindow() { return g_window.load(); }

bool IsKeyDown(int vk) {
  platform::Window* w = g_window.load();
  return w && w->IsForeground() && w->IsKeyDown(vk);
}

void SetMessageBoxOpenQuery(std::function<bool()> query) {
  std::lock_guard lock(g_queryMutex);
  g_msgboxOpen = std::move(query);
}

bool IsFastForwardHeld() {
  {
    std::lock_guard lock(g_queryMutex);
    if (g_msgboxOpen && g_msgboxOpen()) return false;
  }
  return IsKeyDown(platform::VK_CONTROL) || IsKeyDown(platform::VK_MBUTTON);
}

int LogicalXFromClient(int x, int clientWidth) {
  return clientWidth > 0 ? static_cast<int>(int64_t{std::max(x, 0)} * kScreenWidth / clientWidth) : 0;
}
int LogicalYFromClient(int y, int clientHeight) {
  return clientHeight > 0 ? static_cast<int>(int64_t{std::max(y, 0)} * kScreenHeight / clientHeight) : 0;
}
int ClientXFromLogical(int x, int clientWidth) { return static_cast<int>(int64_t{x} * clientWidth / kScreenWidth); }
int ClientYFromLogical(int y, int clientHeight) { return static_cast<int>(int64_t{y} * clientHeight / kScreenHeight); }

void SetLogicalCursorPos(int x, int y) {
  platform::Window* w = g_window.load();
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
