// CMovieTextureScreenLayer (id 992): the full-screen movie screen.
//
// The story screen gives it a movie and a return screen and switches to it;
// the screen's start command runs the movie; the movie's end, a left-button
// press or a key press switch back to the return screen with a 500 ms
// transition and tell the return screen that the movie ended (0x1800). A
// movie that cannot play leaves the screen black until a click or key.
//
// Children: 0 an empty hidden layer, 1 the movie layer (hidden until the
// screen shows). Releasing and re-creating the sound buffers at the start is
// void on our mixer (its buffers are never lost).
//
// Frame thread only.
#pragma once

#include "layer/ScreenLayer.h"

namespace velmora {

class CMovieTextureTestLayer;

// Sent to the return screen when the movie is over.
inline constexpr int kCmdMovieScreenEnded = 0x1800;

class CMovieTextureScreenLayer : public CScreenLayer {
 public:
  explicit CMovieTextureScreenLayer(CFrameLayer* parent);

  // The movie layer takes the path and opens its player; a failure is only
  // traced.
  void SetMovie(const char* path);
  void SetReturnScreen(CScreenLayer* screen) { returnScreen_ = screen; }
  CScreenLayer* GetReturnScreen() const { return returnScreen_; }
  CMovieTextureTestLayer* GetMovieLayer() const { return movie_; }

  int OnCommand(int code, LayerParam a1, LayerParam a2) override;
  int OnMessage(int code, LayerParam a1, LayerParam a2) override;
  int OnMouse(int code, LayerParam a1, int x, int y) override;
  int OnKey(int code, LayerParam wParam, LayerParam lParam) override;
  int OnVisibleChanged(bool visible) override;
  int OnPhase(CLayerPhase& phase) override;

 private:
  void End();

  CMovieTextureTestLayer* movie_ = nullptr;
  CScreenLayer* returnScreen_ = nullptr;
  CFrameLayer* previousFocus_ = nullptr;
};

}  // namespace velmora
