// The screen classes start-up builds under the root, by their fixed ids.
//
// Each screen class joins here when it exists; an id without a class gets
// a plain CScreenLayer from BuildStartupScreens until then.
#pragma once

#include "screens/ScreenList.h"

namespace velmora {

// The factory handed to BuildStartupScreens when start-up builds the screens.
CScreenLayer* CreateStartupScreen(CFrameLayer* parent, int id);

}  // namespace velmora
