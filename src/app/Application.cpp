#include "app/Application.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <typeinfo>

#include "adv/GameSave.h"
#include "adv/InfoLayer.h"
#include "adv/ScreenTransition.h"
#include "adv/TestEndLayer.h"
#include "app/AppFrameClient.h"
#include "app/AppLayerHost.h"
#include "app/AppWnd.h"
#include "app/FrameThread.h"
#include "app/StoryStart.h"
#include "app/SystemReport.h"
#include "base/AppContext.h"
#include "base/AppSystem.h"
#include "base/StartupSettings.h"
#include "gfx/GraphicsDevice.h"
#include "gfx/TextureCache.h"
#include "input/Input.h"
#include "layer/LayerGraphics.h"
#include "layer/LayerManager.h"
#include "layer/MsgboxLayer.h"
#include "layer/ScreenLayer.h"
#include "movie/MoviePlayer.h"
#include "platform/AudioDeviceNull.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/FontService.h"
#include "platform/HeadlessWindow.h"
#include "platform/HelperThread.h"
#include "platform/Log.h"
#include "platform/SingleInstance.h"
#include "platform/TextEncoding.h"
#include "res/CsvTable.h"
#include "res/PictureOps.h"
#include "scenario/ProgressFiles.h"
#include "scenario/ScenarioCompile.h"
#include "scenario/ScenarioContext.h"
#include "scenario/ScenarioImageFile.h"
#include "scenario/ScenarioInterpreter.h"
#include "scenario/ScenarioTrace.h"
#include "screens/ScreenFactory.h"
#include "sound/SoundDevice.h"
#include "sound/SoundInstance.h"
#include "sound/SoundLayer.h"
#include "sound/Thread.h"

namespace velmora {

using namespace platform;

namespace {

bool ParseNumber(const char* text, int64_t& out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  if (*end != 0 || v < 0 || v > 0xFFFFFFFFll) return false;
  out = v;
  return true;
}

}  // namespace

// Opens and empties the registry of live sound instances.
struct SoundInstanceRegistry {
  SoundInstanceRegistry() { CreateSoundInstanceRegistry(); }
  ~SoundInstanceRegistry() { DestroySoundInstanceRegistry(); }
  SoundInstanceRegistry(const SoundInstanceRegistry&) = delete;
  SoundInstanceRegistry& operator=(const SoundInstanceRegistry&) = delete;
};

namespace {

// Shows a message box of the player (Shift-JIS text) on the main window.
void ShowPlayerMessage(platform::Window& window, const char* sjisText, const char* sjisCaption) {
  window.ShowMessageBox(SjisToUtf8(sjisText), SjisToUtf8(sjisCaption), MessageBoxButtons::Ok,
                        MessageBoxIcon::Information, true);
}

// "ゲームを終了しますか？"
const char kAskExit[] = "\x83\x51\x81\x5B\x83\x80\x82\xF0\x8F\x49\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48";

// The exit question: the game's own yes/no box when it can be shown (its
// design is there and a device draws it), else the platform's.
int AskExit(CAppWnd& wnd) {
  CLayerManager* manager = AppContext().layerManager;
  CCsvTable design(std::string(kMsgboxDesignFolder) + "mbyesno.csv");
  if (manager && layergfx::Device() && design.GetKind() != CCsvTable::kNotFound) {
    return ShowMessageBox(manager->GetRootLayer(), "mbyesno", kAskExit);
  }
  return wnd.Window().ShowMessageBox(SjisToUtf8(kAskExit), "Velmora", MessageBoxButtons::YesNo,
                                     MessageBoxIcon::Information, true) == IDYES
             ? 0
             : 1;
}

// The exit sequence: stop the animations, fade the sound out and switch in
// 500 ms to the end layer, which destroys the window when it is over. Without
// the end layer's class the window goes at once (false).
bool BeginExitSequence() {
  CLayerManager* manager = AppContext().layerManager;
  if (!manager) return false;
  ScopedFramePause pause;
  manager->StopAllAnimations();
  if (auto* sound = dynamic_cast<CSoundLayer*>(manager->FindScreen(kIdSoundLayer))) {
    for (int channel : {2, 1, 0}) sound->FadeOutChannel(channel, 500);
  }
  auto* end = dynamic_cast<CTestEndLayer*>(manager->FindScreen(kIdEndLayer));
  if (!end) return false;
  ScreenTransitionRequest request;
  request.to = end;
  request.durationMs = 500;
  request.kind = 0;
  return StartScreenTransition(request);
}

}  // namespace

const char* AppUsage() {
  return "usage: velmora [options]\n"
         "  --headless             no window: the soft renderer, no sound card, scripted input\n"
         "  --manual-clock         the program clock advances 1 ms per frame-thread iteration\n"
         "  --run-ms N             end the run after N ms of the program clock\n"
         "  --input-script FILE    timed input events for a headless run\n"
         "  --snapshot MS:FILE     save the picture at MS ms as a PNG file (repeatable)\n"
         "  --renderer soft|gl     the render device (default: the best that works)\n"
         "  --sound-capture FILE   with --headless: write the game's mixed sound to a WAV file\n"
         "  --adv-trace FILE       write every story-screen message as velmora-tool scc trace prints it\n"
         "  --warp LABEL           start the story at LABEL (a full name: start@start), skipping the title\n"
         "  --seed N               seed the random generator with N instead of the time\n"
         "  --date DATE            the calendar time (save dates) starts at DATE, local time\n"
         "                         YYYY-MM-DDTHH:MM:SS, and advances with the program clock\n"
         "  --frame-stats FILE     write a line per presented frame: program ms, monotonic clock in us\n"
         "  --full-redraw          draw and present every frame whole, changed or not (for comparing)\n"
         "  --help                 this text\n";
}

bool ParseAppOptions(int argc, char** argv, AppOptions& options, bool& help, std::string* error) {
  help = false;
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--manual-clock") {
      options.manualClock = true;
    } else if (arg == "--run-ms") {
      int64_t ms = 0;
      if (!ParseNumber(value(), ms)) return fail("--run-ms needs a number of milliseconds");
      options.runMs = ms;
    } else if (arg == "--input-script") {
      const char* v = value();
      if (!v) return fail("--input-script needs a file");
      options.inputScript = v;
    } else if (arg == "--snapshot") {
      const char* v = value();
      std::string s = v ? v : "";
      size_t colon = s.find(':');
      int64_t ms = 0;
      if (colon == std::string::npos || colon + 1 == s.size() || !ParseNumber(s.substr(0, colon).c_str(), ms)) {
        return fail("--snapshot needs MS:FILE");
      }
      options.snapshots.emplace_back(static_cast<uint32_t>(ms), s.substr(colon + 1));
    } else if (arg == "--sound-capture") {
      const char* v = value();
      if (!v || !*v) return fail("--sound-capture needs a file");
      options.soundCapture = v;
    } else if (arg == "--adv-trace") {
      const char* v = value();
      if (!v || !*v) return fail("--adv-trace needs a file");
      options.advTrace = v;
    } else if (arg == "--warp") {
      const char* v = value();
      if (!v || !*v) return fail("--warp needs a label");
      options.warpLabel = v;
    } else if (arg == "--seed") {
      int64_t seed = 0;
      if (!ParseNumber(value(), seed)) return fail("--seed needs a number from 0 to 4294967295");
      options.hasSeed = true;
      options.seed = static_cast<uint32_t>(seed);
    } else if (arg == "--date") {
      const char* v = value();
      if (!v || !platform::ParseCalendarTime(v, options.date)) {
        return fail("--date needs a local date and time YYYY-MM-DDTHH:MM:SS");
      }
      options.hasDate = true;
    } else if (arg == "--frame-stats") {
      const char* v = value();
      if (!v || !*v) return fail("--frame-stats needs a file");
      options.frameStats = v;
    } else if (arg == "--full-redraw") {
      options.fullRedraw = true;
    } else if (arg == "--renderer") {
      const char* v = value();
      if (!v || (std::string(v) != "soft" && std::string(v) != "gl")) return fail("--renderer needs soft or gl");
      options.renderer = v;
    } else {
      return fail("unknown argument \"" + arg + "\"");
    }
  }
  if (!options.inputScript.empty() && !options.headless) return fail("--input-script needs --headless");
  if (!options.soundCapture.empty() && !options.headless) return fail("--sound-capture needs --headless");
  return true;
}

CApplication::CApplication(const AppOptions& options) : options_(options) {}

CApplication::~CApplication() { Shutdown(); }

int CApplication::Run() {
  if (!TakeInstanceLock()) return 0;
  ResolveOptions();
  // The helper thread for loading wakes in microseconds once it exists;
  // made now, its making overlaps the rest of start-up.
  platform::HelperThread::Shared().Prepare();
  if (!EnterProgramFolder() || !LoadInputScript()) return failureCode_;
  InstallManualClock();
  if (!CreateMainWindow()) return failureCode_;
  CreateSystemObject();
  PrepareSaveRoot();
  ReadSettings();
  MultiplyTable();  // the blending table, built here rather than in the middle of a frame
  ShowMainWindow();
  if (!CreateGraphicsDevice()) return failureCode_;
  CreateSoundDevice();
  CreateSoundInstanceRegistry();
  CreateTextureCache();
  CreateLayerManager();
  BuildScreens();
  if (!LoadScenario() || !OpenAdvTrace()) return failureCode_;
  CreateFrameThread();
  StartGame();

  const int exitCode = RunMessageLoop(*wnd_);

  SaveGlobalVariables();
  Shutdown();
  return exitCode == 0 && !soundCaptureWritten_ ? 1 : exitCode;
}

// Only one copy runs; a second one leaves at once, showing nothing. Where no
// lock can be had at all, the game runs unguarded and says why.
bool CApplication::TakeInstanceLock() {
  instance_ = std::make_unique<SingleInstanceLock>();
  std::string why;
  switch (instance_->Take("Velmora", &why)) {
    case SingleInstanceLock::Result::Acquired:
      return true;
    case SingleInstanceLock::Result::HeldElsewhere:
      return false;
    case SingleInstanceLock::Result::Unavailable:
      platform::LogWarning("cannot take the single-instance lock (%s); running without it", why.c_str());
      return true;
  }
  return true;
}

// Paths given on the command line are taken from where the player stood, and
// the render device asked for is read once: a headless run asks for the
// reference device unless the environment names another.
void CApplication::ResolveOptions() {
  renderer_ = RequestedRenderBackend(options_.headless ? "soft" : options_.renderer);
  std::string startFolder;
  if (char* cwd = getcwd(nullptr, 0)) {
    startFolder = cwd;
    std::free(cwd);
  }
  auto absolute = [&](std::string& path) {
    if (!path.empty() && path[0] != '/' && !startFolder.empty()) path = startFolder + "/" + path;
  };
  absolute(options_.inputScript);
  absolute(options_.soundCapture);
  absolute(options_.advTrace);
  absolute(options_.frameStats);
  for (auto& shot : options_.snapshots) absolute(shot.second);
}

// Resources are found beside the executable, wherever it was started from.
bool CApplication::EnterProgramFolder() {
  if (chdir(ProgramFolder().c_str()) == 0) return true;
  platform::LogError("cannot enter the program folder");
  failureCode_ = 1;
  return false;
}

bool CApplication::LoadInputScript() {
  script_ = std::make_unique<HeadlessInputScript>();
  if (options_.inputScript.empty()) return true;
  std::string error;
  if (script_->Load(options_.inputScript, &error)) return true;
  platform::LogError("input script %s: %s", options_.inputScript.c_str(), error.c_str());
  failureCode_ = 2;
  return false;
}

// The clock of a repeatable run, and the calendar time it starts from.
void CApplication::InstallManualClock() {
  if (options_.manualClock) {
    manualClock_ = std::make_unique<ManualClock>(0);
    clockInstalled_ = std::make_unique<ScopedClock>(*manualClock_);
  }
  if (options_.hasDate) platform::SetCalendarStart(options_.date);
}

// The main window (hidden) with its menu and accelerator. Only a window made
// for OpenGL can carry the OpenGL device; the reference device shows its
// pictures in any window.
bool CApplication::CreateMainWindow() {
  std::string error;
  WindowOptions wo;
  wo.title = "";
  wo.openGl = renderer_ != "soft";
  window_ = StartWindow(options_.headless ? "headless" : "", wo, &error);
  if (!window_) {
    platform::LogError("cannot open the game window (%s); --headless runs without one", error.c_str());
    failureCode_ = 1;
    return false;
  }
  headless_ = dynamic_cast<HeadlessWindow*>(window_.get());
  if (headless_) headless_->SetScript(*script_);
  wnd_ = std::make_unique<CAppWnd>(*window_);
  AppContext().window = window_.get();
  return true;
}

// The system object: installed fonts, the random generator (seeded with the
// calendar time, or with --seed for a repeatable run).
void CApplication::CreateSystemObject() {
  const uint32_t seed = options_.hasSeed ? options_.seed : static_cast<uint32_t>(std::time(nullptr));
  system_ = std::make_unique<CAppSystem>(platform::Fonts().InstalledFamilies(), seed);
  AppContext().system = system_.get();
}

// The save root; the player is told when it cannot be made, and the game
// goes on without saving.
void CApplication::PrepareSaveRoot() {
  std::string root = GetSaveRoot();
  std::string folder = root.substr(0, root.size() - 1);
  if (MakeDirectories(folder) && DirectoryExists(folder)) return;
  // "セーブデータフォルダを生成することができませんでした。"
  ShowPlayerMessage(*window_,
                    "\x83\x5A\x81\x5B\x83\x75\x83\x66\x81\x5B\x83\x5E\x83\x74\x83\x48\x83\x8B\x83\x5F"
                    "\x82\xF0\x90\xB6\x90\xAC\x82\xB7\x82\xE9\x82\xB1\x82\xC6\x82\xAA\x82\xC5\x82\xAB"
                    "\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42",
                    "Velmora");
}

void CApplication::ReadSettings() {
  settings_ = ReadStartupSettings();
  AppContext().startupSettings = &settings_;
}

void CApplication::ShowMainWindow() {
  window_->SetTitle("Velmora");
  window_->Show();
}

// The graphics device, which writes the system report as it is made. The
// program cannot go on without one.
bool CApplication::CreateGraphicsDevice() {
  GraphicsOptions go;
  go.bTAndL = settings_.bTAndL;
  go.b16BitTexture = settings_.b16BitTexture;
  go.bHarfSizeTexture = settings_.bHarfSizeTexture;
  go.bIsPow2Conditional = settings_.bIsPow2Conditional;
  go.bNoVRamCache = settings_.bNoVRamCache;
  go.bTextureManaged = settings_.bTextureManaged;
  go.iD3DTEXF = settings_.iD3DTEXF;
  go.iMultiSampleType = settings_.iMultiSampleType;
  go.renderer = renderer_;
  go.headless = options_.headless;
  WindowRect monitor = window_->GetMonitorRect();
  go.desktopWidth = monitor.width;
  go.desktopHeight = monitor.height;
  go.nativeWindow = window_->NativeHandle();
  platform::Window* win = window_.get();
  go.showPicture = [win](const uint32_t* pixels, int width, int height, int stride) {
    win->PostPicture(pixels, width, height, stride);
  };
  go.showPicturePart = [win](const uint32_t* pixels, int width, int height, int stride,
                             const platform::RenderRect& dirty) {
    win->PostPicturePart(pixels, width, height, stride, {dirty.left, dirty.top, dirty.Width(), dirty.Height()});
  };
  go.showMessage = [win](const std::string& text, const std::string& caption) {
    win->ShowMessageBox(SjisToUtf8(text), SjisToUtf8(caption), MessageBoxButtons::Ok, MessageBoxIcon::Warning, false);
  };
  go.writeSystemReport = [win](CGraphicsDevice& device) {
    if (!WriteSystemReport(device, "debug.txt")) {
      win->ShowMessageBox("デバッグファイルを開くことができません。", "File Open Error", MessageBoxButtons::Ok,
                          MessageBoxIcon::Information, true);
    }
  };
  graphics_ = std::make_unique<CGraphicsDevice>(go);
  if (!graphics_->HasDevice()) {
    // The device said why.
    platform::LogError("no render device could be created");
    failureCode_ = 1;
    return false;
  }
  AppContext().graphicsDevice = graphics_.get();
  window_->SetConnectionShared(graphics_->BackendName() == "gl");
  return true;
}

// The sound device: the null output headless, or when there is no sound
// card; it captures the run's sound when asked.
void CApplication::CreateSoundDevice() {
  soundDevice_ = std::make_unique<CSoundDevice>();
  std::string error;
  if (!soundDevice_->Create(options_.headless ? "null" : "", &error)) {
    platform::LogError("no sound output could be opened (%s)", error.c_str());
  }
  nullOutput_ = dynamic_cast<platform::NullAudioDevice*>(soundDevice_->Output());
  if (nullOutput_ && !options_.soundCapture.empty()) nullOutput_->StartCapture(options_.soundCapture);
}

void CApplication::CreateSoundInstanceRegistry() { soundInstances_ = std::make_unique<SoundInstanceRegistry>(); }

void CApplication::CreateTextureCache() {
  textureCache_ = std::make_unique<CTextureCache>(graphics_.get());
  AppContext().textureCache = textureCache_.get();
}

// The layer manager with its root.
void CApplication::CreateLayerManager() {
  layerManager_ = std::make_unique<CLayerManager>();
  AppContext().layerManager = layerManager_.get();
}

// The save-slot folder (silently) and every screen, with the start-up flag
// raised.
void CApplication::BuildScreens() {
  system_->SetStartingUp(true);
  MakeDirectories(GetSaveRoot() + "Save");
  InstallGameSave();
  BuildStartupScreens(*layerManager_, CreateStartupScreen);
  system_->SetStartingUp(false);
}

// The compiled scenario with its read marks, the main script context and the
// progress files. A --warp label the scenario lacks ends start-up.
bool CApplication::LoadScenario() {
  auto image = std::make_unique<CScenarioCompile>();
  LoadScenarioImage(*image);  // a missing scenario leaves an empty one
  LoadReadMarks(*image);
  scriptContext_ = std::make_unique<CScenarioContext>(std::move(image));
  AppContext().scriptContext = scriptContext_.get();
  LoadProgress(*scriptContext_);
  if (options_.warpLabel.empty() || WarpToLabel(*scriptContext_, options_.warpLabel)) return true;
  platform::LogError("--warp: the scenario has no label \"%s\"", options_.warpLabel.c_str());
  failureCode_ = 2;
  return false;
}

// The story-screen messages of the run, written as the interpreter sends
// them; flushed line by line so that a run cut short keeps what it sent.
bool CApplication::OpenAdvTrace() {
  if (options_.advTrace.empty()) return true;
  advTrace_ = std::fopen(options_.advTrace.c_str(), "wb");
  if (!advTrace_) {
    platform::LogError("--adv-trace: cannot write %s", options_.advTrace.c_str());
    failureCode_ = 2;
    return false;
  }
  std::FILE* file = advTrace_;
  SetAdvMessageTap([file](int32_t code, int32_t number, const void* data) {
    std::string line = FormatTraceLine(code, number, data) + "\n";
    std::fwrite(line.data(), 1, line.size(), file);
    std::fflush(file);
  });
  return true;
}

// The frame thread, paused, at the configured frame rate, and what reaches
// it: the layer framework's host and the main window's services.
void CApplication::CreateFrameThread() {
  frameClient_ = std::make_unique<CAppFrameClient>(*wnd_, headless_, *layerManager_, *graphics_, options_);
  if (!options_.soundCapture.empty()) frameClient_->SetCapture(nullOutput_);
  FrameThreadOptions fto;
  fto.manualClock = manualClock_.get();
  fto.sleepUntilDue = !fto.manualClock;
  if (manualClock_) {
    // The null output mixes up to the new time, then the sound threads do
    // what is due by it, as they would beside a real sound card.
    fto.afterClockStep = [output = nullOutput_] {
      if (output) output->Pump();
      CThread::WaitForIdleThreads();
    };
  }
  CAppWnd* wnd = wnd_.get();
  frameThread_ = std::make_unique<CFrameThread>(
      *frameClient_, *window_, [wnd] { return RunMessageLoop(*wnd); }, fto);
  frameThread_->SetFrameRate(settings_.FPS);
  if (fto.sleepUntilDue) {
    CFrameThread* frame = frameThread_.get();
    window_->SetInputListener([frame] { frame->Wake(); });
    if (CLayerManager* manager = AppContext().layerManager) manager->SetQueueListener([frame] { frame->Wake(); });
  }
  wnd_->SetFrameThread(frameThread_.get());
  layerHost_ = std::make_unique<CAppLayerHost>(*frameThread_, *wnd_);
  AppContext().layerHost = layerHost_.get();

  AppWndServices services;
  services.postLayerMessage = [](intptr_t target, int code, intptr_t a1, intptr_t a2) {
    return PostLayerMessage(
        target == kLayerBroadcastTarget ? BroadcastTarget() : reinterpret_cast<CFrameLayer*>(target), code, a1, a2);
  };
  services.askExit = [wnd] { return AskExit(*wnd); };
  CGraphicsDevice* graphics = graphics_.get();
  services.resetDevice = [graphics] { graphics->Reset(); };
  services.setOutputRect = [graphics](int width, int height) { graphics->SetOutputRect({0, 0, width, height}); };
  services.beginExitSequence = [] { return BeginExitSequence(); };
  services.playSystemVoice = [](const char* name) {
    CLayerManager* manager = AppContext().layerManager;
    auto* info = manager ? dynamic_cast<CInfoLayer*>(manager->FindScreen(kIdInfoLayer)) : nullptr;
    if (!info) return;
    ScopedFramePause pause;
    info->PlaySystemVoice(name);
  };
  wnd_->SetServices(services);
}

// The first message (the start layer begins the logo and title), or with
// --warp the story screen at once; then the frame thread ticks.
void CApplication::StartGame() {
  if (!options_.warpLabel.empty()) {
    ShowStoryScreenFromStart(*layerManager_);
  } else {
    PostLayerMessage(layerManager_->FindScreen(kIdStartLayer), 0, 0, 0);
  }
  frameThread_->ResumeFrameThread();
}

// global.sav, once, after the last message loop and before anything is
// destroyed; the frame thread must not change the variables meanwhile.
void CApplication::SaveGlobalVariables() {
  if (!scriptContext_) return;
  frameThread_->PauseFrameThread();
  SaveGlobals(*scriptContext_);
  frameThread_->ResumeFrameThread();
}

// After the frame thread: the interpreter sends nothing more.
void CApplication::CloseAdvTrace() {
  if (!advTrace_) return;
  SetAdvMessageTap({});
  std::fclose(advTrace_);
  advTrace_ = nullptr;
}

// The frame thread; nothing reaches it any more.
void CApplication::StopFrameThread() {
  if (!frameThread_) return;
  wnd_->SetServices({});
  AppContext().layerHost = nullptr;
  layerHost_.reset();
  wnd_->SetFrameThread(nullptr);
  window_->SetInputListener(nullptr);
  if (CLayerManager* manager = AppContext().layerManager) manager->SetQueueListener(nullptr);
  frameThread_.reset();
}

// The main script context, and with it the compiled scenario.
void CApplication::DeleteScriptContext() {
  AppContext().scriptContext = nullptr;
  scriptContext_.reset();
}

// The layer manager with the whole tree.
void CApplication::DeleteLayerManager() {
  AppContext().layerManager = nullptr;
  layerManager_.reset();
}

// The sound-instance registry and every instance in it.
void CApplication::DeleteSoundInstanceRegistry() { soundInstances_.reset(); }

void CApplication::DeleteTextureCache() {
  AppContext().textureCache = nullptr;
  textureCache_.reset();
}

void CApplication::DeleteGraphicsDevice() {
  AppContext().graphicsDevice = nullptr;
  graphics_.reset();
}

// The sound device, after the capture of the run's sound is written.
void CApplication::DeleteSoundDevice() {
  if (!soundDevice_) return;
  const bool captureFailed = frameClient_ && frameClient_->CaptureFailed();
  soundCaptureWritten_ = !captureFailed && (!nullOutput_ || nullOutput_->FinishCapture());
  if (!soundCaptureWritten_) {
    platform::LogError("cannot write the sound %s", options_.soundCapture.c_str());
  }
  nullOutput_ = nullptr;
  soundDevice_.reset();
}

void CApplication::DeleteSystemObject() {
  AppContext().startupSettings = nullptr;
  AppContext().system = nullptr;
  system_.reset();
}

void CApplication::CloseMainWindow() {
  AppContext().window = nullptr;
  wnd_.reset();
  headless_ = nullptr;
  window_.reset();
}

// Shutdown in its fixed order; the clock and the instance lock go last, with
// the object.
void CApplication::Shutdown() {
  StopFrameThread();
  CloseAdvTrace();
  // A movie still playing stops here, while its sound and graphics devices
  // still exist.
  if (wnd_) wnd_->MovieWindow().Close();
  CloseOpenMoviePlayers();
  DeleteScriptContext();
  DeleteLayerManager();
  DeleteSoundInstanceRegistry();
  DeleteTextureCache();
  DeleteGraphicsDevice();
  DeleteSoundDevice();
  DeleteSystemObject();
  CloseMainWindow();
  frameClient_.reset();
}

int RunApplication(const AppOptions& options) {
  CApplication application(options);
  return application.Run();
}

}  // namespace velmora
