/*
 * Helpers for the animated screens: they build fill, sprite and button children, read layout
 * rectangles, reach the sound layer and other screens through the app context's layer manager,
 * provide easing, and start screen transitions. Each layout helper opens folder + "layout.csv"
 * again on every call, so building several groups reads the table several times. The sound and
 * screen lookups do nothing, or return null, when the context has no layer manager or the sound
 * layer is absent or of another type.
 */
#include "screens/ScreenMotion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "adv/ScreenTransition.h"
#include "base/AppContext.h"
#include "base/AppTime.h"
#include "layer/FillLayer.h"
#include "layer/LayerManager.h"
#include "layer/LayoutCells.h"
#include "layer/PushButtonLayer.h"
#include "layer/ScreenLayer.h"
#include "layer/SpriteLayer.h"
#include "res/CsvTable.h"
#include "sound/SoundLayer.h"

namespace velmora::screenmotion {

CFillLayer* AddFill(CFrameLayer* parent, int id, uint32_t rgb, const LayerRect& rect) {
  auto* fill = new CFillLayer(parent, id);
  fill->SetColour(rgb);
  fill->SetRect(rect);
  fill->SetOpacity(255);
  fill->SetVisible(true);
  return fill;
}

void AddSprites(CFrameLayer* parent, const std::string& folder, int first, int last) {
  CCsvTable table(folder + "layout.csv");
  // The bounds are inclusive; when first is greater than last, nothing is created.
  for (int n = first; n <= last; ++n) CSpriteLayer::CreateFromLayout(table, n, parent, folder.c_str());
}

void AddHitAreas(CFrameLayer* parent, const std::string& folder, int first, int last) {
  CCsvTable table(folder + "layout.csv");
  for (int n = first; n <= last; ++n) CPushButtonLayer::CreateButtonFromLayout(table, n, parent);
}

LayerRect LayoutRect(const std::string& folder, int line) {
  CCsvTable table(folder + "layout.csv");
  // Lines count from 1 up to RowCount; any other line gives a default-constructed rectangle.
  if (line < 1 || line > table.RowCount()) return {};
  LayoutCells cells = ReadLayoutCells(table, line);
  // Right and bottom come from adding size to origin; for example x 10, width 100, y 20, height 50
  // gives 10,20 to 110,70.
  return {cells.x, cells.y, cells.x + cells.width, cells.y + cells.height};
}

CSpriteLayer* Sprite(const CFrameLayer* parent, int id) {
  // Null when the parent is null, has no child with this id, or that child is not a sprite.
  return parent ? dynamic_cast<CSpriteLayer*>(parent->FindChild(id)) : nullptr;
}

LayerPoint BasePos(const CFrameLayer* layer) {
  LayerPoint p;
  // A null layer yields a default-constructed point instead of failing.
  if (layer) layer->GetPos(p);
  return p;
}

namespace {
CSoundLayer* SoundLayer() {
  CLayerManager* manager = AppContext().layerManager;
  return manager ? dynamic_cast<CSoundLayer*>(manager->FindScreen(kIdSoundLayer)) : nullptr;
}
}  // namespace

void PlayMusic(const char* file, int fadeMs) {
  CSoundLayer* sound = SoundLayer();
  if (!sound || !file) return;
  const std::string path = std::string(".\\ADV\\Sound.pak|BGM|") + file;
  // A fade of 0 or less takes the plain Play path on channel 0; any positive fade goes to
  // PlayWithFadeIn with that many milliseconds.
  if (fadeMs < 1) {
    sound->Play(0, path, true);
  } else {
    sound->PlayWithFadeIn(0, path, true, static_cast<uint32_t>(fadeMs));
  }
}

void FadeOutMusic(int ms) {
  // Negative times are clamped to 0 before the unsigned conversion, so -5 becomes an immediate
  // fade rather than a wrapped, enormous one.
  if (CSoundLayer* sound = SoundLayer()) sound->FadeOutChannel(0, static_cast<uint32_t>(std::max(ms, 0)));
}

double SineIn(uint32_t t, uint32_t length) {
  // A zero length counts as already finished, which also avoids dividing by zero.
  if (length == 0) return 1.0;
  // t is clamped to length, so the result rises from 0 to 1. For example, t 500 of 1000 gives
  // sin(pi/4), about 0.707, and t 1500 of 1000 gives 1.
  return std::sin(std::min<double>(t, length) / length * std::numbers::pi / 2);
}

// Unsigned subtraction, so a clock that wrapped past 2^32 since the phase began still gives the
// right elapsed time.
uint32_t PhaseTime(const CLayerPhase& phase) { return GetTimeMs() - phase.startTime; }

bool Switch(CScreenLayer* from, CScreenLayer* to, int ms, int kind, const char* mask, bool keepFromVisible) {
  ScreenTransitionRequest request;
  request.from = from;
  request.to = to;
  request.durationMs = ms;
  request.kind = kind;
  request.mask = mask;
  request.keepFromVisible = keepFromVisible;
  // The result is StartScreenTransition's own answer; the callers here ignore it.
  return StartScreenTransition(request);
}

CScreenLayer* FindScreen(int id) {
  CLayerManager* manager = AppContext().layerManager;
  return manager ? manager->FindScreen(id) : nullptr;
}

}  // namespace velmora::screenmotion
