#include "platform/Window.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/BackendTable.h"
#include "platform/HeadlessWindow.h"
#include "platform/Thread.h"

namespace velmora::platform {

bool Window::PeekMessage(WindowMessage& out, bool remove) {
  PumpEvents();
  std::lock_guard lock(queueMutex_);
  if (queue_.empty()) return false;
  out = queue_.front();
  if (remove) queue_.pop_front();
  return true;
}

void Window::WaitForMessage(uint32_t timeoutMs) {
  (void)timeoutMs;
  SleepMs(1);
}

void Window::PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  {
    std::lock_guard lock(queueMutex_);
    queue_.push_back({message, wParam, lParam});
  }
  WakeUp();
}

WindowRect Window::GetClientArea() const {
  std::lock_guard lock(areaMutex_);
  return clientArea_;
}

void Window::SetClientAreaState(const WindowRect& area) {
  std::lock_guard lock(areaMutex_);
  clientArea_ = area;
}

void Window::PostPicture(const uint32_t* pixels, int width, int height, int stride) {
  if (!pixels || width <= 0 || height <= 0 || stride < width) return;
  std::lock_guard lock(pictureMutex_);
  picture_.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = pixels + static_cast<size_t>(y) * stride;
    std::copy(row, row + width, picture_.begin() + static_cast<ptrdiff_t>(y) * width);
  }
  pictureWidth_ = width;
  pictureHeight_ = height;
  pictureNew_ = true;
  WakeUp();
}

bool Window::TakePostedPicture(std::vector<uint32_t>& pixels, int& width, int& height) {
  std::lock_guard lock(pictureMutex_);
  if (!pictureNew_) return false;
  pictureNew_ = false;
  pixels.swap(picture_);
  width = pictureWidth_;
  height = pictureHeight_;
  return true;
}

bool Window::GetCursorPos(int& x, int& y) const {
  if (!cursorKnown_.load()) return false;
  x = cursorX_.load();
  y = cursorY_.load();
  return true;
}

int VirtualKeyFromName(const std::string& name) {
  std::string n;
  for (char c : name) n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (n.size() == 1 && (std::isalnum(static_cast<unsigned char>(n[0])))) return n[0];
  struct Named {
    const char* name;
    int vk;
  };
  static const Named kNames[] = {
      {"LBUTTON", VK_LBUTTON}, {"RBUTTON", VK_RBUTTON}, {"MBUTTON", VK_MBUTTON}, {"BACK", VK_BACK},
      {"TAB", VK_TAB},         {"RETURN", VK_RETURN},   {"ENTER", VK_RETURN},    {"SHIFT", VK_SHIFT},
      {"CONTROL", VK_CONTROL}, {"CTRL", VK_CONTROL},    {"ALT", VK_MENU},        {"MENU", VK_MENU},
      {"ESCAPE", VK_ESCAPE},   {"ESC", VK_ESCAPE},      {"SPACE", VK_SPACE},     {"PRIOR", VK_PRIOR},
      {"PAGEUP", VK_PRIOR},    {"NEXT", VK_NEXT},       {"PAGEDOWN", VK_NEXT},   {"END", VK_END},
      {"HOME", VK_HOME},       {"LEFT", VK_LEFT},       {"UP", VK_UP},           {"RIGHT", VK_RIGHT},
      {"DOWN", VK_DOWN},       {"INSERT", VK_INSERT},   {"DELETE", VK_DELETE},
  };
  for (const Named& k : kNames) {
    if (n == k.name) return k.vk;
  }
  if (n.size() >= 2 && n[0] == 'F') {
    char* end = nullptr;
    long f = std::strtol(n.c_str() + 1, &end, 10);
    if (*end == 0 && f >= 1 && f <= 12) return VK_F1 + static_cast<int>(f) - 1;
  }
  if (n.size() > 2 && n[0] == '0' && n[1] == 'X') {
    char* end = nullptr;
    long v = std::strtol(n.c_str() + 2, &end, 16);
    if (*end == 0 && v > 0 && v < 256) return static_cast<int>(v);
  }
  return 0;
}

namespace {

std::unique_ptr<Window> CreateHeadlessWindow(const WindowOptions&, std::string*) {
  return std::make_unique<HeadlessWindow>();
}

constexpr WindowBackend kWindowBackends[] = {
    {"sdl", &CreateSdlWindow, false},
    {"headless", &CreateHeadlessWindow, true},
};

}  // namespace

std::span<const WindowBackend> WindowBackends() { return kWindowBackends; }

std::unique_ptr<Window> StartWindow(const std::string& asked, const WindowOptions& options, std::string* error) {
  std::unique_ptr<Window> window;
  std::string reasons;
  StartBackend(WindowBackends(), asked, [&](const WindowBackend& backend) {
    std::string why;
    window = backend.create(options, &why);
    if (!window) reasons += (reasons.empty() ? "" : "; ") + why;
    return window != nullptr;
  });
  if (!window && error) *error = reasons;
  return window;
}

}  // namespace velmora::platform
