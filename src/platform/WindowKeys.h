// Key translation for the SDL window backend: SDL scancodes to virtual-key
// codes with the PC scan code the key messages carry.
#pragma once

namespace velmora::platform {

struct KeyTranslation {
  int vk = 0;        // 0: a key the game has no code for
  int scanCode = 0;  // PC set-1 scan code
  bool extended = false;
};

// `sdlScancode` is an SDL_Scancode value.
KeyTranslation TranslateSdlScancode(int sdlScancode);

}  // namespace velmora::platform
