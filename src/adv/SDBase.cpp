/*
 * Routes action messages to OnAction, builds sprites from layout rows, and offers timing helpers
 * and per-sprite effects keyed by child id. Each effect looks up its child and does nothing when
 * the child is missing. Placement is relative to the bases recorded by RecordBasePositions, so
 * that must run after BuildRows and before any phase moves sprites. The timing helpers read the
 * phase start time and either stop or restart the phase when its span is reached.
 */
#include "adv/SDBase.h"

#include <cmath>
#include <numbers>
#include <string>

#include "base/AppContext.h"
#include "base/AppSystem.h"
#include "base/AppTime.h"
#include "layer/SpriteLayer.h"
#include "res/CsvTable.h"

namespace velmora {

Velmora_SDBase::Velmora_SDBase(CFrameLayer* parent) : CScreenLayer(parent, 0) {
  SetName("Velmora_SDBase");
  AddFlags(kLayerClip);
  SetOpacity(255);
  SetVisible(true);
}

Velmora_SDBase::~Velmora_SDBase() = default;

int Velmora_SDBase::OnMessage(int code, LayerParam a1, LayerParam) {
  if (code != kMsgAction) return 0;
  return OnAction(static_cast<int>(a1));
}

int Velmora_SDBase::OnVisibleChanged(bool) { return 0; }

bool Velmora_SDBase::SetArea(const LayerRect& rect) {
  SetRect(rect);
  return true;
}

void Velmora_SDBase::BuildRows(int first, int last, const char* name) {
  CCsvTable table(kLayoutPath);
  // The name and a bar are appended to the folder path, so "SD05" yields the folder path followed
  // by SD05|.
  const std::string folder = std::string(kFolder) + name + "|";
  for (int row = first; row <= last; ++row) CSpriteLayer::CreateFromLayout(table, row, this, folder.c_str());
}

void Velmora_SDBase::RecordBasePositions() {
  bases_.clear();
  for (int i = 0; i < GetChildCount(); ++i) {
    CFrameLayer* child = GetChildAt(i);
    LayerPoint at;
    child->GetPos(at);
    // The base is the shifted place, so Place(id, 0, 0) keeps the 6-pixel shift.
    at.x -= kBaseShift;
    at.y -= kBaseShift;
    child->Move(at.x, at.y);
    bases_.push_back(at);
  }
}

LayerPoint Velmora_SDBase::Base(int id) const {
  const int index = IndexOfChild(id);
  // Bases follow child-list order, so a child added after recording, or a list never recorded,
  // gives (0, 0).
  if (index < 0 || index >= static_cast<int>(bases_.size())) return {};
  return bases_[static_cast<size_t>(index)];
}

uint32_t Velmora_SDBase::Draw() {
  if (CAppSystem* system = AppContext().system) return system->Random().Next();
  // Without the system object (tools, some tests) a private generator.
  static CMersenneTwister fallback(0);
  return fallback.Next();
}

// Draw() % 10 is 0-9, so the offset runs from -5 to +4 and is never +5.
int Velmora_SDBase::JitterOffset() { return static_cast<int>(Draw() % 10) - 5; }

CSpriteLayer* Velmora_SDBase::Sprite(int id) const { return dynamic_cast<CSpriteLayer*>(FindChild(id)); }

int64_t Velmora_SDBase::Elapsed(const CLayerPhase& phase) {
  // Reducing the difference to 32 bits keeps it non-negative and correct across a wrap of a 32-bit
  // millisecond counter.
  return static_cast<int64_t>(static_cast<uint32_t>(GetTimeMs() - phase.startTime));
}

bool Velmora_SDBase::Timed(CLayerPhase& phase, int64_t length, int64_t& t) {
  t = Elapsed(phase);
  if (t < length) return false;
  // Clamping lets callers draw the final frame with t = length, for example FadeIn reaching 255,
  // on the same tick the phase stops.
  t = length;
  StopPhase(phase.id);
  return true;
}

bool Velmora_SDBase::Repeating(CLayerPhase& phase, int64_t period, int64_t& t) {
  t = Elapsed(phase);
  if (t < period) return false;
  t = period;
  StartPhase(phase.id);
  return true;
}

bool Velmora_SDBase::Every(CLayerPhase& phase, int64_t period) {
  if (Elapsed(phase) < period) return false;
  StartPhase(phase.id);
  return true;
}

void Velmora_SDBase::Show(int id, bool on) {
  if (CFrameLayer* child = FindChild(id)) child->SetVisible(on);
}

void Velmora_SDBase::SetChildOpacity(int id, int value) {
  if (CFrameLayer* child = FindChild(id)) child->SetOpacity(value);
}

void Velmora_SDBase::Set(int id, int opacity, bool visible) {
  SetChildOpacity(id, opacity);
  Show(id, visible);
}

void Velmora_SDBase::Blink(int id) {
  if (CFrameLayer* child = FindChild(id)) child->SetVisible(!child->IsVisible());
}

void Velmora_SDBase::Place(int id, int dx, int dy) {
  CFrameLayer* child = FindChild(id);
  if (!child) return;
  const LayerPoint base = Base(id);
  child->Move(base.x + dx, base.y + dy);
}

void Velmora_SDBase::Jitter(int id) {
  const int dx = JitterOffset();
  const int dy = JitterOffset();
  Place(id, dx, dy);
}

void Velmora_SDBase::JitterTogether(int a, int b) {
  const int dx = JitterOffset();
  const int dy = JitterOffset();
  Place(a, dx, dy);
  Place(b, dx, dy);
}

double Velmora_SDBase::Ease(int64_t t, int64_t length) {
  // A zero length or the last tick gives exactly 1, so Slide ends on the base and nothing divides
  // by zero.
  if (length <= 0 || t >= length) return 1.0;
  return std::sin(std::numbers::pi / 2 * static_cast<double>(t) / static_cast<double>(length));
}

void Velmora_SDBase::Slide(int id, double ox, double oy, int64_t t, int64_t length) {
  const double e = 1.0 - Ease(t, length);
  Place(id, static_cast<int>(ox * e), static_cast<int>(oy * e));
}

void Velmora_SDBase::FadeIn(int id, int64_t t, int64_t length) {
  // Integer scaling to 0-255: t = 250 of 500 gives 127.
  SetChildOpacity(id, length > 0 ? static_cast<int>(t * 255 / length) : 255);
}

void Velmora_SDBase::FadeOut(int id, int64_t t, int64_t length) {
  SetChildOpacity(id, length > 0 ? 255 - static_cast<int>(t * 255 / length) : 0);
}

int Velmora_SDBase::Pulse(int64_t t, int64_t period) {
  if (period <= 0 || t >= period) return 0;
  // At t = 250 of 500 this peaks at 255; at the period and after, it returns 0.
  return static_cast<int>(255 * std::sin(std::numbers::pi * static_cast<double>(t) / static_cast<double>(period)));
}

}  // namespace velmora
