// CAppLayerHost: what the layer framework asks of the application shell,
// answered by the frame thread and the main window.
//
// Entered in the program context (CAppContext::layerHost) by start-up once
// the frame thread exists and taken out before the frame thread is
// destroyed. Any thread; the pause and modal operations follow the frame
// thread's rules.
#pragma once

#include "app/AppWnd.h"
#include "app/FrameThread.h"
#include "layer/LayerHost.h"

namespace velmora {

class CAppLayerHost final : public ILayerHost {
 public:
  CAppLayerHost(CFrameThread& frameThread, CAppWnd& wnd) : frameThread_(frameThread), wnd_(wnd) {}

  void PauseFrameThread() override { frameThread_.PauseFrameThread(); }
  void ResumeFrameThread() override { frameThread_.ResumeFrameThread(); }
  int RunModalLoop(CFrameLayer* modal) override { return frameThread_.RunModalLoop(modal); }
  void EndModalLoop() override { frameThread_.EndModalLoop(); }
  bool IsMovieWindowPlaying() const override { return wnd_.IsMoviePlaying(); }
  void AwaitWindowPause() override { frameThread_.AwaitPause(); }
  void SetCursorPos(int logicalX, int logicalY) override;
  bool IsKeyHeld(int virtualKey) const override;
  // A platform message box on the main window (the texts are Shift-JIS).
  void ShowSystemMessage(const char* text, const char* caption) override;

 private:
  CFrameThread& frameThread_;
  CAppWnd& wnd_;
};

}  // namespace velmora
