/*
 * Fills StartupSettings from the DXConfig section, passing each field's default as the lookup
 * fallback so absent keys or a missing file change nothing.
 */
#include "base/StartupSettings.h"

#include "platform/Files.h"
#include "platform/IniFile.h"

namespace velmora {

StartupSettings LoadStartupSettings(const std::string& path) {
  platform::IniFile ini;
  ini.Load(path);  // a missing file leaves every key at its default
  StartupSettings s;
  // A flag's default goes in as 1 or 0, and the value is masked to its low byte, so 256 reads as
  // off while 257 reads as on.
  auto flag = [&](const char* key, bool def) { return (ini.GetInt("DXConfig", key, def ? 1 : 0) & 0xFF) != 0; };
  s.bTAndL = flag("bTAndL", s.bTAndL);
  s.b16BitTexture = flag("b16BitTexture", s.b16BitTexture);
  s.bHarfSizeTexture = flag("bHarfSizeTexture", s.bHarfSizeTexture);
  s.bIsVSync = flag("bIsVSync", s.bIsVSync);
  s.bNonMovieTexture = flag("bNonMovieTexture", s.bNonMovieTexture);
  s.bIsPow2Conditional = flag("bIsPow2Conditional", s.bIsPow2Conditional);
  s.bNoVRamCache = flag("bNoVRamCache", s.bNoVRamCache);
  s.bTextureManaged = flag("bTextureManaged", s.bTextureManaged);
  s.bNonChangeDisplay = flag("bNonChangeDisplay", s.bNonChangeDisplay);
  // Integer keys are read whole, without the low-byte mask.
  s.iD3DTEXF = ini.GetInt("DXConfig", "iD3DTEXF", s.iD3DTEXF);
  s.FPS = ini.GetInt("DXConfig", "FPS", s.FPS);
  s.iMultiSampleType = ini.GetInt("DXConfig", "iMultiSampleType", s.iMultiSampleType);
  return s;
}

StartupSettings ReadStartupSettings() { return LoadStartupSettings(platform::ResolveGamePath("DXConfig.ini")); }

}  // namespace velmora
