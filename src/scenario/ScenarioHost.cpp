#include "scenario/ScenarioHost.h"

#include <cstdio>
#include <string>

#include "base/AppContext.h"
#include "layer/MsgboxLayer.h"
#include "platform/TextEncoding.h"

namespace velmora {

void ShowScenarioMessageBox(std::string_view design, std::string_view text) {
  if (IScenarioDialogs* dialogs = AppContext().scenarioDialogs) {
    dialogs->ShowMessageBox(design, text);
    return;
  }
  if (AppContext().layerManager) {
    ShowMessageBox(nullptr, std::string(design).c_str(), std::string(text).c_str());
    return;
  }
  std::fprintf(stderr, "%s\n", platform::SjisToUtf8(text).c_str());
}

void ShowScenarioAlert(std::string_view text, std::string_view caption) {
  if (IScenarioDialogs* dialogs = AppContext().scenarioDialogs) {
    dialogs->ShowAlert(text, caption);
    return;
  }
  std::string line = platform::SjisToUtf8(caption);
  if (!line.empty()) line += ": ";
  line += platform::SjisToUtf8(text);
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace velmora
