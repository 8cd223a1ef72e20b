// A story stage on the reference device with the manual clock, over a game
// folder that holds small pictures made here: two 2048x1152 backgrounds
// (bg_a, bg_b), a 1024x576 event picture (ev_a), a 1024x1152 one (ev_tall),
// a gradient mask (grad) and a centred-shape mask (shape); chips c400
// (400x300) and full (1024x576); the SD layout with a picture per animation.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "adv/AdvStageLayer.h"
#include "layer/LayerTestSupport.h"
#include "platform/Clock.h"

namespace velmora::test {

// The SD layout of the test pictures: 110 rows, row n at (SdRowX, SdRowY).
inline constexpr int kSdLayoutRows = 110;
inline int SdRowX(int n) { return 20 + n % 40; }
inline int SdRowY(int n) { return 10 + n % 7; }

// Writes ADV/Picture.pak and ADV/Mask.pak into `folder` (once per program).
void MakeStagePictures(const std::string& folder);
// Adds a member to ADV/Picture.pak (once per program and name), for the few
// tests that need more than the pictures above.
void AddStagePicture(const std::string& folder, const std::string& innerPath, const std::string& bytes);

class StageTest : public ::testing::Test {
 public:
  StageTest();
  ~StageTest() override;

  // A stage message with the data text.
  int Send(int code, intptr_t a1, const char* text) {
    return stage_->SendMessage(code, a1, reinterpret_cast<LayerParam>(text));
  }
  int Send(CAdvStageLayer* stage, int code, intptr_t a1, const char* text) {
    return stage->SendMessage(code, a1, reinterpret_cast<LayerParam>(text));
  }
  // Moves the clock and ticks every phase once.
  void Tick(uint32_t ms);
  // The screen, every eighth pixel (128 x 72).
  std::vector<uint32_t> Shot();
  ::testing::AssertionResult Golden(const std::string& name);
  // A rectangle of the screen at full resolution.
  ::testing::AssertionResult GoldenCrop(const std::string& name, int left, int top, int width, int height);

  platform::ManualClock clock_{1000};
  platform::ScopedClock clockScope_;
  ScopedGameFolder game_;
  std::unique_ptr<ScopedLayerScene> scene_;
  CAdvStageLayer* stage_ = nullptr;
};

}  // namespace velmora::test
