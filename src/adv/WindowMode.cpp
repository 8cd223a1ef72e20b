#include "adv/WindowMode.h"

#include <cstdint>

#include "base/AppContext.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"

namespace velmora {

namespace {

// The main window's menu command that toggles full screen.
constexpr uintptr_t kMenuToggleFullScreen = 40003;

}  // namespace

void RequestWindowMode(bool fullScreen) {
  platform::Window* window = AppContext().window;
  if (window && window->IsFullScreen() != fullScreen)
    window->PostMessage(platform::WM_COMMAND, kMenuToggleFullScreen, 0);
}

}  // namespace velmora
