// CMovieTextureTestLayer: the layer that owns a movie player in texture mode
// and draws its pictures over its rectangle.
//
// The owner sets the path and the loop flag, opens the player with
// OpenPlayer and starts it (SetRunning, Run). While a player is open the
// layer's phase puts each picture the player hands over into the texture and
// tells the layer of the player's events with message 0x100000; the layer
// answers by HandleMovieEvents and sends its parent 0xA10 (ended; never when
// looping) or 0xA11 (aborted).
//
// Threads: the frame thread.
#pragma once

#include <memory>

#include "layer/FrameLayer.h"
#include "movie/MoviePlayer.h"

namespace velmora {

// The player's event notice, and the commands the layer sends its parent.
inline constexpr int kMsgMovieEvent = 0x100000;
inline constexpr int kCmdMovieEnded = 0xA10;
inline constexpr int kCmdMovieAborted = 0xA11;

class CMovieTextureTestLayer : public CFrameLayer {
 public:
  CMovieTextureTestLayer(CFrameLayer* parent, int id);
  ~CMovieTextureTestLayer() override;

  void SetPath(const char* path);
  const char* GetPath() const { return path_; }
  void SetLoop(bool on) { loop_ = on; }
  bool GetLoop() const { return loop_; }

  // False when the path is empty. Otherwise a new player for the path (an
  // open one is closed first); whether it plays is the player's.
  bool OpenPlayer();
  // Stops a running player, empties the path and closes the player.
  void ClosePlayer();
  CMoviePlayer* GetPlayer() const { return player_.get(); }

  void Draw(const DrawContext& context) override;
  int OnMessage(int code, LayerParam a1, LayerParam a2) override;
  int OnPhase(CLayerPhase& phase) override;

  // The phase that feeds the texture while a player is open.
  static constexpr int kPumpPhase = 0x6100;

 private:
  char path_[260] = {};
  bool loop_ = false;
  std::unique_ptr<CMoviePlayer> player_;
};

}  // namespace velmora
