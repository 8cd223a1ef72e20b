// Fuzzes the scenario compiler: the input is a source file, optionally
// followed by a line "=====" and the macro file. What compiles is traced
// for a bounded number of records.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "base/AppContext.h"
#include "scenario/ScenarioCompile.h"
#include "scenario/ScenarioHost.h"
#include "scenario/ScenarioTrace.h"

namespace {

class QuietDialogs : public velmora::IScenarioDialogs {
 public:
  void ShowMessageBox(std::string_view, std::string_view) override {}
  void ShowAlert(std::string_view, std::string_view) override {}
};

// A scratch folder for the two source files, removed again at exit so that
// replays and fuzzing runs leave nothing behind.
struct ScratchFolder {
  std::string path;
  bool owned = false;
  ScratchFolder() {
    char pattern[] = "/tmp/velmora-fuzz-scc-XXXXXX";
    const char* made = mkdtemp(pattern);
    owned = made != nullptr;
    path = owned ? made : "/tmp";
  }
  ~ScratchFolder() {
    if (!owned) return;
    unlink((path + "/main.txt").c_str());
    unlink((path + "/macro.txt").c_str());
    rmdir(path.c_str());
  }
};

const std::string& Folder() {
  static ScratchFolder folder;
  return folder.path;
}

void Write(const std::string& path, std::string_view bytes) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QuietDialogs dialogs;
  velmora::AppContext().scenarioDialogs = &dialogs;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t split = input.find("\n=====\n");
  std::string main = Folder() + "/main.txt";
  std::string macro = Folder() + "/macro.txt";
  Write(main, input.substr(0, split));
  if (split != std::string_view::npos) {
    Write(macro, input.substr(split + 7));
  } else {
    unlink(macro.c_str());
  }
  auto image = std::make_unique<velmora::CScenarioCompile>();
  image->SetErrorLogPath("");
  if (image->Compile(main)) {
    velmora::TraceOptions options;
    options.limit = 2000;
    options.choices = {1, 0};
    velmora::TraceScenario(std::move(image), options);
  }
  return 0;
}
