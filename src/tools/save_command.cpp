// velmora-tool save: slot files as the game reads them.
//   save dump FILE [--scenario SCENARIO.dat]
// Lists every field through the game's own check of a slot file; the exit
// status says whether the game would load it.
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>

#include "adv/AdvScreenManager.h"
#include "adv/GameSave.h"
#include "base/AppContext.h"
#include "layer/LayerManager.h"
#include "platform/ByteOrder.h"
#include "platform/Files.h"
#include "platform/TextEncoding.h"
#include "scenario/ScenarioCompile.h"
#include "scenario/ScenarioContext.h"
#include "scenario/ScenarioImageFile.h"
#include "tools/ToolCommand.h"

namespace velmora::tools {

namespace {

constexpr const char* kUsage = "dump FILE [--scenario SCENARIO.dat]";

// One "NAME\tVALUE" line per field; text goes out as UTF-8.
class DumpSink : public platform::FieldSink {
 public:
  std::string out;
  std::string last;  // the last field read, for the refusal message

 protected:
  void OnNumber(const std::string& name, int64_t value) override { Line(name, std::to_string(value)); }
  void OnNumbers(const std::string& name, std::span<const int32_t> values) override {
    std::string text;
    for (int32_t value : values) text += (text.empty() ? "" : " ") + std::to_string(value);
    Line(name, text);
  }
  void OnReal(const std::string& name, double value) override {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    Line(name, text);
  }
  void OnText(const std::string& name, std::string_view bytes) override {
    std::string cell;
    PrintCell(platform::SjisToUtf8(bytes), cell);
    Line(name, cell);
  }

 private:
  void Line(const std::string& name, const std::string& value) {
    out += name;
    out += '\t';
    out += value;
    out += '\n';
    last = name;
  }
};

// The story screen the check reads against, on a layer tree without a
// device, and the scenario whose labels a file must name.
class CheckingGame {
 public:
  CheckingGame() {
    AppContext().layerManager = &layers_;
    manager_ = new CAdvScreen_Manager(layers_.GetRootLayer());
  }
  ~CheckingGame() {
    AppContext().scriptContext = nullptr;
    AppContext().layerManager = nullptr;
  }
  CAdvScreen& Screen() { return *manager_->Screen(); }
  bool LoadScenario(const std::string& path) {
    auto image = std::make_unique<CScenarioCompile>();
    if (!LoadScenarioImageFile(*image, path)) return false;
    context_ = std::make_unique<CScenarioContext>(std::move(image));
    context_->SetStoresProgress(false);
    AppContext().scriptContext = context_.get();
    return true;
  }

 private:
  CLayerManager layers_;
  CAdvScreen_Manager* manager_ = nullptr;
  std::unique_ptr<CScenarioContext> context_;
};

int SaveDump(const std::string& path, std::string scenario) {
  CheckingGame game;
  // Without a named scenario, the game's own in the working folder, if any.
  if (scenario.empty()) {
    const std::string own = platform::ResolveGamePath(".\\Scenario.dat");
    if (platform::FileExists(own)) scenario = own;
  }
  if (!scenario.empty() && !game.LoadScenario(scenario)) {
    return ToolError(2, "save dump: cannot read scenario " + scenario);
  }
  if (scenario.empty()) ToolError(0, "save dump: no scenario, labels not checked");

  const auto data = ReadSaveBytes(path.c_str());
  if (!data) return ToolError(1, "save dump: " + path + ": cannot read, or larger than a save");
  DumpSink sink;
  SaveHeader header;
  SaveCheckError error;
  const bool loads = CheckSaveData(*data, game.Screen(), header, &error, &sink);
  if (!sink.out.empty() && std::fwrite(sink.out.data(), 1, sink.out.size(), stdout) != sink.out.size()) {
    return ToolError(1, "save dump: write failed");
  }
  std::fflush(stdout);
  if (loads) return 0;
  std::string message =
      "save dump: " + path + ": refused at byte " + std::to_string(error.offset) + ": " + error.reason;
  if (!sink.last.empty()) message += " (last field read: " + sink.last + ")";
  return ToolError(1, message);
}

int RunSave(int argc, char** argv) {
  const std::string verb = argc > 1 ? argv[1] : "";
  if (verb == "dump" && argc == 3) return SaveDump(argv[2], "");
  if (verb == "dump" && argc == 5 && std::string(argv[3]) == "--scenario") return SaveDump(argv[2], argv[4]);
  return ToolError(2, std::string("usage: velmora-tool save ") + kUsage);
}

ToolRegistration registration{"save", kUsage, "list a save slot file's fields; exit 1 when the game would refuse it",
                              &RunSave};

}  // namespace

}  // namespace velmora::tools
