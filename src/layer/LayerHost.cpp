#include "layer/LayerHost.h"

#include <cstdio>
#include <string>

#include "base/AppContext.h"
#include "layer/LayerManager.h"
#include "platform/TextEncoding.h"

namespace velmora {

namespace {
ILayerHost* Host() { return AppContext().layerHost; }
}  // namespace

void ILayerHost::ShowSystemMessage(const char* text, const char* caption) {
  std::string t = platform::SjisToUtf8(text ? text : "");
  std::string c = platform::SjisToUtf8(caption ? caption : "");
  std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
}

void ShowSystemMessage(const char* text, const char* caption) {
  if (ILayerHost* host = Host()) {
    host->ShowSystemMessage(text, caption);
  } else {
    std::string t = platform::SjisToUtf8(text ? text : "");
    std::string c = platform::SjisToUtf8(caption ? caption : "");
    std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
  }
}

bool PostLayerMessage(CFrameLayer* target, int code, LayerParam a1, LayerParam a2) {
  ILayerHost* host = Host();
  CLayerManager* manager = AppContext().layerManager;
  if (!host || !manager) return false;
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
