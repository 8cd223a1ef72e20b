// Fuzzes the save slot reader: any bytes as a slot file, read for display
// listed field by field as the tool does, and then loaded into a story
// screen without a device. Listing must not change the verdict; a file the
// check passes must load; one it refuses must leave the screen as it was.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "adv/AdvScreen.h"
#include "adv/AdvScreenManager.h"
#include "adv/GameSave.h"
#include "base/AppContext.h"
#include "layer/FillLayer.h"
#include "layer/LayerManager.h"
#include "platform/ByteOrder.h"
#include "scenario/ScenarioHost.h"

namespace {

// Counts the fields, touching every name and value as a listing would.
class CountingSink : public velmora::platform::FieldSink {
 public:
  size_t bytes = 0;

 protected:
  void OnNumber(const std::string& name, int64_t) override { bytes += name.size() + 8; }
  void OnNumbers(const std::string& name, std::span<const int32_t> values) override {
    bytes += name.size() + 4 * values.size();
  }
  void OnReal(const std::string& name, double) override { bytes += name.size() + 8; }
  void OnText(const std::string& name, std::string_view text) override { bytes += name.size() + text.size(); }
};

class QuietDialogs : public velmora::IScenarioDialogs {
 public:
  void ShowMessageBox(std::string_view, std::string_view) override {}
  void ShowAlert(std::string_view, std::string_view) override {}
};

struct Tree {
  Tree() {
    velmora::AppContext().scenarioDialogs = &dialogs;
    velmora::AppContext().layerManager = &layers;
    manager = new velmora::CAdvScreen_Manager(layers.GetRootLayer());
    char name[] = "/tmp/velmora-fuzz-save-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path = name;
  }
  ~Tree() { std::remove(path.c_str()); }
  QuietDialogs dialogs;
  velmora::CLayerManager layers;
  velmora::CAdvScreen_Manager* manager = nullptr;
  std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Tree tree;
  FILE* file = std::fopen(tree.path.c_str(), "wb");
  if (!file) return 0;
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);
  int32_t time[9];
  std::string title;
  int32_t type = 0;
  velmora::ReadSaveHeader(tree.path.c_str(), time, title, type);
  velmora::CAdvScreen* screen = tree.manager->Screen();
  velmora::SaveHeader header;
  CountingSink sink;
  const bool passes = velmora::CheckSaveData({data, size}, *screen, header, nullptr, &sink);
  if (passes != velmora::CheckSaveData({data, size}, *screen, header, nullptr)) __builtin_trap();
  const uint32_t colour = screen->BaseFill()->GetColour();
  const bool loaded = velmora::ReadSaveFile(tree.path.c_str());
  if (loaded != passes) __builtin_trap();
  if (!loaded && screen->BaseFill()->GetColour() != colour) __builtin_trap();
  return 0;
}
