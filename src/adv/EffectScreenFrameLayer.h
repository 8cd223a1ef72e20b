// CEffectScreenFrameLayer: the transition layer (id 993) through which every
// switch from one screen to another runs.
//
// A caller sets the effect kind first (which forgets the mask path), then
// optionally a mask path, the screens, the duration and whether the screen
// left stays visible, and starts. The start captures the screen left into
// "Screen_Before" and the screen shown into "Screen_After", runs the screen
// protocol (broadcast 0, 0x10001, 0x10000; 0x10002 at the end) and makes the
// shown screen current at once; phase 0 then draws the effect until the
// duration has passed or fast-forward is held.
//
// Effects: 0 the new picture over the old, 1 the old one off the new (both
// plain fades, or wipes shaped by a grey mask), 3 tiles turning in from the
// centre, 6 an iris that closes the old picture through the mask. Other kinds
// draw as 0.
//
// The captures hold video memory only while a transition runs.
//
// Frame thread only.
#pragma once

#include <memory>
#include <string>

#include "layer/LayerGraphics.h"
#include "layer/LayerIds.h"
#include "layer/ScreenLayer.h"

namespace velmora {

class CEffectScreenFrameLayer : public CScreenLayer {
 public:
  static constexpr int kTileColumns = 32;
  static constexpr int kTileRows = 24;
  static constexpr int kTileSize = 25;

  // `id` is for a screen factory's signature; the layer is always kIdTransition.
  explicit CEffectScreenFrameLayer(CFrameLayer* parent, int id = kIdTransition);
  ~CEffectScreenFrameLayer() override;

  void Draw(const DrawContext& context) override;
  int OnPhase(CLayerPhase& phase) override;

  // Sets the kind and forgets the mask path (every caller sets the kind first).
  void SetEffectKind(int kind);
  // Null or empty: no mask for the next start.
  void SetMaskPath(const char* path);
  // Null: the current screen.
  void SetFromScreen(CScreenLayer* screen) { from_ = screen; }
  // Null: back to the last entry of the screen history.
  void SetToScreen(CScreenLayer* screen) { to_ = screen; }
  void SetDuration(int ms) { duration_ = ms; }
  void SetKeepFromVisible(bool keep) { keepFromVisible_ = keep; }

  // False, with nothing changed, when there is no screen to leave or none to
  // show. A transition still under way is first ended.
  bool StartTransition();
  void EndTransition();

  int GetEffectKind() const { return effectKind_; }
  const std::string& GetMaskPath() const { return maskPath_; }
  bool HasMask() const { return mask_ != nullptr; }
  // The screens of the transition under way (null when none runs).
  CScreenLayer* RunningFrom() const { return runFrom_; }
  CScreenLayer* RunningTo() const { return runTo_; }
  int GetDuration() const { return duration_; }
  int GetElapsed() const { return elapsed_; }
  bool WentBack() const { return wentBack_; }
  bool GetKeepFromVisible() const { return keepFromVisible_; }
  // Whether captures and screens are held (from start to end).
  bool IsRunning() const { return running_; }
  float TileWeight(int column, int row) const { return tileWeights_[row][column]; }

 private:
  // Share of the duration passed, 0..1 (1 when the duration is 0 or less).
  double Progress() const;
  void DrawFade(bool oldOffNew);
  void DrawTiles();
  void DrawIris();
  // A full-screen quad of one capture, opaque, without a mask.
  void DrawPicture(layergfx::LayerTarget& picture, uint32_t colour);

  CScreenLayer* from_ = nullptr;
  CScreenLayer* to_ = nullptr;
  std::unique_ptr<layergfx::LayerTarget> before_;
  std::unique_ptr<layergfx::LayerTarget> after_;
  std::unique_ptr<layergfx::LayerImage> mask_;
  int duration_ = 0;
  int elapsed_ = 0;
  int effectKind_ = 0;
  bool wentBack_ = false;
  bool keepFromVisible_ = false;
  bool fromEnabled_ = false;
  bool toEnabled_ = false;
  std::string maskPath_;  // empty: none
  float tileWeights_[kTileRows][kTileColumns] = {};
  // The screens of the transition under way. The fields above are what the
  // next start uses (a start consumes the screens and keep-visible), so a
  // caller may set them up while another transition runs.
  CScreenLayer* runFrom_ = nullptr;
  CScreenLayer* runTo_ = nullptr;
  bool runKeepFromVisible_ = false;
  bool running_ = false;
  bool ending_ = false;
  unsigned startCount_ = 0;  // tells an end whether its 0x10002 started another
};

}  // namespace velmora
