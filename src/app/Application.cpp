#include "app/Application.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "app/AppLayerHost.h"
#include "app/AppSystem.h"
#include "app/AppWnd.h"
#include "app/FrameThread.h"
#include "app/SystemReport.h"
#include "base/AppContext.h"
#include "base/StartupSettings.h"
#include "gfx/GraphicsDevice.h"
#include "gfx/TextureCache.h"
#include "input/Input.h"
#include "layer/LayerGraphics.h"
#include "layer/LayerManager.h"
#include "layer/MsgboxLayer.h"
#include "platform/AudioDeviceNull.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/FontService.h"
#include "platform/HeadlessSnapshot.h"
#include "platform/HeadlessWindow.h"
#include "platform/HelperThread.h"
#include "platform/SingleInstance.h"
#include "platform/TextEncoding.h"
#include "res/CsvTable.h"
#include "scenario/ProgressFiles.h"
#include "scenario/ScenarioCompile.h"
#include "scenario/ScenarioContext.h"
#include "scenario/ScenarioImageFile.h"
#include "screens/ScreenFactory.h"
#include "sound/SoundDevice.h"
#include "sound/SoundInstance.h"
#include "sound/SoundLayer.h"
#include "sound/Thread.h"

namespace velmora {

using namespace platform;

namespace {

constexpr int kLogicalWidth = 1024;
constexpr int kLogicalHeight = 576;

bool ParseNumber(const char* text, int64_t& out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  if (*end != 0 || v < 0 || v > 0xFFFFFFFFll) return false;
  out = v;
  return true;
}

// The frame thread's work: the layer tree and the device as far as they
// exist, plus the scripted input, the pictures and the end of a headless run.
class CAppFrameClient final : public IFrameClient {
 public:
  CAppFrameClient(CAppWnd& wnd, HeadlessWindow* headless, const AppOptions& options)
      : wnd_(wnd), headless_(headless), options_(options) {}

  void BeginIteration(uint32_t now) override {
    if (!started_) {
      started_ = true;
      start_ = now;
    }
    if (!headless_) return;
    for (const WindowMessage& msg : headless_->ApplyInput(now - start_)) {
      // Keys and the wheel go straight to the layers, so that a scripted run
      // sees them in the same iteration every time; the rest is the window
      // thread's.
      if (!wnd_.DispatchInput(msg)) headless_->PostMessage(msg.message, msg.wParam, msg.lParam);
    }
  }

  // The output whose capture ends with a timed run.
  void SetCapture(platform::NullAudioDevice* output) { capture_ = output; }
  bool CaptureFailed() const { return captureFailed_; }

  void DeliverMessages() override { Manager().DeliverMessages(); }
  CursorState& Mouse() override { return Manager().Mouse(); }
  int DispatchMouse(int code, int x, int y) override { return Manager().RouteMouse(code, 0, x, y); }
  void TickLayers() override { Manager().TickLayers(); }
  void SetModalLayer(CFrameLayer* layer) override { Manager().SetModalLayer(layer); }
  bool IsMenuStripShown() const override { return AppContext().layerManager->IsMenuStripShown(); }
  void SetMenuStripShown(bool shown) override { Manager().SetMenuStripShown(shown); }

  bool RenderFrame() override {
    CGraphicsDevice* g = AppContext().graphicsDevice;
    if (!g || !g->HasDevice()) {
      Manager().DrawLayers();
      return true;
    }
    if (g->GetDevice()->TestCooperativeLevel() != platform::CooperativeLevel::Ok) return false;
    g->BeginFrame();  // a failed begin still draws; failures show at present
    Manager().DrawLayers();
    return g->Present();
  }

  void EndIteration(uint32_t now) override {
    const uint32_t elapsed = now - start_;
    for (size_t i = 0; i < options_.snapshots.size(); ++i) {
      if (taken_.size() < options_.snapshots.size()) taken_.resize(options_.snapshots.size(), false);
      if (taken_[i] || elapsed < options_.snapshots[i].first) continue;
      taken_[i] = true;
      TakePicture(options_.snapshots[i].second);
    }
    if (options_.runMs >= 0 && !ended_ && elapsed >= static_cast<uint64_t>(options_.runMs)) {
      ended_ = true;
      // The sound ends with the run, not when shutdown comes round to it.
      if (capture_ && !capture_->FinishCapture()) captureFailed_ = true;
      wnd_.Window().PostMessage(kMsgDestroyWindow, 0, 0);
    }
  }

 private:
  // The picture last presented: the output rectangle of the back buffer.
  void TakePicture(const std::string& path) {
    CGraphicsDevice* g = AppContext().graphicsDevice;
    int w = kLogicalWidth, h = kLogicalHeight;
    std::vector<uint32_t> pixels;
    if (g && g->HasDevice()) {
      GdRect out = g->GetOutputRect();
      w = out.right - out.left;
      h = out.bottom - out.top;
      pixels.resize(static_cast<size_t>(w) * h);
      if (!g->GetDevice()->ReadPixels(nullptr, {out.left, out.top, out.right, out.bottom}, pixels.data())) {
        pixels.clear();
      }
    }
    if (pixels.empty() || !WriteSnapshotPng(path, w, h, pixels.data())) {
      std::fprintf(stderr, "velmora: cannot write the picture %s\n", path.c_str());
    }
  }

  // The manager lives from before the frame thread starts until after it
  // stops.
  static CLayerManager& Manager() { return *AppContext().layerManager; }

  CAppWnd& wnd_;
  HeadlessWindow* headless_;
  const AppOptions& options_;
  platform::NullAudioDevice* capture_ = nullptr;
  bool captureFailed_ = false;
  bool started_ = false;
  uint32_t start_ = 0;
  std::vector<bool> taken_;
  bool ended_ = false;
};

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

// The exit sequence: stop the animations and fade the sound out. The
// closing transition to the end layer, which destroys the window when it
// is over, needs the transition layer's class; until that screen exists the
// window goes at once (false).
bool BeginExitSequence() {
  CLayerManager* manager = AppContext().layerManager;
  if (!manager) return false;
  ScopedFramePause pause;
  manager->StopAllAnimations();
  if (CSoundLayer* sound = CSoundLayer::Instance()) {
    for (int channel : {2, 1, 0}) sound->FadeOutChannel(channel, 500);
  }
  return false;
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

int RunApplication(const AppOptions& options) {
  CAppContext& ctx = AppContext();

  // 1. Only one copy runs; a second one leaves at once, showing nothing.
  SingleInstanceLock instance;
  if (!instance.Acquire("Velmora")) return 0;

  // Paths given on the command line are taken from where the player stood.
  AppOptions opts = options;
  std::string startFolder;
  if (char* cwd = getcwd(nullptr, 0)) {
    startFolder = cwd;
    std::free(cwd);
  }
  auto absolute = [&](std::string& path) {
    if (!path.empty() && path[0] != '/' && !startFolder.empty()) path = startFolder + "/" + path;
  };
  absolute(opts.inputScript);
  absolute(opts.soundCapture);
  for (auto& shot : opts.snapshots) absolute(shot.second);

  // The helper thread for loading wakes in microseconds once it exists;
  // made now, its making overlaps the rest of start-up.
  platform::HelperThread::Shared().Prepare();

  // 2. Resources are found beside the executable, wherever it was started from.
  if (chdir(ProgramFolder().c_str()) != 0) {
    std::fprintf(stderr, "velmora: cannot enter the program folder\n");
    return 1;
  }

  HeadlessInputScript script;
  if (!opts.inputScript.empty()) {
    std::string error;
    if (!script.Load(opts.inputScript, &error)) {
      std::fprintf(stderr, "velmora: input script %s: %s\n", opts.inputScript.c_str(), error.c_str());
      return 2;
    }
  }

  // The clock of a repeatable run.
  std::unique_ptr<ManualClock> manualClock;
  if (opts.manualClock) {
    manualClock = std::make_unique<ManualClock>(0);
    SetClock(manualClock.get());
  }

  // The render device: as asked (the environment wins over the option),
  // else the best that works. Only a window made for OpenGL can carry the
  // OpenGL device; the reference device shows its pictures in any window.
  std::string renderer = opts.renderer;
  if (const char* env = std::getenv("VELMORA_RENDERER"); env && *env) renderer = env;

  // 3-4. The main window (hidden) with its menu and accelerator.
  std::unique_ptr<platform::Window> window;
  HeadlessWindow* headless = nullptr;
  if (opts.headless) {
    auto h = std::make_unique<HeadlessWindow>();
    h->SetScript(script);
    headless = h.get();
    window = std::move(h);
  } else {
    std::string error;
    WindowOptions wo;
    wo.title = "";
    wo.openGl = renderer != "soft";
    window = CreateSdlWindow(wo, &error);
    if (!window) {
      std::fprintf(stderr, "velmora: cannot open the game window (%s); --headless runs without one\n", error.c_str());
      if (manualClock) SetClock(nullptr);
      return 1;
    }
  }
  auto wnd = std::make_unique<CAppWnd>(*window);
  SetInputWindow(window.get());

  // 5. The system object: installed fonts, the random generator.
  ctx.system = new CAppSystem(platform::Fonts().InstalledFamilies(), static_cast<uint32_t>(std::time(nullptr)));

  // 6. The save root.
  {
    std::string root = GetSaveRoot();
    std::string folder = root.substr(0, root.size() - 1);
    if (!MakeDirectories(folder) || !DirectoryExists(folder)) {
      ShowPlayerMessage(*window,
                        "\x83\x5A\x81\x5B\x83\x75\x83\x66\x81\x5B\x83\x5E\x83\x74\x83\x48\x83\x8B\x83\x5F"
                        "\x82\xF0\x90\xB6\x90\xAC\x82\xB7\x82\xE9\x82\xB1\x82\xC6\x82\xAA\x82\xC5\x82\xAB"
                        "\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42",
                        "Velmora");
    }
  }

  // 7. DXConfig.ini.
  ReadStartupSettings();

  // 9. Title and show.
  window->SetTitle("Velmora");
  window->Show();

  // 10. The device set: the graphics device (which writes the system
  // report), then the sound device (the null output headless, or when there
  // is no sound card).
  GraphicsOptions go;
  {
    const StartupSettings& st = GetStartupSettings();
    go.bTAndL = st.bTAndL;
    go.b16BitTexture = st.b16BitTexture;
    go.bHarfSizeTexture = st.bHarfSizeTexture;
    go.bIsPow2Conditional = st.bIsPow2Conditional;
    go.bNoVRamCache = st.bNoVRamCache;
    go.bTextureManaged = st.bTextureManaged;
    go.iD3DTEXF = st.iD3DTEXF;
    go.iMultiSampleType = st.iMultiSampleType;
  }
  go.renderer = opts.headless ? "soft" : renderer;
  go.headless = opts.headless;
  WindowRect monitor = window->GetMonitorRect();
  go.desktopWidth = monitor.width;
  go.desktopHeight = monitor.height;
  go.nativeWindow = window->NativeHandle();
  platform::Window* win = window.get();
  go.showPicture = [win](const uint32_t* pixels, int width, int height, int stride) {
    win->PostPicture(pixels, width, height, stride);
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
  // The last steps of every shutdown from here on: the system object, then
  // the main window.
  auto endFromSystemObject = [&] {
    delete ctx.system;
    ctx.system = nullptr;
    SetInputWindow(nullptr);
    wnd.reset();
    window.reset();
    if (manualClock) SetClock(nullptr);
  };
  auto graphics = std::make_unique<CGraphicsDevice>(go);
  if (!graphics->HasDevice()) {
    // The device said why; the program cannot go on without one.
    std::fprintf(stderr, "velmora: no render device could be created\n");
    graphics.reset();
    endFromSystemObject();
    return 1;
  }
  ctx.graphicsDevice = graphics.get();
  window->SetConnectionShared(graphics->BackendName() == "gl");
  auto soundDevice = std::make_unique<CSoundDevice>();
  if (opts.headless || !soundDevice->Create("sdl")) soundDevice->Create("null");
  auto* nullOutput = dynamic_cast<platform::NullAudioDevice*>(soundDevice->Output());
  if (nullOutput && !opts.soundCapture.empty()) nullOutput->StartCapture(opts.soundCapture);

  // 11. The sound-instance registry.
  CreateSoundInstanceRegistry();

  // 12. The texture cache.
  ctx.textureCache = new CTextureCache(ctx.graphicsDevice);

  // 13. The layer manager with its root.
  ctx.layerManager = new CLayerManager();
  SetMessageBoxOpenQuery([] { return AppContext().layerManager && AppContext().layerManager->IsMsgboxOpen(); });

  // 14-16. The save-slot folder (silently) and every screen, with the
  // start-up flag raised.
  ctx.system->SetStartingUp(true);
  MakeDirectories(GetSaveRoot() + "Save");
  BuildStartupScreens(*ctx.layerManager, CreateStartupScreen);
  ctx.system->SetStartingUp(false);

  // 17-20. The compiled scenario, its read marks, the main script context
  // and the progress files.
  {
    auto image = std::make_unique<CScenarioCompile>();
    LoadScenarioImage(*image);  // a missing scenario leaves an empty one
    LoadReadMarks(*image);
    ctx.scriptContext = new CScenarioContext(std::move(image));
    ctx.scenario = &ctx.scriptContext->Image();
    LoadProgress(*ctx.scriptContext);
  }

  // 22. The frame thread, paused, at the configured frame rate.
  CAppFrameClient client(*wnd, headless, opts);
  if (!opts.soundCapture.empty()) client.SetCapture(nullOutput);
  FrameThreadOptions fto;
  fto.manualClock = manualClock.get();
  if (manualClock) {
    // The null output mixes up to the new time, then the sound threads do
    // what is due by it, as they would beside a real sound card.
    fto.afterClockStep = [nullOutput] {
      if (nullOutput) nullOutput->Pump();
      CThread::WaitForIdleThreads();
    };
  }
  CAppWnd* wndPtr = wnd.get();
  auto frameThread = std::make_unique<CFrameThread>(
      client, *window, [wndPtr] { return RunMessageLoop(*wndPtr); }, fto);
  frameThread->SetFrameRate(GetStartupSettings().FPS);
  ctx.frameThread = frameThread.get();
  wnd->SetFrameThread(frameThread.get());
  CAppLayerHost host(*frameThread, *wnd, ctx.system);
  SetLayerHost(&host);
  CSoundLayer::SetMenuLoopQuery([] {
    platform::Window* w = GetInputWindow();
    return w && w->IsMenuOpen();
  });

  AppWndServices services;
  services.postLayerMessage = [](intptr_t target, int code, intptr_t a1, intptr_t a2) {
    return PostLayerMessage(target == -1 ? BroadcastTarget() : reinterpret_cast<CFrameLayer*>(target), code, a1, a2);
  };
  services.askExit = [wndPtr] { return AskExit(*wndPtr); };
  services.resetDevice = [] {
    if (AppContext().graphicsDevice) AppContext().graphicsDevice->Reset();
  };
  services.setOutputRect = [](int width, int height) {
    if (AppContext().graphicsDevice) AppContext().graphicsDevice->SetOutputRect({0, 0, width, height});
  };
  services.beginExitSequence = [] { return BeginExitSequence(); };
  wnd->SetServices(services);

  // 23. The first message: the start layer begins the logo and title.
  PostLayerMessage(ctx.layerManager->FindScreen(kIdStartLayer), 0, 0, 0);

  // 24-25. Let it tick; run the message loop.
  frameThread->ResumeFrameThread();
  int exitCode = RunMessageLoop(*wnd);

  // Shutdown. S1: global.sav, once, after the last message loop and before
  // anything is destroyed; the frame thread must not change the variables
  // meanwhile.
  if (ctx.scriptContext) {
    frameThread->PauseFrameThread();
    SaveGlobals(*ctx.scriptContext);
    frameThread->ResumeFrameThread();
  }

  // S2: the frame thread; nothing reaches it any more.
  wnd->SetServices({});
  SetLayerHost(nullptr);
  CSoundLayer::SetMenuLoopQuery(nullptr);
  wnd->SetFrameThread(nullptr);
  ctx.frameThread = nullptr;
  frameThread.reset();
  // S4: the main script context (and with it the compiled scenario).
  delete ctx.scriptContext;
  ctx.scriptContext = nullptr;
  ctx.scenario = nullptr;
  // S5: the layer manager with the whole tree.
  SetMessageBoxOpenQuery(nullptr);
  delete ctx.layerManager;
  ctx.layerManager = nullptr;
  // S6: the sound-instance registry and every instance in it.
  DestroySoundInstanceRegistry();
  // S7: the texture cache.
  delete ctx.textureCache;
  ctx.textureCache = nullptr;
  // S8: the device set: graphics, then sound.
  ctx.graphicsDevice = nullptr;
  graphics.reset();
  bool captureWritten = !client.CaptureFailed() && (!nullOutput || nullOutput->FinishCapture());
  if (!captureWritten) std::fprintf(stderr, "velmora: cannot write the sound %s\n", opts.soundCapture.c_str());
  soundDevice.reset();
  // S9-S10: the system object, the main window.
  endFromSystemObject();
  // S11: the instance lock goes with `instance`.
  return exitCode == 0 && !captureWritten ? 1 : exitCode;
}

}  // namespace velmora
