// The program: start-up in its fixed order, the message loop, shutdown in
// its fixed order.
//
// CApplication is the composition root. It owns every long-lived object of
// the game; its members are declared in start-up order, so that destroying
// them in reverse is the shutdown order. Each start-up step is a member
// function that creates one object, enters it in the program context
// (AppContext()) and hands it to the objects that need it; each shutdown step
// takes one out of the context and destroys it. Run is the whole life of the
// game on the calling thread, which becomes the window thread; the
// destructor finishes a shutdown that an early failure cut short.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/StartupSettings.h"

namespace velmora {

namespace platform {
class HeadlessInputScript;
class HeadlessWindow;
class ManualClock;
class NullAudioDevice;
class ScopedClock;
class SingleInstanceLock;
class Window;
}  // namespace platform

class CAppFrameClient;
class CAppLayerHost;
class CAppSystem;
class CAppWnd;
class CFrameThread;
class CGraphicsDevice;
class CLayerManager;
class CScenarioContext;
class CSoundDevice;
class CTextureCache;
struct SoundInstanceRegistry;

struct AppOptions {
  bool headless = false;     // no window, the soft renderer, scripted input
  bool manualClock = false;  // the program clock advances 1 ms per frame-thread iteration
  int64_t runMs = -1;        // end the run after this many ms of the program clock (-1: never)
  std::string inputScript;   // headless input script file
  std::vector<std::pair<uint32_t, std::string>> snapshots;  // picture at ms -> PNG file
  std::string renderer;                                     // "soft" or "gl"; empty: the best that works
  std::string soundCapture;                                 // headless: the game's sound mixed into this WAV file
  std::string advTrace;   // every story-screen message the interpreter sends, one line each, into this file
  std::string warpLabel;  // start the story screen at this label, skipping the start, logo and title
  bool hasSeed = false;   // seed the random generator with `seed` instead of the calendar time
  uint32_t seed = 0;
  bool hasDate = false;  // the calendar time starts at `date` and advances with the program clock
  std::time_t date = 0;
  std::string frameStats;   // one line per presented frame, written as it is presented
  bool fullRedraw = false;  // every frame drawn and presented whole (the tracked drawing's reference)
};

// Parses the game's arguments (argv[0] is the program). False with a reason
// in `error` on a bad argument; `help` is set for --help.
bool ParseAppOptions(int argc, char** argv, AppOptions& options, bool& help, std::string* error);
const char* AppUsage();

class CApplication {
 public:
  explicit CApplication(const AppOptions& options);
  ~CApplication();
  CApplication(const CApplication&) = delete;
  CApplication& operator=(const CApplication&) = delete;

  // Starts up, runs the message loop, shuts down; returns the process exit
  // code. Call once.
  int Run();

 private:
  // Start-up steps, in order. A step that returns false ends start-up; Run
  // then returns the exit code noted in `failureCode_`.
  bool TakeInstanceLock();
  void ResolveOptions();
  bool EnterProgramFolder();
  bool LoadInputScript();
  void InstallManualClock();
  bool CreateMainWindow();
  void CreateSystemObject();
  void PrepareSaveRoot();
  void ReadSettings();
  void ShowMainWindow();
  bool CreateGraphicsDevice();
  void CreateSoundDevice();
  void CreateSoundInstanceRegistry();
  void CreateTextureCache();
  void CreateLayerManager();
  void BuildScreens();
  bool LoadScenario();
  bool OpenAdvTrace();
  void CreateFrameThread();
  void StartGame();

  // Shutdown steps, in order; each does nothing when its object is gone.
  void SaveGlobalVariables();
  void StopFrameThread();
  void CloseAdvTrace();
  void DeleteScriptContext();
  void DeleteLayerManager();
  void DeleteSoundInstanceRegistry();
  void DeleteTextureCache();
  void DeleteGraphicsDevice();
  void DeleteSoundDevice();
  void DeleteSystemObject();
  void CloseMainWindow();
  void Shutdown();

  AppOptions options_;
  std::string renderer_;  // the render backend asked for; empty: the best that works
  int failureCode_ = 1;
  bool soundCaptureWritten_ = true;

  // Owned objects in start-up order.
  std::unique_ptr<platform::SingleInstanceLock> instance_;
  std::unique_ptr<platform::HeadlessInputScript> script_;
  std::unique_ptr<platform::ManualClock> manualClock_;
  std::unique_ptr<platform::ScopedClock> clockInstalled_;
  std::unique_ptr<platform::Window> window_;
  platform::HeadlessWindow* headless_ = nullptr;  // window_, when it is the headless one
  std::unique_ptr<CAppWnd> wnd_;
  std::unique_ptr<CAppSystem> system_;
  StartupSettings settings_;
  std::unique_ptr<CGraphicsDevice> graphics_;
  std::unique_ptr<CSoundDevice> soundDevice_;
  platform::NullAudioDevice* nullOutput_ = nullptr;  // soundDevice_'s output, when it is the null one
  std::unique_ptr<SoundInstanceRegistry> soundInstances_;
  std::unique_ptr<CTextureCache> textureCache_;
  std::unique_ptr<CLayerManager> layerManager_;
  std::unique_ptr<CScenarioContext> scriptContext_;
  std::FILE* advTrace_ = nullptr;
  std::unique_ptr<CAppFrameClient> frameClient_;
  std::unique_ptr<CFrameThread> frameThread_;
  std::unique_ptr<CAppLayerHost> layerHost_;
};

// Runs the game (a CApplication); returns the process exit code.
int RunApplication(const AppOptions& options);

}  // namespace velmora
