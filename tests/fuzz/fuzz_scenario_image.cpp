// Fuzzes the Scenario.dat loader, and runs whatever it accepts through the
// dump and a bounded trace, so the record reader and the interpreter see
// arbitrary code too.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/AppContext.h"
#include "scenario/ScenarioCompile.h"
#include "scenario/ScenarioHost.h"
#include "scenario/ScenarioImageFile.h"
#include "scenario/ScenarioTrace.h"

namespace {

class QuietDialogs : public velmora::IScenarioDialogs {
 public:
  void ShowMessageBox(std::string_view, std::string_view) override {}
  void ShowAlert(std::string_view, std::string_view) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QuietDialogs dialogs;
  velmora::AppContext().scenarioDialogs = &dialogs;
  auto image = std::make_unique<velmora::CScenarioCompile>();
  if (!velmora::ParseScenarioImage(*image, data, size)) return 0;
  velmora::DumpScenario(*image);
  velmora::TraceOptions options;
  options.limit = 2000;
  options.choices = {1, 0, 2};
  velmora::TraceScenario(std::move(image), options);
  return 0;
}
