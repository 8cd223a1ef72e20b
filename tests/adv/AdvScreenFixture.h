// The story screen's tests: a layer manager with the settings layer and the
// story-screen manager under its root, an interpreter context, a headless
// main window for the fast-forward input and a manual clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "adv/AdvScreen.h"
#include "adv/AdvScreenManager.h"
#include "adv/InfoLayer.h"
#include "base/AppContext.h"
#include "layer/LayerManager.h"
#include "layer/StringLayer.h"
#include "platform/Clock.h"
#include "platform/HeadlessWindow.h"
#include "platform/KeyCodes.h"
#include "scenario/AdvMessage.h"
#include "scenario/ScenarioContext.h"
#include "support/TestSupport.h"

namespace velmora::test {

// Glyphs of fixed sizes without a graphics device.
inline void FixedGlyphSizes(CStringLayer& glyph, const CMessageStringLayer::GlyphSource& source, int& width,
                            int& height) {
  glyph.SetName(source.text.c_str());
  width = 26;
  height = 26;
}

// Stands for the backlog screen: records what it is sent and answers the
// top query with `top`.
class FakeLogScreen : public CFrameLayer {
 public:
  using CFrameLayer::CFrameLayer;
  int OnMessage(int code, LayerParam a1, LayerParam) override {
    messages.emplace_back(code, static_cast<int>(a1));
    return code == kLogMsgQueryTop ? top : 0;
  }
  std::vector<std::pair<int, int>> messages;
  int top = 0;
};

class AdvScreenFixture {
 public:
  AdvScreenFixture() {
    SetSaveRoot(saveRoot_.path());
    AppContext().layerManager = layers_.get();
    AppContext().window = &window_;
    info_ = new CInfoLayer(Root());
    manager_ = new CAdvScreen_Manager(Root());
    screen_ = manager_->Screen();
    screen_->TextLayer()->SetGlyphRealiser(FixedGlyphSizes);
    SetContext(nullptr);
    manager_->Register();
  }
  virtual ~AdvScreenFixture() {
    AppContext().scriptContext = nullptr;
    layers_.reset();  // the settings layer writes Config.dat into the save root
    AppContext().layerManager = nullptr;
    AppContext().window = nullptr;
    AppContext().storyScreenManager = nullptr;
    SetSaveRoot("");
  }

  CFrameLayer* Root() { return layers_->GetRootLayer(); }
  void SetContext(std::unique_ptr<CScenarioCompile> image) {
    AppContext().scriptContext = nullptr;
    context_ = std::make_unique<CScenarioContext>(std::move(image));
    context_->SetStoresProgress(false);
    AppContext().scriptContext = context_.get();
  }
  // A message as the interpreter sends it, through the manager.
  int Send(int code, int number = 0, const char* data = nullptr) {
    return manager_->Partner()->SendMessage(code, number, data);
  }
  void Page(const std::string& text) {
    Send(ADVMSG_TEXT, 0, text.c_str());
    Send(ADVMSG_WAIT_CLICK);
  }
  void Tick() { Root()->TickPhases(); }
  void TickAt(uint32_t ms) {
    clock_.Set(ms);
    Tick();
  }
  void Key(int vk, bool down) {
    window_.Apply(
        {0, down ? platform::HeadlessInputEvent::Kind::KeyDown : platform::HeadlessInputEvent::Kind::KeyUp, vk, 0});
  }
  FakeLogScreen* InstallFakeLog() {
    screen_->DeleteChildById(CAdvScreen::kIdLog);
    screen_->PurgeDeleted();
    auto* log = new FakeLogScreen(screen_, CAdvScreen::kIdLog);
    log->SetVisible(false);
    return log;
  }
  ConfigSettings& Settings() { return info_->Settings(); }
  // The phase runs (stopped records stay until they are purged).
  static bool Running(const CFrameLayer* layer, int id) {
    const CLayerPhase* phase = layer->FindPhase(id);
    return phase && !phase->stopped;
  }

  platform::ManualClock clock_{10000};
  platform::ScopedClock clockScope_{clock_};
  TempDir saveRoot_;
  platform::HeadlessWindow window_;
  std::unique_ptr<CLayerManager> layers_ = std::make_unique<CLayerManager>();
  std::unique_ptr<CScenarioContext> context_;
  CInfoLayer* info_ = nullptr;
  CAdvScreen_Manager* manager_ = nullptr;
  CAdvScreen* screen_ = nullptr;
};

}  // namespace velmora::test
