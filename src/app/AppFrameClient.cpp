#include "app/AppFrameClient.h"

#include <chrono>

#include "app/AppWnd.h"
#include "app/FrameThread.h"
#include "gfx/DamageTracker.h"
#include "gfx/GraphicsDevice.h"
#include "layer/LayerManager.h"
#include "platform/AudioDeviceNull.h"
#include "platform/HeadlessSnapshot.h"
#include "platform/HeadlessWindow.h"
#include "platform/Log.h"
#include "platform/ScreenSize.h"

namespace velmora {

CAppFrameClient::~CAppFrameClient() {
  if (frameStats_) std::fclose(frameStats_);
}

void CAppFrameClient::BeginIteration(uint32_t now) {
  now_ = now;
  if (!started_) {
    started_ = true;
    start_ = now;
  }
  if (!headless_) return;
  for (const platform::WindowMessage& msg : headless_->ApplyInput(now - start_)) {
    // Keys and the wheel go straight to the layers, so that a scripted run
    // sees them in the same iteration every time; the rest is the window
    // thread's.
    if (!wnd_.DispatchInput(msg)) headless_->PostMessage(msg.message, msg.wParam, msg.lParam);
  }
}

void CAppFrameClient::DeliverMessages() { manager_.DeliverMessages(); }
CursorState& CAppFrameClient::Mouse() { return manager_.Mouse(); }
int CAppFrameClient::DispatchMouse(int code, int x, int y) { return manager_.RouteMouse(code, 0, x, y); }
void CAppFrameClient::TickLayers() { manager_.TickLayers(); }
void CAppFrameClient::SetModalLayer(CFrameLayer* layer) { manager_.SetModalLayer(layer); }
bool CAppFrameClient::IsMenuStripShown() const { return manager_.IsMenuStripShown(); }
void CAppFrameClient::SetMenuStripShown(bool shown) { manager_.SetMenuStripShown(shown); }

bool CAppFrameClient::RenderFrame() {
  if (!graphics_.HasDevice()) {
    manager_.DrawLayers();
    return true;
  }
  if (graphics_.GetDevice()->TestCooperativeLevel() != platform::CooperativeLevel::Ok) return false;
  CDamageTracker* tracker = options_.fullRedraw ? nullptr : graphics_.Tracker();
  if (!tracker) {
    graphics_.BeginFrame();  // a failed begin still draws; failures show at present
    manager_.DrawLayers();
    if (!graphics_.Present()) return false;
    CountPresent();
    return true;
  }
  // A first pass finds what changed; only that is drawn and shown.
  tracker->BeginRecord();
  graphics_.BeginFrame();
  manager_.DrawLayers();
  frameChanged_ = tracker->EndRecord();
  if (!frameChanged_) return true;
  tracker->BeginDraw();
  graphics_.BeginFrame();
  manager_.DrawLayers();
  const platform::RenderRect dirty = tracker->EndDraw();
  if (dirty.left >= dirty.right || dirty.top >= dirty.bottom) {
    graphics_.GetDevice()->EndScene();  // only render targets changed
    return true;
  }
  if (!graphics_.PresentPart({dirty.left, dirty.top, dirty.right, dirty.bottom})) {
    tracker->Invalidate();
    return false;
  }
  CountPresent();
  return true;
}

bool CAppFrameClient::IsAnimating() const {
  return frameChanged_ || manager_.PendingMessageCount() > 0 || manager_.HasRunningPhases();
}

// For measuring from outside: each line is flushed at once, so a reader can
// follow the run while it goes; the monotonic clock lines frames up with its
// own samples.
void CAppFrameClient::CountPresent() {
  if (options_.frameStats.empty()) return;
  if (!frameStatsTried_) {
    frameStatsTried_ = true;
    frameStats_ = std::fopen(options_.frameStats.c_str(), "w");
    if (!frameStats_) platform::LogError("--frame-stats: cannot write %s", options_.frameStats.c_str());
  }
  if (!frameStats_) return;
  const auto us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch());
  std::fprintf(frameStats_, "%u %lld\n", now_ - start_, static_cast<long long>(us.count()));
  std::fflush(frameStats_);
}

void CAppFrameClient::EndIteration(uint32_t now) {
  const uint32_t elapsed = now - start_;
  for (size_t i = 0; i < options_.snapshots.size(); ++i) {
    if (taken_.size() < options_.snapshots.size()) taken_.resize(options_.snapshots.size(), false);
    if (taken_[i] || elapsed < options_.snapshots[i].first) continue;
    taken_[i] = true;
    TakePicture(options_.snapshots[i].second);
  }
  if (options_.runMs >= 0 && !ended_ && elapsed >= static_cast<uint64_t>(options_.runMs)) {
    ended_ = true;
    // The sound ends with the run, not when shutdown comes round to it.
    if (capture_ && !capture_->FinishCapture()) captureFailed_ = true;
    wnd_.Window().PostMessage(kMsgDestroyWindow, 0, 0);
  }
}

// The picture last presented: the output rectangle of the back buffer.
void CAppFrameClient::TakePicture(const std::string& path) {
  int w = kScreenWidth, h = kScreenHeight;
  std::vector<uint32_t> pixels;
  if (graphics_.HasDevice()) {
    GdRect out = graphics_.GetOutputRect();
    w = out.right - out.left;
    h = out.bottom - out.top;
    pixels.resize(static_cast<size_t>(w) * h);
    if (!graphics_.GetDevice()->ReadPixels(nullptr, {out.left, out.top, out.right, out.bottom}, pixels.data())) {
      pixels.clear();
    }
  }
  if (pixels.empty() || !platform::WriteSnapshotPng(path, w, h, pixels.data())) {
    platform::LogError("cannot write the picture %s", path.c_str());
  }
}

}  // namespace velmora
