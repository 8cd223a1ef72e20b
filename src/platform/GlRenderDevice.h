// GlRenderDevice: the "gl" backend (OpenGL 3.3 core through SDL2).
//
// [x] textures ARGB8888 (RGBA8), XRGB8888 (RGB8), ARGB4444 (RGBA4),
//     RGB565; locking through a system-memory copy uploaded at Unlock
// [x] render targets as framebuffer objects with their own depth buffer;
//     the back buffer is one too, blitted (flipped) into the window
// [x] the fixed-function stages, blend states and transforms in shaders;
//     the reference device's half-pixel and pixel-centre conventions
// [x] four user clip planes through gl_ClipDistance (untransformed only)
// [x] border addressing with border colour 0; point and linear filtering
//     (anisotropic = linear, none = point)
// [x] viewport as viewport + scissor; depth LEQUAL; wireframe fill
// [x] read-back; present of a back-buffer rectangle to the whole window
// [ ] device loss (an OpenGL context is not lost here: Ok always)
// [ ] mipmaps, dithering, stencil test
//
// The device is used by one thread at a time: every call makes the
// context current on the calling thread first, and a thread that hands off
// (HandOffThread, ThreadAffinity.h) releases it, so that the next thread
// can take it. Without a window handle
// (an SDL_Window* created with SDL_WINDOW_OPENGL) it makes a hidden window
// of its own.
#pragma once

#include <memory>
#include <string>

#include "platform/RenderDevice.h"

namespace velmora::platform {

// Null with a reason when no OpenGL 3.3 context can be had.
std::unique_ptr<RenderDevice> CreateGlRenderDevice(const RenderDeviceParams& params, std::string* error);

}  // namespace velmora::platform
