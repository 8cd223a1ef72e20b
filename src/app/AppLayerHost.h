// CAppLayerHost: what the layer framework asks of the application shell,
// answered by the frame thread, the main window and the system object.
//
// Installed by start-up once the frame thread exists (SetLayerHost) and
// removed before the frame thread is destroyed. Any thread; the pause and
// modal operations follow the frame thread's rules.
#pragma once

#include "app/AppWnd.h"
#include "app/FrameThread.h"
#include "layer/LayerHost.h"

namespace velmora {

class CAppSystem;

class CAppLayerHost final : public ILayerHost {
 public:
  CAppLayerHost(CFrameThread& frameThread, CAppWnd& wnd, CAppSystem* system)
      : frameThread_(frameThread), wnd_(wnd), system_(system) {}

  void PauseFrameThread() override { frameThread_.PauseFrameThread(); }
  void ResumeFrameThread() override { frameThread_.ResumeFrameThread(); }
  int RunModalLoop(CFrameLayer* modal) override { return frameThread_.RunModalLoop(modal); }
  void EndModalLoop() override { frameThread_.EndModalLoop(); }
  void SetCursorPos(int logicalX, int logicalY) override;
  bool IsStartingUp() const override;
  bool IsKeyHeld(int virtualKey) const override;
  // A platform message box on the main window (the texts are Shift-JIS).
  void ShowSystemMessage(const char* text, const char* caption) override;

 private:
  CFrameThread& frameThread_;
  CAppWnd& wnd_;
  CAppSystem* system_;
};

}  // namespace velmora
