/*
 * Plays a movie full-screen through a CMovieTextureTestLayer child and returns to the screen that
 * asked for it. A kMovieMsgStart message sets the return screen and opens the movie, and the
 * player starts running once the screen is shown. A left click, any key-down or the kCmdMovieEnded
 * command ends it: End starts a 500 ms transition back, tells the return screen with
 * kCmdMovieScreenEnded, and closes the player. Phase 0, while running, fades the screen's opacity
 * in over 5000 ms, and key focus is held while the screen is visible.
 */
#include "screens/MovieTextureScreenLayer.h"

#include <algorithm>

#include "adv/AdvCommands.h"
#include "adv/ScreenTransition.h"
#include "base/AppContext.h"
#include "base/AppTime.h"
#include "layer/LayerCodes.h"
#include "layer/LayerIds.h"
#include "layer/LayerManager.h"
#include "layer/LayerPhase.h"
#include "movie/MovieTextureTestLayer.h"
#include "platform/Log.h"

namespace velmora {

namespace {
constexpr int kReturnTransitionMs = 500;
constexpr uint32_t kFadeInMs = 5000;
}  // namespace

CMovieTextureScreenLayer::CMovieTextureScreenLayer(CFrameLayer* parent) : CScreenLayer(parent, kIdMovieScreen) {
  SetName("CMovieTextureScreenLayer");
  auto* empty = new CFrameLayer(this, 0);
  empty->SetVisible(false);
  movie_ = new CMovieTextureTestLayer(this, 1);
  movie_->SetVisible(false);
}

void CMovieTextureScreenLayer::SetMovie(const char* path) {
  movie_->SetPath(path);
  // If OpenPlayer fails, GetPlayer is not called. Either failure is only logged, and nothing stops
  // the screen from being shown.
  if (!movie_->OpenPlayer() || !movie_->GetPlayer()->IsPlayable())
    platform::LogMessage(std::string("movie screen: cannot play '") + (path ? path : "") + "'");
}

int CMovieTextureScreenLayer::OnCommand(int code, LayerParam a1, LayerParam a2) {
  if (code == kScreenCmdShown) {
    SetOpacity(255);
    if (CMoviePlayer* player = movie_->GetPlayer()) {
      player->SetRunning(true);
      player->Run();
    }
    return 0;
  }
  if (code == kCmdMovieEnded) {
    End();
    return 0;
  }
  return CScreenLayer::OnCommand(code, a1, a2);
}

void CMovieTextureScreenLayer::End() {
  // With no return screen, End only closes the player. Because returnScreen_ is cleared at the
  // end, a second End starts no second transition.
  if (returnScreen_) {
    ScreenTransitionRequest request;
    request.from = this;
    request.to = returnScreen_;
    request.durationMs = kReturnTransitionMs;
    StartScreenTransition(request);
    returnScreen_->SendCommand(kCmdMovieScreenEnded, 0, 0);
  }
  movie_->ClosePlayer();
  movie_->SetVisible(false);
  returnScreen_ = nullptr;
}

int CMovieTextureScreenLayer::OnMessage(int code, LayerParam a1, LayerParam a2) {
  if (code == kMsgMovieEvent) return movie_->OnMessage(code, a1, a2);
  // The story screen's request: a1 the screen to return to, a2 the path.
  if (code == kMovieMsgStart) {
    // a1 and a2 carry pointers; the path must stay valid until SetMovie has used it.
    SetReturnScreen(reinterpret_cast<CScreenLayer*>(a1));
    SetMovie(reinterpret_cast<const char*>(a2));
    return 1;
  }
  return CScreenLayer::OnMessage(code, a1, a2);
}

int CMovieTextureScreenLayer::OnMouse(int code, LayerParam a1, int x, int y) {
  if (code == kMouseLeftDown) {
    // Clicks and keys go through OnCommand, so they end the movie exactly as kCmdMovieEnded does.
    OnCommand(kCmdMovieEnded, 0, 0);
    return 1;
  }
  return CScreenLayer::OnMouse(code, a1, x, y);
}

int CMovieTextureScreenLayer::OnKey(int code, LayerParam wParam, LayerParam lParam) {
  if (code == kInputKeyDown) {
    OnCommand(kCmdMovieEnded, 0, 0);
    return 1;
  }
  return CScreenLayer::OnKey(code, wParam, lParam);
}

int CMovieTextureScreenLayer::OnVisibleChanged(bool visible) {
  CLayerManager* manager = AppContext().layerManager;
  if (visible) {
    // The focus holder is remembered here and restored on hiding, but only if this screen still
    // holds the focus then.
    previousFocus_ = manager ? manager->GetKeyFocus() : nullptr;
    TakeKeyFocus();
    movie_->SetVisible(true);
  } else {
    if (manager && manager->GetKeyFocus() == this) manager->SetKeyFocus(previousFocus_);
    previousFocus_ = nullptr;
    movie_->SetVisible(false);
  }
  return CScreenLayer::OnVisibleChanged(visible);
}

int CMovieTextureScreenLayer::OnPhase(CLayerPhase& phase) {
  if (phase.id != 0) return 0;
  const uint32_t elapsed = GetTimeMs() - phase.startTime;
  // For example, an elapsed time of 2500 ms gives 2500 * 255 / 5000 = 127.
  SetOpacity(static_cast<int>(std::min<uint32_t>(elapsed, kFadeInMs) * 255 / kFadeInMs));
  if (elapsed >= kFadeInMs) StopPhase(0);
  return 0;
}

}  // namespace velmora
