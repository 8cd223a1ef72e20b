// Quenvik_CCGViewScreenLayer: the gallery's picture viewer (id 18). The
// gallery hands it the unlocked pictures of an entry (message 1); it shows
// them one after the other with a cross-fade between two full-screen
// sprites (ids 0 and 1), and closes after the last one or on a right click
// (message 100: a 500 ms transition back). Pictures taller than the screen
// follow the pointer up and down.
//
// Frame thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "layer/ScreenLayer.h"

namespace velmora {

class CSpriteLayer;

class Quenvik_CCGViewScreenLayer : public CScreenLayer {
 public:
  static constexpr const char* kEventFolder = ".\\ADV\\Picture.pak|Event|";
  static constexpr int kMsgAdd = 1;      // a2: the picture name (copied)
  static constexpr int kMsgClose = 100;  // empties the list and goes back
  static constexpr int kPhaseFade = 1;
  static constexpr int kPhaseScroll = 2;
  static constexpr int kFadeMs = 500;
  static constexpr int kScrollMs = 500;
  static constexpr int kBackMs = 500;

  explicit Quenvik_CCGViewScreenLayer(CFrameLayer* parent, int id = 18);

  int OnCommand(int code, LayerParam a1, LayerParam a2) override;
  int OnMessage(int code, LayerParam a1, LayerParam a2) override;
  int OnPhase(CLayerPhase& phase) override;
  int OnMouse(int code, LayerParam a1, int x, int y) override;
  int OnKey(int code, LayerParam wParam, LayerParam lParam) override;

  // The next picture, or the end of a running cross-fade.
  void Next();
  const std::vector<std::string>& Names() const { return names_; }
  int Index() const { return index_; }
  CSpriteLayer* Front() const { return sprites_[front_]; }
  CSpriteLayer* Back() const { return sprites_[1 - front_]; }
  // Set while the settings' effect skip is on (read each time the viewer
  // is shown): every cross-fade ends at once.
  bool Skips() const { return skip_; }

 private:
  void Load(CSpriteLayer* sprite, const std::string& name);
  void EndFade();
  void ScrollTowards(int pointerY);

  std::vector<std::string> names_;
  CSpriteLayer* sprites_[2] = {nullptr, nullptr};
  int index_ = 0;
  int front_ = 0;
  bool skip_ = false;
  int scrollStart_ = 0;
  int scrollTarget_ = 0;
};

}  // namespace velmora
