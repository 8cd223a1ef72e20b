#include "layer/LayerHost.h"

#include <atomic>
#include <string>

#include "base/AppContext.h"
#include "layer/LayerManager.h"
#include "platform/Log.h"
#include "platform/TextEncoding.h"

namespace velmora {

namespace {
std::atomic<ILayerHost*> g_host{nullptr};
std::atomic<ISystemSoundPlayer*> g_soundPlayer{nullptr};
}  // namespace

namespace {
// Where no window can show the message: its caption and text as a line.
void LogSystemMessage(const char* text, const char* caption) {
  platform::LogMessage(platform::SjisToUtf8(caption ? caption : "") + ": " + platform::SjisToUtf8(text ? text : ""));
}
}  // namespace

void ILayerHost::ShowSystemMessage(const char* text, const char* caption) { LogSystemMessage(text, caption); }

void SetLayerHost(ILayerHost* host) { g_host.store(host); }

void ShowSystemMessage(const char* text, const char* caption) {
  if (ILayerHost* host = GetLayerHost()) {
    host->ShowSystemMessage(text, caption);
  } else {
    LogSystemMessage(text, caption);
  }
}
ILayerHost* GetLayerHost() { return g_host.load(); }

bool PostLayerMessage(CFrameLayer* target, int code, LayerParam a1, LayerParam a2) {
  ILayerHost* host = GetLayerHost();
  CLayerManager* manager = AppContext().layerManager;
  if (!host || !manager) return false;
  host->PauseFrameThread();
  manager->QueueMessage(target, code, a1, a2);
  host->ResumeFrameThread();
  return true;
}

void PauseFrameThread() {
  if (ILayerHost* host = GetLayerHost()) host->PauseFrameThread();
}

void ResumeFrameThread() {
  if (ILayerHost* host = GetLayerHost()) host->ResumeFrameThread();
}

int RunModalLoop(CFrameLayer* modal) {
  ILayerHost* host = GetLayerHost();
  return host ? host->RunModalLoop(modal) : 0;
}

void EndModalLoop() {
  if (ILayerHost* host = GetLayerHost()) host->EndModalLoop();
}

void SetSystemSoundPlayer(ISystemSoundPlayer* player) { g_soundPlayer.store(player); }

void PlaySystemSound(const char* path) {
  if (ISystemSoundPlayer* player = g_soundPlayer.load()) player->PlaySystemSound(path);
}

}  // namespace velmora
