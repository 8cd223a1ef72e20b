// Shared pieces of the logo, title and chapter-card screens: building
// children from a layout table, reaching the music channel, and the easing
// the screens animate with.
//
// Frame thread, or start-up before the frame thread runs.
#pragma once

#include <cstdint>
#include <string>

#include "layer/FrameLayer.h"

namespace velmora {

class CFillLayer;
class CSpriteLayer;
class CScreenLayer;

namespace screenmotion {

// A fill child covering `rect`, opacity 255, visible.
CFillLayer* AddFill(CFrameLayer* parent, int id, uint32_t rgb, const LayerRect& rect);
// Sprites for lines first..last of folder + "layout.csv" (line n = id n).
void AddSprites(CFrameLayer* parent, const std::string& folder, int first, int last);
// Hit areas for lines first..last (tab index = id).
void AddHitAreas(CFrameLayer* parent, const std::string& folder, int first, int last);
// The rectangle of line n of folder + "layout.csv" (empty when missing).
LayerRect LayoutRect(const std::string& folder, int line);

CSpriteLayer* Sprite(const CFrameLayer* parent, int id);
LayerPoint BasePos(const CFrameLayer* layer);

// Music on channel 0 from ".\ADV\Sound.pak|BGM|" + file; a fade below 1
// starts at full volume.
void PlayMusic(const char* file, int fadeMs);
void FadeOutMusic(int ms);

// sin(t / length * pi / 2) for t clamped to 0..length.
double SineIn(uint32_t t, uint32_t length);
// The time since a phase started.
uint32_t PhaseTime(const CLayerPhase& phase);

// Switches from `from` (null: the current screen) to `to` (null: back) with
// the transition layer.
bool Switch(CScreenLayer* from, CScreenLayer* to, int ms, int kind, const char* mask, bool keepFromVisible = false);
CScreenLayer* FindScreen(int id);

}  // namespace screenmotion
}  // namespace velmora
