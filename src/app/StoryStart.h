// Start-up straight onto the story screen, for authors and headless runs
// (velmora --warp LABEL).
//
// Window thread during start-up, while the frame thread is paused.
#pragma once

#include <string>

namespace velmora {

class CLayerManager;
class CScenarioContext;

// Moves the context to the label `name` (the full name, as velmora-tool scc
// dump prints it; Shift-JIS, or UTF-8 that converts to it). False, nothing
// changed, when the image has no such label.
bool WarpToLabel(CScenarioContext& context, const std::string& name);

// Switches at once from the start layer to the story-screen manager with the
// switch protocol of every screen change, and leaves the title's place in
// the screen history behind it, so that the end of the scenario returns to
// the title as after a normal start. False when either screen is missing.
bool ShowStoryScreenFromStart(CLayerManager& manager);

}  // namespace velmora
