// The start-up settings: the integer keys of the section "DXConfig" of
// "DXConfig.ini" in the program folder.
//
// Start-up reads them once on the window thread before any device exists and
// hands each value to the object it configures (the graphics device, the
// frame thread). A missing file or key gives the default; the flags keep only
// the low byte of their value (any nonzero byte is on).
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

struct StartupSettings {
  bool bTAndL = false;              // try hardware vertex processing first
  bool b16BitTexture = false;       // image textures as A4R4G4B4
  bool bHarfSizeTexture = false;    // halve pictures before they become textures
  bool bIsVSync = true;             // read and kept; no effect
  bool bNonMovieTexture = false;    // movies in the movie window, not in a texture
  bool bIsPow2Conditional = false;  // force power-of-two texture sizes
  bool bNoVRamCache = false;        // destroy textures as soon as they are released
  bool bTextureManaged = true;      // image textures in the managed pool
  bool bNonChangeDisplay = true;    // full screen without changing the display mode
  int iD3DTEXF = 0;                 // texture filter: 0 none, 2 linear, 3 anisotropic, else point
  int FPS = 60;                     // rendered frames per second; 0 = unpaced
  int iMultiSampleType = 0;         // multisample type of the back buffer
};

// Reads `path` (a path on this system). Never fails: what cannot be read
// keeps its default.
StartupSettings LoadStartupSettings(const std::string& path);

// "DXConfig.ini" of the working folder, its name matched without regard to
// case like every game path.
StartupSettings ReadStartupSettings();

}  // namespace velmora
