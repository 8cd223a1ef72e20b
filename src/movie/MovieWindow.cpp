/*
 * Helpers for window-mode movies. PostMovieWindowPlay sends the main window a heap copy of the
 * path. TakeMovieWindowPath, called by whoever handles that message, takes the copy back and frees
 * it. PresentMovieFrame draws one full-screen frame from the movie texture.
 */
#include "movie/MovieWindow.h"

#include <cstring>
#include <memory>

#include "base/AppContext.h"
#include "gfx/GraphicsDevice.h"
#include "layer/LayerGraphics.h"
#include "layer/LayerHost.h"
#include "movie/MovieTexture.h"
#include "platform/ScreenSize.h"
#include "platform/Window.h"

namespace velmora {

bool PostMovieWindowPlay(const char* path) {
  platform::Window* window = AppContext().window;
  if (!window) return false;
  const size_t length = path ? std::strlen(path) : 0;
  // The copy must outlive this call because the message is handled later; a null path sends an
  // empty string.
  char* copy = new char[length + 1];
  if (length) std::memcpy(copy, path, length);
  copy[length] = '\0';
  window->PostMessage(kMsgMovieWndPlay, 0, reinterpret_cast<intptr_t>(copy));
  // The host is waited on only when one exists; without it the post still returns true.
  if (ILayerHost* host = AppContext().layerHost) host->AwaitWindowPause();
  return true;
}

std::string TakeMovieWindowPath(intptr_t lParam) {
  // unique_ptr<char[]> matches the new char[] and frees it on return; an lParam of 0 gives an
  // empty string.
  std::unique_ptr<char[]> copy(reinterpret_cast<char*>(lParam));
  return copy ? std::string(copy.get()) : std::string();
}

bool PresentMovieFrame(CGraphicsDevice& graphics, const CMovieTexture* texture) {
  if (!graphics.HasDevice()) return false;
  graphics.BeginFrame();  // clears to black
  if (texture && texture->Texture()) {
    // The quad always covers the full screen size, whatever the picture's aspect.
    const float w = static_cast<float>(kScreenWidth), h = static_cast<float>(kScreenHeight);
    const float u = texture->U(), v = texture->V();
    const float xs[4] = {0, w, w, 0};
    const float ys[4] = {0, 0, h, h};
    const float us[4] = {0, u, u, 0};
    const float vs[4] = {0, 0, v, v};
    layergfx::LayerVertex q[4];
    for (int i = 0; i < 4; ++i) {
      q[i].x = xs[i] - 0.5f;
      q[i].y = ys[i] - 0.5f;
      q[i].colour = 0xFFFFFFFFu;
      q[i].u0 = us[i];
      q[i].v0 = vs[i];
    }
    layergfx::SetBlendMode(0);
    layergfx::RestoreSamplerFilters(0);
    layergfx::DrawFan(q, 4, layergfx::StageSetup::Texture, texture->Texture(), nullptr);
  }
  return graphics.Present();
}

}  // namespace velmora
