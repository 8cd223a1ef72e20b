/*
 * Sends scenario message boxes and alerts to the context's dialog service when one is set;
 * otherwise a message box uses the layer framework while a layer manager exists, and the rest is
 * logged as UTF-8.
 */
#include "scenario/ScenarioHost.h"

#include <string>

#include "base/AppContext.h"
#include "layer/MsgboxLayer.h"
#include "platform/Log.h"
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
  platform::LogMessage(platform::SjisToUtf8(text));
}

void ShowScenarioAlert(std::string_view text, std::string_view caption) {
  if (IScenarioDialogs* dialogs = AppContext().scenarioDialogs) {
    dialogs->ShowAlert(text, caption);
    return;
  }
  std::string line = platform::SjisToUtf8(caption);
  // An empty caption adds no ": " prefix.
  if (!line.empty()) line += ": ";
  line += platform::SjisToUtf8(text);
  platform::LogMessage(line);
}

}  // namespace velmora
