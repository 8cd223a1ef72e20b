/*
 * Forwards the layer framework's requests to the application shell, entered as the program
 * context's layer host, and system sounds to the context's sound player. Each free function looks
 * the host up on every call. When none is entered, it does nothing, returns 0 or false, or logs
 * the message instead.
 */
#include "layer/LayerHost.h"

#include <string>

#include "base/AppContext.h"
#include "layer/LayerManager.h"
#include "platform/Log.h"
#include "platform/TextEncoding.h"

namespace velmora {

namespace {
ILayerHost* Host() { return AppContext().layerHost; }
}  // namespace

namespace {
// Where no window can show the message: its caption and text as a line.
void LogSystemMessage(const char* text, const char* caption) {
  // A null text or caption counts as empty. Both are converted from Shift-JIS, so the logged line
  // is UTF-8: caption "Error" with text "x" gives "Error: x".
  platform::LogMessage(platform::SjisToUtf8(caption ? caption : "") + ": " + platform::SjisToUtf8(text ? text : ""));
}
}  // namespace

void ILayerHost::ShowSystemMessage(const char* text, const char* caption) { LogSystemMessage(text, caption); }

void ShowSystemMessage(const char* text, const char* caption) {
  if (ILayerHost* host = Host()) {
    host->ShowSystemMessage(text, caption);
  } else {
    LogSystemMessage(text, caption);
  }
}

bool PostLayerMessage(CFrameLayer* target, int code, LayerParam a1, LayerParam a2) {
  ILayerHost* host = Host();
  CLayerManager* manager = AppContext().layerManager;
  if (!host || !manager) return false;
  // The pause brackets the append, so on the window thread the message goes in while the frame
  // thread is parked at the top of its loop. The queue's own lock guards the list itself.
  host->PauseFrameThread();
  manager->QueueMessage(target, code, a1, a2);
  host->ResumeFrameThread();
  return true;
}

void PauseFrameThread() {
  if (ILayerHost* host = Host()) host->PauseFrameThread();
}

void ResumeFrameThread() {
  if (ILayerHost* host = Host()) host->ResumeFrameThread();
}

int RunModalLoop(CFrameLayer* modal) {
  ILayerHost* host = Host();
  return host ? host->RunModalLoop(modal) : 0;
}

void EndModalLoop() {
  if (ILayerHost* host = Host()) host->EndModalLoop();
}

void PlaySystemSound(const char* path) {
  if (ISystemSoundPlayer* player = AppContext().systemSoundPlayer) player->PlaySystemSound(path);
}

}  // namespace velmora
