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
  const uint64_t point = cursor_.load();
  x = static_cast<int32_t>(static_cast<uint32_t>(point));
  y = static_cast<int32_t>(static_cast<uint32_t>(point >> 32));
  return true;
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
