// The window system's connection behind an SDL window, kept apart from the
// rest of the SDL window code: the X headers define names (Window, None,
// Status) that clash with ours.
#include <SDL.h>
#include <SDL_syswm.h>

namespace velmora::platform {

int DisplayConnectionFd(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info)) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) return ConnectionNumber(info.info.x11.display);
#endif
  return -1;
}

}  // namespace velmora::platform
