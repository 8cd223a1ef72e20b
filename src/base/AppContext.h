// CAppContext: the program-wide objects and services, reachable from every
// subsystem.
//
// The application object (app/) creates each object in a fixed order,
// enters it here, and takes it out again before destroying it; a member is
// null outside its lifetime. Nothing here is owned. Members are
// forward-declared so that lower subsystems can reach, say, the texture
// cache without including app/. Where a lower folder needs something a
// higher one implements (the frame thread's pause, the story screen, the
// system sounds), the member is an interface declared in the lower folder.
// Tests enter their own objects and fakes the same way and clear them
// afterwards.
//
// Threads: members are set and cleared on the window thread. From the moment
// the frame thread ticks until shutdown stops it they do not change, so the
// frame thread reads them without locks.
#pragma once

#include <string>

#include "base/NameMap.h"

namespace velmora {

namespace platform {
class Window;
}

class CAppSystem;
class CGraphicsDevice;
class CSoundDevice;
class CSoundInstance;
class CTextureCache;
struct StartupSettings;
class CLayerManager;
class CScenarioContext;
class ILayerHost;
class ISystemSoundPlayer;
class IStoryScreenManager;
class IScenarioDialogs;

struct CAppContext {
  // In start-up order.
  platform::Window* window = nullptr;                // the main window: key tests, cursor placement, the menu loop
  CAppSystem* system = nullptr;                      // fonts, the start-up flag, the random generator
  const StartupSettings* startupSettings = nullptr;  // DXConfig.ini
  CGraphicsDevice* graphicsDevice = nullptr;
  CSoundDevice* soundDevice = nullptr;  // the output every sound instance makes its buffers on
  CNameMap<CSoundInstance>* soundInstances = nullptr;
  CTextureCache* textureCache = nullptr;
  CLayerManager* layerManager = nullptr;
  ISystemSoundPlayer* systemSoundPlayer = nullptr;    // the sound layer (layer/LayerHost.h)
  IStoryScreenManager* storyScreenManager = nullptr;  // the story screen (scenario/ScenarioHost.h)
  IScenarioDialogs* scenarioDialogs = nullptr;        // null: the layer framework's message boxes
  CScenarioContext* scriptContext = nullptr;          // the main interpreter context
  ILayerHost* layerHost = nullptr;                    // the frame thread and main window (layer/LayerHost.h)
};

// The one instance of the process.
CAppContext& AppContext();

// The save root: the folder "Corvasse/Velmora/" under the user data folder,
// with a trailing separator. Progress files lie in it, save slots in its
// subfolder "Save". Tests and headless runs may point it elsewhere.
std::string GetSaveRoot();
void SetSaveRoot(const std::string& folder);

}  // namespace velmora
