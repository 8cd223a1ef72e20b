// Helpers for the layer tests: a layer manager installed in the program
// context for the lifetime of a test, a manual clock, and a layer that
// records what reaches it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/AppContext.h"
#include "gfx/GraphicsDevice.h"
#include "gfx/TextureCache.h"
#include "layer/FillLayer.h"
#include "layer/FrameLayer.h"
#include "layer/LayerHost.h"
#include "layer/LayerManager.h"
#include "platform/Clock.h"
#include "platform/ScreenSize.h"
#include "support/TestSupport.h"

namespace velmora::test {

class LayerTest : public ::testing::Test {
 protected:
  LayerTest() : clockScope_(clock_) {
    manager_ = std::make_unique<CLayerManager>();
    AppContext().layerManager = manager_.get();
  }
  ~LayerTest() override {
    manager_.reset();
    AppContext().layerManager = nullptr;
  }
  CFrameLayer* Root() { return manager_->GetRootLayer(); }

  platform::ManualClock clock_{1000};
  platform::ScopedClock clockScope_;
  std::unique_ptr<CLayerManager> manager_;
};

// A host without a frame thread: pauses count, the cursor and the system
// sounds are recorded, a modal loop runs `modalBody` (which stands for the
// nested loop's iterations) until EndModalLoop.
class FakeHost : public ILayerHost, public ISystemSoundPlayer {
 public:
  void PauseFrameThread() override { ++pauses; }
  void ResumeFrameThread() override { ++resumes; }
  int RunModalLoop(CFrameLayer* modal) override {
    if (inModal) return 0;
    inModal = true;
    ending = false;
    AppContext().layerManager->SetModalLayer(modal);
    for (int i = 0; i < 100000 && !ending; ++i) {
      if (modalBody) modalBody(i);
    }
    AppContext().layerManager->SetModalLayer(nullptr);
    inModal = false;
    return 0;
  }
  void EndModalLoop() override { ending = true; }
  void SetCursorPos(int x, int y) override { cursor.push_back(std::to_string(x) + "," + std::to_string(y)); }
  bool IsKeyHeld(int key) const override { return key == 0x10 && shiftHeld; }
  void ShowSystemMessage(const char* text, const char* caption) override {
    messages.push_back(std::string(caption) + ": " + text);
  }
  void PlaySystemSound(const char* path) override { sounds.push_back(path); }

  int pauses = 0, resumes = 0;
  bool inModal = false, ending = false, shiftHeld = false;
  std::function<void(int)> modalBody;
  std::vector<std::string> cursor, sounds, messages;
};

// Installs a FakeHost (and its sound player) for a scope.
class ScopedFakeHost {
 public:
  ScopedFakeHost() {
    AppContext().layerHost = &host;
    AppContext().systemSoundPlayer = &host;
  }
  ~ScopedFakeHost() {
    AppContext().layerHost = nullptr;
    AppContext().systemSoundPlayer = nullptr;
  }
  FakeHost host;
};

// A game folder for tests: Screen.pak made once per test program from
// tests/layer/fixtures/Screen with velmora-tool; the working folder is moved
// into it (game paths are relative to the working folder) for the scope.
class ScopedGameFolder {
 public:
  ScopedGameFolder() {
    static TempDir dir;
    static bool made = [] {
      auto r = RunCommand({ToolPath(), "pak", "create", TestsDir() + "/layer/fixtures/Screen", dir / "Screen.pak"});
      EXPECT_EQ(r.exitCode, 0) << r.err;
      return r.exitCode == 0;
    }();
    ok_ = made;
    path_ = dir.path();
    char* cwd = getcwd(nullptr, 0);
    if (cwd) {
      previous_ = cwd;
      free(cwd);
    }
    EXPECT_EQ(chdir(path_.c_str()), 0);
  }
  ~ScopedGameFolder() {
    if (!previous_.empty()) {
      EXPECT_EQ(chdir(previous_.c_str()), 0);
    }
  }
  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
  bool ok_ = false;
};

// The reference graphics device and a texture cache, installed in the program context for a
// scope, so that layers load and draw pictures.
class ScopedSoftGraphics {
 public:
  ScopedSoftGraphics() {
    GraphicsOptions options;
    options.headless = true;
    options.renderer = "soft";
    graphics_ = std::make_unique<CGraphicsDevice>(options);
    cache_ = std::make_unique<CTextureCache>(graphics_.get());
    AppContext().graphicsDevice = graphics_.get();
    AppContext().textureCache = cache_.get();
  }
  ~ScopedSoftGraphics() {
    AppContext().textureCache = nullptr;
    AppContext().graphicsDevice = nullptr;
    cache_.reset();
  }
  CGraphicsDevice& operator*() { return *graphics_; }
  CGraphicsDevice* operator->() { return graphics_.get(); }

 private:
  std::unique_ptr<CGraphicsDevice> graphics_;
  std::unique_ptr<CTextureCache> cache_;
};

// Draws a frame of the layer tree on `graphics` and reads the logical screen
// back as 0xAARRGGBB words; false when the frame or the read-back fails.
inline bool RenderScreen(CGraphicsDevice& graphics, CLayerManager& manager, std::vector<uint32_t>& pixels) {
  pixels.assign(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
  const bool began = graphics.BeginFrame();
  manager.DrawLayers();
  platform::RenderDevice* device = graphics.GetDevice();
  device->EndScene();
  return device->ReadPixels(nullptr, {0, 0, kScreenWidth, kScreenHeight}, pixels.data()) && began;
}

// The rectangle of a logical-screen picture, row by row.
inline std::vector<uint32_t> CropScreen(const std::vector<uint32_t>& pixels, int left, int top, int width, int height) {
  std::vector<uint32_t> area;
  area.reserve(static_cast<size_t>(width) * height);
  for (int y = top; y < top + height; ++y) {
    const auto row = pixels.begin() + static_cast<ptrdiff_t>(y) * kScreenWidth + left;
    area.insert(area.end(), row, row + width);
  }
  return area;
}

// A layer manager over the reference device, both installed in the program
// context for a scope. The root's target is not cleared between frames
// (screens cover it), so the scene stands on an opaque backdrop (fill layer 1).
class ScopedLayerScene {
 public:
  explicit ScopedLayerScene(uint32_t backdropColour) : manager_(std::make_unique<CLayerManager>()) {
    AppContext().layerManager = manager_.get();
    auto* backdrop = new CFillLayer(manager_->GetRootLayer(), 1);
    backdrop->SetColour(backdropColour);
    backdrop->SetVisible(true);
  }
  ~ScopedLayerScene() {
    manager_.reset();
    AppContext().layerManager = nullptr;
  }
  ScopedLayerScene(const ScopedLayerScene&) = delete;
  ScopedLayerScene& operator=(const ScopedLayerScene&) = delete;

  CGraphicsDevice& Graphics() { return *graphics_; }
  CLayerManager& Manager() { return *manager_; }
  CFrameLayer* Root() { return manager_->GetRootLayer(); }
  // Draws a frame and reads the logical screen back (RenderScreen).
  bool Render(std::vector<uint32_t>& pixels) { return RenderScreen(*graphics_, *manager_, pixels); }

 private:
  ScopedSoftGraphics graphics_;
  std::unique_ptr<CLayerManager> manager_;
};

// Writes one line per event into a shared log: "<name> <what> <args>".
class RecordingLayer : public CFrameLayer {
 public:
  RecordingLayer(CFrameLayer* parent, int id, std::vector<std::string>* log, std::string tag)
      : CFrameLayer(parent, id), log_(log), tag_(std::move(tag)) {
    flags_ |= kLayerVisible | kLayerEnabled;
  }

  int OnCommand(int code, LayerParam a1, LayerParam) override { return Note("cmd", code, a1, commandResult); }
  int OnMessage(int code, LayerParam a1, LayerParam) override { return Note("msg", code, a1, 1); }
  int OnBroadcast(int code, LayerParam a1, LayerParam) override { return Note("bc", code, a1, 0); }
  int OnKey(int code, LayerParam a1, LayerParam) override { return Note("key", code, a1, 1); }
  int OnMouse(int code, LayerParam, int x, int y) override {
    Note("mouse", code, x * 10000 + y, 0);
    return mouseResult;
  }
  int OnVisibleChanged(bool visible) override { return Note("visible", visible, 0, 0); }
  int OnPhase(CLayerPhase& phase) override {
    Note("phase", phase.id, phase.tickCount, 0);
    if (onPhase) onPhase(phase);
    return 0;
  }
  void Draw(const DrawContext& c) override {
    log_->push_back(tag_ + " draw " + std::to_string(c.bounds.left) + "," + std::to_string(c.bounds.top) + "," +
                    std::to_string(c.bounds.right) + "," + std::to_string(c.bounds.bottom) + " op " +
                    std::to_string(c.opacity) + " clip " + std::to_string(c.clip.left) + "," +
                    std::to_string(c.clip.top) + "," + std::to_string(c.clip.right) + "," +
                    std::to_string(c.clip.bottom));
  }

  int mouseResult = 0;
  int commandResult = 0;
  std::function<void(CLayerPhase&)> onPhase;

 private:
  int Note(const char* what, int code, LayerParam a1, int result) {
    log_->push_back(tag_ + " " + what + " " + std::to_string(code) + " " + std::to_string(a1));
    return result;
  }
  std::vector<std::string>* log_;
  std::string tag_;
};

}  // namespace velmora::test
