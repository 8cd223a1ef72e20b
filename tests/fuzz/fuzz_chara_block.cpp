// Fuzzes the character part of a stage save: the check alone, then the
// check with applying, into a manager without a device (pictures are
// missing, so every shown frame meets the load-failure path too). Whatever
// was read must write back to a block that reads again.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "adv/CharaManager.h"
#include "base/AppContext.h"
#include "scenario/ScenarioHost.h"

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
  std::span<const uint8_t> bytes(data, size);
  velmora::CCharaManager manager(nullptr, 2);
  size_t checked = 0;
  const bool ok = manager.ReadBlock(bytes, checked, false);
  size_t applied = 0;
  if (manager.ReadBlock(bytes, applied, true) != ok || (ok && applied != checked)) __builtin_trap();
  std::vector<uint8_t> again;
  manager.WriteBlock(again);
  size_t pos = 0;
  if (!manager.ReadBlock(again, pos, false) || pos != again.size()) __builtin_trap();
  return 0;
}
