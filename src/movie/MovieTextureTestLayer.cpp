/*
 * Runs one texture-mode movie player for a layer. OpenPlayer replaces any player with a new one
 * for the stored path and starts the pump phase. Each pump tick refreshes the texture and turns a
 * pending player event into a message to the layer itself. OnMessage handles that event and tells
 * the parent. Draw stretches the picture's part of the texture over the layer's bounds, and
 * ClosePlayer, also run by the destructor, stops and closes everything.
 */
#include "movie/MovieTextureTestLayer.h"

#include <cstring>

#include "layer/LayerGraphics.h"
#include "layer/LayerHost.h"
#include "layer/LayerPhase.h"

namespace velmora {

CMovieTextureTestLayer::CMovieTextureTestLayer(CFrameLayer* parent, int id) : CFrameLayer(parent, id) {
  SetName("CMovieTextureTestLayer");
}

CMovieTextureTestLayer::~CMovieTextureTestLayer() { ClosePlayer(); }

void CMovieTextureTestLayer::SetPath(const char* path) {
  // A null path stores an empty one. At most 259 characters are kept; the next line terminates a
  // longer path, which strncpy leaves unterminated.
  std::strncpy(path_, path ? path : "", sizeof(path_) - 1);
  path_[sizeof(path_) - 1] = '\0';
}

bool CMovieTextureTestLayer::OpenPlayer() {
  if (path_[0] == '\0') return false;
  // The old player is closed before the new one opens, so this layer never holds two.
  if (player_) {
    player_->CloseMovie();
    player_.reset();
  }
  // false selects texture mode; the layer is the player's listener.
  player_ = CMoviePlayer::OpenMovie(path_, layergfx::Graphics(), false, this);
  player_->SetLoop(loop_);
  StartPhase(kPumpPhase);
  return true;
}

void CMovieTextureTestLayer::ClosePlayer() {
  // Only a running graph is stopped; the owner's running flag is cleared first.
  if (player_ && player_->IsGraphRunning()) {
    player_->SetRunning(false);
    player_->Stop();
  }
  // With the path empty, OpenPlayer returns false until SetPath is called again.
  path_[0] = '\0';
  if (player_) {
    player_->CloseMovie();
    player_.reset();
  }
  StopPhase(kPumpPhase);
}

int CMovieTextureTestLayer::OnPhase(CLayerPhase& phase) {
  if (phase.id != kPumpPhase || !player_) return 0;
  // The loop flag is copied on every tick, so SetLoop after opening still reaches the player.
  player_->SetLoop(loop_);
  player_->UpdateTexture();
  // TakeNotice is true once per event, so one message is posted per event, and it is handled
  // outside the phase.
  if (player_->TakeNotice()) PostLayerMessage(this, kMsgMovieEvent, 0, 0);
  return 0;
}

int CMovieTextureTestLayer::OnMessage(int code, LayerParam a1, LayerParam a2) {
  if (code != kMsgMovieEvent) return CFrameLayer::OnMessage(code, a1, a2);
  if (!player_) return 0;
  const int r = player_->HandleMovieEvents();
  if (r == kMovieEventComplete) {
    // With looping on, the player restarts itself on completion and the parent hears nothing. The
    // layer's pointer travels as the last parameter.
    if (!loop_) SendLayerCommand(GetParent(), kCmdMovieEnded, 0, reinterpret_cast<LayerParam>(this));
  } else if (r == kMovieEventAbort) {
    SendLayerCommand(GetParent(), kCmdMovieAborted, 0, reinterpret_cast<LayerParam>(this));
  }
  return 0;
}

void CMovieTextureTestLayer::Draw(const DrawContext& context) {
  CMovieTexture* texture = player_ ? player_->GetTexture() : nullptr;
  if (!texture || !texture->Texture()) return;
  const LayerRect& r = context.bounds;
  // Alpha comes from the low byte of the opacity, and RGB is white.
  const uint32_t colour = (static_cast<uint32_t>(context.opacity & 0xFF) << 24) | 0xFFFFFF;
  const float u = texture->U(), v = texture->V();
  layergfx::LayerVertex q[4];
  const float xs[4] = {float(r.left), float(r.right), float(r.right), float(r.left)};
  const float ys[4] = {float(r.top), float(r.top), float(r.bottom), float(r.bottom)};
  // u and v limit the quad to the picture: 640x480 in a 1024x512 texture gives u 0.625 and v
  // 0.9375.
  const float us[4] = {0, u, u, 0};
  const float vs[4] = {0, 0, v, v};
  for (int i = 0; i < 4; ++i) {
    // Pixel centres lie on half coordinates, as for every screen-space quad.
    q[i].x = xs[i] - 0.5f;
    q[i].y = ys[i] - 0.5f;
    q[i].colour = colour;
    q[i].u0 = us[i];
    q[i].v0 = vs[i];
  }
  layergfx::SetBlendMode(0);
  layergfx::RestoreSamplerFilters(0);
  layergfx::DrawFan(q, 4, layergfx::StageSetup::Texture, texture->Texture(), nullptr);
}

}  // namespace velmora
