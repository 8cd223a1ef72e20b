// What the interpreter and the compiler need from the layers above them.
//
// The receiver of story-screen messages (the story-screen manager, a layer of
// the story screen) and the dialog service through which scripts and the
// compiler show message boxes are members of the program context
// (CAppContext::storyScreenManager, CAppContext::scenarioDialogs). Tests and
// velmora-tool enter recording implementations there. Entering and every
// call happen on the frame thread (start-up enters them before the frame
// thread runs). Nothing is owned: whoever enters an object takes it out
// (null) before it goes away.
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

// With no dialog service in the context, message boxes open through the
// layer framework's ShowMessageBox while a layer manager exists; otherwise
// they and the alerts are written to standard error (as UTF-8).
void ShowScenarioMessageBox(std::string_view design, std::string_view text);
void ShowScenarioAlert(std::string_view text, std::string_view caption);

}  // namespace velmora
