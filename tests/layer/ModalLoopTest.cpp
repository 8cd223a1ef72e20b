// A message box opened from a layer handler on the frame thread runs a
// nested frame loop: the game keeps ticking and drawing while the box waits,
// and a scripted click on its second button returns 1 to the handler.
#include <gtest/gtest.h>

#include <atomic>

#include "app/FrameThread.h"
#include "base/AppTime.h"
#include "layer/LayerHost.h"
#include "layer/LayerTestSupport.h"
#include "layer/MsgboxLayer.h"
#include "platform/HeadlessWindow.h"

namespace velmora::test {
namespace {

// The frame thread's work on the layer manager, as start-up wires it.
class LayerFrameClient : public IFrameClient {
 public:
  LayerFrameClient(CLayerManager& manager, platform::HeadlessWindow& window) : manager_(manager), window_(window) {}
  void BeginIteration(uint32_t now) override {
    for (const auto& m : window_.ApplyInput(now)) (void)m;
  }
  void DeliverMessages() override { manager_.DeliverMessages(); }
  CursorState& Mouse() override { return mouse_; }
  int DispatchMouse(int code, int x, int y) override { return manager_.RouteMouse(code, 0, x, y); }
  void TickLayers() override { manager_.TickLayers(); }
  bool RenderFrame() override {
    manager_.DrawLayers();
    renders.fetch_add(1);
    return true;
  }
  void SetModalLayer(CFrameLayer* layer) override { manager_.SetModalLayer(layer); }

  std::atomic<int> renders{0};

 private:
  CLayerManager& manager_;
  platform::HeadlessWindow& window_;
  CursorState mouse_;
};

class FrameThreadHost : public ILayerHost {
 public:
  explicit FrameThreadHost(CFrameThread& frame) : frame_(frame) {}
  void PauseFrameThread() override { frame_.PauseFrameThread(); }
  void ResumeFrameThread() override { frame_.ResumeFrameThread(); }
  int RunModalLoop(CFrameLayer* modal) override { return frame_.RunModalLoop(modal); }
  void EndModalLoop() override { frame_.EndModalLoop(); }

 private:
  CFrameThread& frame_;
};

// Opens the box from its phase, 50 ms after the start.
class Asker : public CFrameLayer {
 public:
  Asker(CFrameLayer* parent, LayerFrameClient& client) : CFrameLayer(parent, 40), client_(client) {
    AddFlags(kLayerVisible | kLayerEnabled);
    StartPhase(1);
  }
  int OnPhase(CLayerPhase& phase) override {
    if (GetTimeMs() - phase.startTime < 50) return 0;
    StopPhase(1);
    int before = client_.renders.load();
    result = ShowMessageBox(this, "mbyesno", "?");
    rendersDuringBox = client_.renders.load() - before;
    done = true;
    return 0;
  }
  std::atomic<int> result{-2};
  std::atomic<int> rendersDuringBox{0};
  std::atomic<bool> done{false};

 private:
  LayerFrameClient& client_;
};

TEST_F(LayerTest, MessageBoxOnTheFrameThreadKeepsTheGameDrawing) {
  ScopedGameFolder game;
  ASSERT_TRUE(game.ok());
  platform::HeadlessWindow window;
  platform::HeadlessInputScript script;
  std::string error;
  // The box is centred: its second button spans (532, 318)-(652, 350).
  ASSERT_TRUE(script.Parse("1200 move 590 330\n1300 click left 592 331\n", &error)) << error;
  window.SetScript(script);
  LayerFrameClient client(*manager_, window);
  clock_.Set(1000);
  auto* asker = new Asker(Root(), client);

  FrameThreadOptions options;
  options.manualClock = &clock_;
  {
    CFrameThread frame(client, window, nullptr, options);
    FrameThreadHost host(frame);
    AppContext().layerHost = &host;
    frame.SetFrameRate(60);
    frame.ResumeFrameThread();
    for (int i = 0; i < 20000 && !asker->done.load(); ++i) platform::SleepMs(1);
    frame.PauseFrameThread();
    AppContext().layerHost = nullptr;
  }
  ASSERT_TRUE(asker->done.load()) << "the box was never answered";
  EXPECT_EQ(asker->result.load(), 1);
  // About 300 ms of the manual clock passed inside the box at 60 frames a second.
  EXPECT_GE(asker->rendersDuringBox.load(), 10);
  EXPECT_EQ(Root()->FindChild(997), nullptr);
  EXPECT_FALSE(manager_->IsMsgboxOpen());
}

}  // namespace
}  // namespace velmora::test
