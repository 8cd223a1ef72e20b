// Key tests, the fast-forward input, cursor placement and cursor polling on
// the 1024x576 logical screen.
//
// The main window is the program context's (CAppContext::window); without
// one every key reads as up and the cursor cannot be placed. IsKeyDown and
// IsFastForwardHeld are called by layers on the frame thread; they read only
// the window's input snapshot, which the window thread keeps current, and
// the layer manager's message-box state.
#pragma once

#include "layer/LayerManager.h"
#include "platform/Window.h"

namespace velmora {

// True when the main window has the focus and the key (a virtual-key code;
// VK_LBUTTON, VK_RBUTTON and VK_MBUTTON for the mouse buttons) is held.
bool IsKeyDown(int vk);

// False while the layer manager shows a modal message box; otherwise true
// when the main window has the focus and Control or the middle button is
// held.
bool IsFastForwardHeld();

// Puts the cursor on a point of the logical screen:
// (x * client width / 1024, y * client height / 576) in the client area.
void SetLogicalCursorPos(int x, int y);

// Client to logical coordinates (negative client coordinates count as 0).
int LogicalXFromClient(int x, int clientWidth);
int LogicalYFromClient(int y, int clientHeight);
// Logical to client coordinates.
int ClientXFromLogical(int x, int clientWidth);
int ClientYFromLogical(int y, int clientHeight);

// The mouse as the frame thread's mouse step sees it: the layer manager's
// mouse state.
using CursorState = MouseState;

// One cursor poll: maps the cursor into logical coordinates, sets or clears
// the moved flag, and (when the cursor is inside the client area, edges
// included) turns button changes into pressed and released flags; buttons
// count as up while the window is not in the foreground. False when the
// client area is empty or the cursor is unknown.
bool PollCursor(const platform::Window& window, CursorState& state);

}  // namespace velmora
