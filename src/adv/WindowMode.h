// The display mode the settings ask for: the main window switches between a
// window and full screen only through its toggle command (40003), so the
// command is posted only when the display is in the other mode.
#pragma once

namespace velmora {

// Full screen (true) or a window. Nothing without a main window. Any thread.
void RequestWindowMode(bool fullScreen);

}  // namespace velmora
