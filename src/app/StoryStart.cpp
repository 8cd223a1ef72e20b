#include "app/StoryStart.h"

#include <optional>

#include "layer/LayerIds.h"
#include "layer/LayerManager.h"
#include "layer/ScreenLayer.h"
#include "layer/ScreenSwitch.h"
#include "platform/TextEncoding.h"
#include "scenario/ScenarioCompile.h"
#include "scenario/ScenarioContext.h"

namespace velmora {

namespace {

constexpr int kIdTitle = 0;

}  // namespace

bool WarpToLabel(CScenarioContext& context, const std::string& name) {
  const ScenarioLabel* label = context.Image().FindLabel(name);
  if (!label) {
    // Names typed in a terminal arrive as UTF-8; the image holds Shift-JIS.
    std::optional<std::string> sjis = platform::Utf8ToSjis(name);
    if (sjis) label = context.Image().FindLabel(*sjis);
  }
  if (!label) return false;
  // The label record at the offset names the label when it runs.
  context.position = label->offset;
  return true;
}

bool ShowStoryScreenFromStart(CLayerManager& manager) {
  CFrameLayer* start = manager.FindScreen(kIdStartLayer);
  CFrameLayer* story = manager.FindScreen(kIdAdvManager);
  CFrameLayer* title = manager.FindScreen(kIdTitle);
  if (!start || !story) return false;
  if (!SwitchScreenNow(manager, manager.FindScreen(kIdTransition), start, story)) return false;
  if (title && manager.IsHistoryEnabled()) manager.ScreenHistory().push_back(title);
  return true;
}

}  // namespace velmora
