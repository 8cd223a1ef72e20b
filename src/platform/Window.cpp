/*
 * Implements what every Window backend shares: the message queue, the client-area and cursor
 * snapshots, the input listener, the picture handoff and the backend table. A backend's PumpEvents
 * turns platform events into PostMessage and Set*State calls, and PeekMessage runs that pump
 * before it reads the queue. Any thread may post a picture: it is merged into picture_ under
 * pictureMutex_, and the backend collects it with TakePostedPicture. Each shared piece has its own
 * mutex or atomic.
 */
#include "platform/Window.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/BackendTable.h"
#include "platform/HeadlessWindow.h"
#include "platform/Thread.h"

namespace velmora::platform {

bool Window::PeekMessage(WindowMessage& out, bool remove) {
  // The pump runs before queueMutex_ is taken, because it posts through PostMessage, which takes
  // that same non-recursive mutex.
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
  // The queue lock has ended by this point, so queueMutex_ and listenerMutex_ are never held
  // together on this path.
  NotifyInput();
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

void Window::SetInputListener(std::function<void()> listener) {
  std::lock_guard lock(listenerMutex_);
  inputListener_ = std::move(listener);
}

void Window::NotifyInput() {
  std::lock_guard lock(listenerMutex_);
  if (inputListener_) inputListener_();
}

void Window::PostPicture(const uint32_t* pixels, int width, int height, int stride) {
  PostPicturePart(pixels, width, height, stride, {0, 0, width, height});
}

void Window::PostPicturePart(const uint32_t* pixels, int width, int height, int stride, const WindowRect& dirty) {
  // A null buffer, an empty size or a stride shorter than a row is dropped without a wake-up.
  if (!pixels || width <= 0 || height <= 0 || stride < width) return;
  std::lock_guard lock(pictureMutex_);
  // Clips dirty to the picture: for a 640-wide picture, dirty {600, -10, 100, 50} becomes part
  // {600, 0, 40, 40}.
  WindowRect part{std::max(0, dirty.x), std::max(0, dirty.y), 0, 0};
  part.width = std::min(width, dirty.x + dirty.width) - part.x;
  part.height = std::min(height, dirty.y + dirty.height) - part.y;
  if (width != pictureWidth_ || height != pictureHeight_ || picture_.size() != static_cast<size_t>(width) * height) {
    // A new size: nothing of the last picture can be kept.
    picture_.assign(static_cast<size_t>(width) * height, 0);
    pictureWidth_ = width;
    pictureHeight_ = height;
    part = {0, 0, width, height};
    pictureDirty_ = {};
  }
  if (part.width <= 0 || part.height <= 0) return;
  for (int y = part.y; y < part.y + part.height; ++y) {
    const uint32_t* row = pixels + static_cast<size_t>(y) * stride + part.x;
    std::copy(row, row + part.width, picture_.begin() + static_cast<ptrdiff_t>(y) * width + part.x);
  }
  // Parts posted before the window thread takes one are merged: {0,0,10,10} and then {20,5,10,10}
  // leave {0,0,30,15} to copy.
  if (pictureDirty_.width <= 0 || pictureDirty_.height <= 0) {
    pictureDirty_ = part;
  } else {
    const int x0 = std::min(pictureDirty_.x, part.x), y0 = std::min(pictureDirty_.y, part.y);
    const int x1 = std::max(pictureDirty_.x + pictureDirty_.width, part.x + part.width);
    const int y1 = std::max(pictureDirty_.y + pictureDirty_.height, part.y + part.height);
    pictureDirty_ = {x0, y0, x1 - x0, y1 - y0};
  }
  pictureNew_ = true;
  WakeUp();
}

bool Window::TakePostedPicture(std::vector<uint32_t>& pixels, int& width, int& height, WindowRect& dirty) {
  std::lock_guard lock(pictureMutex_);
  if (!pictureNew_) return false;
  pictureNew_ = false;
  // pixels holds the caller's copy from the previous call. When its size no longer matches, it is
  // replaced whole; otherwise only the dirty rows are copied into it.
  if (width != pictureWidth_ || height != pictureHeight_ || pixels.size() != picture_.size()) {
    pixels = picture_;
    width = pictureWidth_;
    height = pictureHeight_;
    dirty = {0, 0, width, height};
  } else {
    dirty = pictureDirty_;
    for (int y = dirty.y; y < dirty.y + dirty.height; ++y) {
      const auto from = picture_.begin() + static_cast<ptrdiff_t>(y) * width + dirty.x;
      std::copy(from, from + dirty.width, pixels.begin() + static_cast<ptrdiff_t>(y) * width + dirty.x);
    }
  }
  pictureDirty_ = {};
  return true;
}

bool Window::GetCursorPos(int& x, int& y) const {
  if (!cursorKnown_.load()) return false;
  const uint64_t point = cursor_.load();
  // The casts through uint32_t and int32_t restore the sign: x = -5 is stored as 0xFFFFFFFB in the
  // low half and reads back as -5.
  x = static_cast<int32_t>(static_cast<uint32_t>(point));
  y = static_cast<int32_t>(static_cast<uint32_t>(point >> 32));
  return true;
}

namespace {

// Ignores the options and never fails.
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
  // Each failing backend appends its reason, joined by "; ". The reasons reach error only when no
  // backend produced a window.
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
