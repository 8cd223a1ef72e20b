// Velmora_SDBase: the base of the fifteen SD animations (Velmora_SD00 ...
// Velmora_SD14), small trees of sprites that play in a Velmora_SDFrame.
//
// An animation is the frame's child 0: a screen layer clipped to its area,
// visible, that sends no broadcast when shown. Its sprites come from rows of
// the shared layout ".\ADV\Picture.pak|sd_anime|layout.csv" (child id = row)
// with pictures from its own "SDnn" folder. When it starts, every sprite is
// moved 6 pixels left and up and that place becomes its base position; the
// effects place sprites relative to it. Message 1216 carries an action
// number (OnAction); an action sets sprites at once and starts phases. Phases
// tick whether the frame is shown or not; nothing of an animation is saved.
//
// Frame thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "layer/ScreenLayer.h"

namespace velmora {

class CSpriteLayer;

class Velmora_SDBase : public CScreenLayer {
 public:
  static constexpr int kMsgAction = 0x4C0;
  static constexpr int kBaseShift = 6;
  static constexpr const char* kLayoutPath = ".\\ADV\\Picture.pak|sd_anime|layout.csv";
  static constexpr const char* kFolder = ".\\ADV\\Picture.pak|sd_anime|";

  explicit Velmora_SDBase(CFrameLayer* parent);
  ~Velmora_SDBase() override;

  int OnMessage(int code, LayerParam a1, LayerParam a2) override;
  int OnVisibleChanged(bool visible) override;

  virtual int OnAction(int number) = 0;
  virtual bool SetArea(const LayerRect& rect);

  // Moves every child 6 pixels left and up and records that place as its
  // base position (in child-list order).
  void RecordBasePositions();
  // The base position of child `id` ((0, 0) before it was recorded).
  LayerPoint Base(int id) const;

  // The offset of one jitter: a draw of the global generator, modulo 10,
  // minus 5 (-5 ... +4).
  static int JitterOffset();
  // A draw of the global generator.
  static uint32_t Draw();

 protected:
  // Builds the sprites of layout rows first ... last from the folder of
  // this animation ("SD00" ... "SD14").
  void BuildRows(int first, int last, const char* name);
  CSpriteLayer* Sprite(int id) const;

  // Elapsed time of a phase in ms.
  static int64_t Elapsed(const CLayerPhase& phase);
  // A timed phase of `length` ms: t is clipped to it; on the tick that
  // reaches it the phase stops and the result is true.
  bool Timed(CLayerPhase& phase, int64_t length, int64_t& t);
  // A repeating phase of `period` ms: on the tick that reaches it the phase
  // starts over, t is the period and the result is true.
  bool Repeating(CLayerPhase& phase, int64_t period, int64_t& t);
  // Every `period` ms: true on the tick that reaches it (the phase starts
  // over then).
  bool Every(CLayerPhase& phase, int64_t period);

  void Show(int id, bool on);
  void SetChildOpacity(int id, int value);
  // Opacity first, then visibility.
  void Set(int id, int opacity, bool visible);
  void Blink(int id);
  void Place(int id, int dx, int dy);
  void Jitter(int id);
  // One pair of offsets for both children.
  void JitterTogether(int a, int b);
  // At t of T: (bx + trunc(ox E), by + trunc(oy E)), E = 1 - sin(pi/2 t/T).
  void Slide(int id, double ox, double oy, int64_t t, int64_t length);
  void FadeIn(int id, int64_t t, int64_t length);
  void FadeOut(int id, int64_t t, int64_t length);
  // sin(pi/2 t/T), exactly 1 at t = T.
  static double Ease(int64_t t, int64_t length);
  // trunc(255 sin(pi t / period)).
  static int Pulse(int64_t t, int64_t period);

 private:
  std::vector<LayerPoint> bases_;
};

}  // namespace velmora
