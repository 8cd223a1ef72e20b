// What the interpreter and the compiler need from the layers above them.
//
// The story-screen manager (a layer of the story screen) registers itself as
// the receiver of story-screen messages; the layer framework registers the
// dialog service through which scripts and the compiler show message boxes.
// Tests and velmora-tool register recording implementations. Registration
// and every call happen on the frame thread (start-up registers before the
// frame thread runs). Nothing is owned: an object unregisters itself (null)
// before it goes away.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmora {

// Receives story-screen messages (AdvMessage.h) synchronously.
class IStoryScreenManager {
 public:
  virtual ~IStoryScreenManager() = default;
  // Returns what the story screen's message handler returns (0: not handled).
  virtual int SendMessage(int32_t code, int32_t number, const void* data) = 0;
};

// Message boxes for the scenario subsystem. Text is Shift-JIS.
class IScenarioDialogs {
 public:
  virtual ~IScenarioDialogs() = default;
  // A script's MESSAGEBOX: a modal box of design `design` ("mbyes").
  virtual void ShowMessageBox(std::string_view design, std::string_view text) = 0;
  // A system alert from the compiler, with a caption.
  virtual void ShowAlert(std::string_view text, std::string_view caption) = 0;
};

void SetStoryScreenManager(IStoryScreenManager* manager);
IStoryScreenManager* GetStoryScreenManager();

// With no dialog service registered, message boxes open through the layer
// framework's ShowMessageBox while a layer manager exists; otherwise they and
// the alerts are written to standard error (as UTF-8).
void SetScenarioDialogs(IScenarioDialogs* dialogs);
IScenarioDialogs* GetScenarioDialogs();
// Shows through the registered service or standard error.
void ShowScenarioMessageBox(std::string_view design, std::string_view text);
void ShowScenarioAlert(std::string_view text, std::string_view caption);

}  // namespace velmora
