// CIntervalScreenLayer: the interval screen (id 994), shown while a saved
// game is loaded.
//
// The save screen calls RequestLoad (the screen the save was made on and
// the slot file) and switches here. When that switch has ended (0x10002) the
// screen takes the key focus, reads the save file and, 500 ms later, fades in
// 2000 ms to the saved screen, which first gets 0x1000 (a2 = this screen).
// With no screen of the saved id it goes to the title instead. The screen
// never stays in the screen history: going back would load the save again.
// A screen left visible below the one the load started on (the title under
// the file screen) is hidden once the file has been read; it is drawn after
// the story screen and would cover the loaded game.
//
// Reading the file belongs to the save screens above this folder; they
// install the reader with SetSaveFileReader. Without one nothing is read.
//
// Frame thread only.
#pragma once

#include <functional>
#include <string>

#include "layer/LayerIds.h"
#include "layer/ScreenLayer.h"

namespace velmora {

class CIntervalScreenLayer : public CScreenLayer {
 public:
  static constexpr const char* kPicturePath = ".\\Screen.pak|Other|interval.png";
  static constexpr int kWaitMs = 500;
  static constexpr int kFadeMs = 2000;
  static constexpr int kCmdLoaded = 0x1000;
  // Where a load goes when no screen has the saved id.
  static constexpr int kFallbackScreenId = 0;

  // Reads a slot file into the game's state; false when it cannot.
  using SaveFileReader = std::function<bool(const char* path)>;

  // `id` is for a screen factory's signature; the layer is always kIdIntervalScreen.
  explicit CIntervalScreenLayer(CFrameLayer* parent, int id = kIdIntervalScreen);

  int OnCommand(int code, LayerParam a1, LayerParam a2) override;
  int OnPhase(CLayerPhase& phase) override;

  // `covered`: a screen left visible below the one the load starts on, or null.
  void RequestLoad(int targetScreenId, const char* savePath, CScreenLayer* covered = nullptr);
  int GetTargetScreenId() const { return targetScreenId_; }
  const char* GetSavePath() const { return savePath_; }

  static void SetSaveFileReader(SaveFileReader reader);

 private:
  // Loads the requested slot file through the installed reader.
  bool ReadSaveFile(const char* path);

  int targetScreenId_ = -1;
  char savePath_[260] = {};
  CScreenLayer* covered_ = nullptr;
};

}  // namespace velmora
