// CAppFrameClient: the game's work for each iteration of the frame thread:
// the layer manager's messages, mouse and ticks, drawing through the
// graphics device, and for headless runs the scripted input, the pictures
// taken at given times and the end of a timed run.
//
// Made by the application once the layer manager and the graphics device
// exist, handed to the frame thread, and kept until after the frame thread
// has stopped. Every call but SetCapture and CaptureFailed comes from the
// frame thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/FrameClient.h"

namespace velmora {

namespace platform {
class HeadlessWindow;
class NullAudioDevice;
}  // namespace platform

class CAppWnd;
class CGraphicsDevice;
class CLayerManager;

class CAppFrameClient final : public IFrameClient {
 public:
  // `headless` is the main window when it is the headless one (scripted
  // input), else null. `options` gives the pictures to take and the length
  // of a timed run.
  CAppFrameClient(CAppWnd& wnd, platform::HeadlessWindow* headless, CLayerManager& manager, CGraphicsDevice& graphics,
                  const AppOptions& options)
      : wnd_(wnd), headless_(headless), manager_(manager), graphics_(graphics), options_(options) {}
  ~CAppFrameClient() override;

  // The output whose capture ends with a timed run (window thread, before
  // the frame thread ticks).
  void SetCapture(platform::NullAudioDevice* output) { capture_ = output; }
  // Whether ending the capture with the run failed (after the frame thread
  // has stopped).
  bool CaptureFailed() const { return captureFailed_; }

  void BeginIteration(uint32_t now) override;
  void DeliverMessages() override;
  CursorState& Mouse() override;
  int DispatchMouse(int code, int x, int y) override;
  void TickLayers() override;
  void SetModalLayer(CFrameLayer* layer) override;
  bool IsMenuStripShown() const override;
  void SetMenuStripShown(bool shown) override;
  bool RenderFrame() override;
  bool IsAnimating() const override;
  void EndIteration(uint32_t now) override;

 private:
  void TakePicture(const std::string& path);
  void CountPresent();

  CAppWnd& wnd_;
  platform::HeadlessWindow* headless_;
  CLayerManager& manager_;
  CGraphicsDevice& graphics_;
  const AppOptions& options_;
  platform::NullAudioDevice* capture_ = nullptr;
  bool captureFailed_ = false;
  bool started_ = false;
  uint32_t start_ = 0;
  std::vector<bool> taken_;
  bool ended_ = false;
  uint32_t now_ = 0;
  bool frameChanged_ = true;  // the last frame drew something
  std::FILE* frameStats_ = nullptr;
  bool frameStatsTried_ = false;
};

}  // namespace velmora
