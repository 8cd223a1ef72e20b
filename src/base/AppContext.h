// CAppContext: the program-wide singletons, reachable from every subsystem.
//
// Start-up (app/) creates each member in a fixed order and shutdown destroys
// them in a fixed order; a member is null outside its lifetime. Members are
// forward-declared here so that lower subsystems can reach, say, the texture
// cache without including app/. From the moment the frame thread ticks until
// shutdown stops it, the members do not change, so the frame thread reads
// them without locks.
#pragma once

#include <string>

#include "base/NameMap.h"

namespace velmora {

class CAppWnd;
class CAppSystem;
class CDeviceSet;
class CGraphicsDevice;
class CSoundInstance;
class CTextureCache;
class CLayerManager;
class CScenarioCompile;
class CScenarioContext;
class CAdvScreen_Manager;
class CFrameThread;

struct CAppContext {
  CAppWnd* mainWindow = nullptr;
  CAppSystem* system = nullptr;
  CDeviceSet* deviceSet = nullptr;
  CGraphicsDevice* graphicsDevice = nullptr;  // not owned: the device set's graphics device
  CNameMap<CSoundInstance>* soundInstances = nullptr;
  CTextureCache* textureCache = nullptr;
  CLayerManager* layerManager = nullptr;
  CScenarioCompile* scenario = nullptr;
  CScenarioContext* scriptContext = nullptr;
  CAdvScreen_Manager* advManager = nullptr;  // not owned: a child of the root layer
  CFrameThread* frameThread = nullptr;
};

// The one instance of the process.
CAppContext& AppContext();

// The save root: the folder "Corvasse/Velmora/" under the user data folder,
// with a trailing separator. Progress files lie in it, save slots in its
// subfolder "Save". Tests and headless runs may point it elsewhere.
std::string GetSaveRoot();
void SetSaveRoot(const std::string& folder);

}  // namespace velmora
