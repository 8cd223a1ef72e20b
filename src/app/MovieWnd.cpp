#include "app/MovieWnd.h"

#include "adv/AdvCommands.h"
#include "app/FrameThread.h"
#include "base/AppContext.h"
#include "gfx/GraphicsDevice.h"
#include "layer/LayerManager.h"
#include "movie/MoviePlayer.h"
#include "movie/MovieWindow.h"
#include "platform/Log.h"
#include "sound/SoundInstance.h"

namespace velmora {

CMovieWnd::CMovieWnd(platform::Window& window) : window_(window) {}

CMovieWnd::~CMovieWnd() { Close(); }

bool CMovieWnd::WindowProc(const platform::WindowMessage& msg) {
  if (msg.message == kMsgMovieWndPlay) {
    const std::string path = TakeMovieWindowPath(msg.lParam);
    if (!IsPlaying()) Play(path);
    return true;
  }
  if (!IsPlaying()) return false;
  switch (msg.message) {
    case kMsgMovieWndEvent:
      // The layers' movie events pass on to them (lParam: the listener).
      if (msg.lParam != 0) return false;
      if (player_ && player_->HandleMovieEvents() == kMovieEventComplete)
        window_.PostMessage(kMsgMovieWndComplete, 0, 0);
      return true;
    case platform::WM_KEYDOWN:
    case kMsgMovieWndComplete:
      Stop();
      return true;
    // Input while the movie plays is the movie window's, not the layers'.
    case platform::WM_KEYUP:
    case platform::WM_CHAR:
    case platform::WM_SYSKEYDOWN:
    case platform::WM_SYSKEYUP:
    case platform::WM_SYSCHAR:
    case platform::WM_MOUSEWHEEL:
    case platform::WM_XBUTTONDOWN:
    case platform::WM_XBUTTONUP:
      return true;
    default:
      return false;
  }
}

void CMovieWnd::Play(const std::string& path) {
  if (frameThread_) frameThread_->PauseFrameThread();
  PauseSoundInstances();
  // A button held since before the movie is no press.
  leftDown_ = window_.IsKeyDown(platform::VK_LBUTTON);
  player_ = CMoviePlayer::OpenMovie(path.c_str(), nullptr, true, nullptr);
  CGraphicsDevice* graphics = AppContext().graphicsDevice;
  if (player_->IsPlayable() && graphics && graphics->HasDevice()) {
    texture_ = CMovieTexture::Create(graphics->GetDevice(), player_->GetVideoWidth(), player_->GetVideoHeight());
  }
  // Black until the first picture.
  if (graphics) PresentMovieFrame(*graphics, nullptr);
  player_->SetRunning(true);
  player_->Run();
  playing_ = true;
}

void CMovieWnd::Step() {
  if (!IsPlaying() || !player_) return;
  const bool left = window_.IsKeyDown(platform::VK_LBUTTON);
  const bool pressed = left && !leftDown_;
  leftDown_ = left;
  if (pressed) {
    Stop();
    return;
  }
  if (player_->TakeNotice()) window_.PostMessage(kMsgMovieWndEvent, 0, 0);
  if (auto picture = player_->TakePicture(); picture && texture_ && texture_->Upload(*picture)) {
    if (CGraphicsDevice* graphics = AppContext().graphicsDevice) PresentMovieFrame(*graphics, texture_.get());
  }
}

void CMovieWnd::ReleaseMovie() {
  if (player_) player_->CloseMovie();
  player_.reset();
  texture_.reset();
}

void CMovieWnd::Stop() {
  ReleaseMovie();
  ResumeSoundInstances();
  // Still paused: this thread may touch the layers.
  if (CLayerManager* manager = AppContext().layerManager) {
    // The press that stopped the movie was the movie window's: the layers
    // see the button held, not pressed.
    manager->Mouse().held[0] = window_.IsKeyDown(platform::VK_LBUTTON);
    if (CFrameLayer* story = manager->GetAdvManager()) story->SendCommand(ADVCMD_MOVIE_END, 0, 0);
  }
  playing_ = false;
  if (frameThread_) frameThread_->ResumeFrameThread();
}

void CMovieWnd::Close() {
  ReleaseMovie();
  playing_ = false;
}

}  // namespace velmora
