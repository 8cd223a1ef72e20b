// The screens built under the root at start-up: their ids, classes and order.
//
// Every screen is a direct child of the root, created once in this order
// (later screens draw over earlier ones and get mouse events first) and
// hidden, except the start layer (991, the first current screen) and the
// bounding layer (998). Start-up passes a factory that makes the screen class
// for an id; an id the factory does not know (returns null for) gets a plain
// CScreenLayer with that id until its class exists.
#pragma once

#include <functional>
#include <span>

#include "layer/LayerIds.h"
#include "layer/ScreenLayer.h"

namespace velmora {

class CLayerManager;

struct StartupScreen {
  int id;
  const char* className;  // the class that stands at this place
  bool visible;           // shown after creation
};

// The screens in creation order.
std::span<const StartupScreen> StartupScreens();

using ScreenFactory = std::function<CScreenLayer*(CFrameLayer* parent, int id)>;

// Builds every screen under the manager's root in order (the bounding layer
// is built here), hides those that start hidden, shows the others, and makes
// the start layer the current screen.
void BuildStartupScreens(CLayerManager& manager, const ScreenFactory& factory);

}  // namespace velmora
