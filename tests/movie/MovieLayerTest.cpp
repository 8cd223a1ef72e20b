#include <gtest/gtest.h>

#include <algorithm>

#include "layer/LayerTestSupport.h"
#include "movie/MovieTestUtil.h"
#include "movie/MovieTextureTestLayer.h"
#include "platform/AudioDeviceNull.h"
#include "sound/SoundDevice.h"
#include "sound/Thread.h"

namespace velmora {
namespace {

// A movie layer under a recording parent on the reference device, stepped
// as the frame thread steps: clock, sound, messages, phases.
class MovieLayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir();
    ok_ = test::MakePatternMovie(*dir_, *dir_ / "one.mpg", 1.0) &&
          test::MakePatternMovie(*dir_, *dir_ / "silent.mpg", 1.0, 64, 48, false);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  MovieLayerTest() : clockScope_(clock_), scene_(0x000080) {
    sound_.Create("null");
    parent_ = new test::RecordingLayer(scene_.Root(), 7, &log_, "parent");
    layer_ = new CMovieTextureTestLayer(parent_, 1);
    layer_->SetVisible(true);
  }
  ~MovieLayerTest() override {
    layer_->ClosePlayer();
    sound_.Destroy();
  }

  // Runs the frame thread's loop up to movie time `ms` after the start.
  void StepTo(uint32_t ms) {
    while (clock_.NowMs() - start_ < ms) {
      clock_.Advance(1);
      static_cast<platform::NullAudioDevice*>(sound_.Output())->Pump();
      CThread::WaitForIdleThreads();
      scene_.Manager().DeliverMessages();
      scene_.Manager().TickLayers();
    }
  }
  void Start(bool loop, const char* name = "one.mpg") {
    layer_->SetPath((*dir_ / name).c_str());
    layer_->SetLoop(loop);
    ASSERT_TRUE(layer_->OpenPlayer());
    ASSERT_TRUE(layer_->GetPlayer()->IsPlayable());
    layer_->GetPlayer()->SetRunning(true);
    start_ = clock_.NowMs();
    ASSERT_TRUE(layer_->GetPlayer()->Run());
  }
  std::vector<uint32_t> Picture() {
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(scene_.Render(pixels));
    return pixels;
  }
  int Commands(int code) const {
    return static_cast<int>(std::count_if(log_.begin(), log_.end(), [code](const std::string& line) {
      return line.rfind("parent cmd " + std::to_string(code) + " ", 0) == 0;
    }));
  }

  static test::TempDir* dir_;
  static bool ok_;
  platform::ManualClock clock_{1000};
  platform::ScopedClock clockScope_;
  test::ScopedFakeHost host_;
  test::ScopedLayerScene scene_;
  CSoundDevice sound_;
  std::vector<std::string> log_;
  test::RecordingLayer* parent_ = nullptr;
  CMovieTextureTestLayer* layer_ = nullptr;
  uint32_t start_ = 0;
};
test::TempDir* MovieLayerTest::dir_ = nullptr;
bool MovieLayerTest::ok_ = false;

TEST_F(MovieLayerTest, OpaqueBlackBeforeTheFirstPictureThenUpright) {
  ASSERT_TRUE(ok_);
  Start(false);
  std::vector<uint32_t> before = Picture();  // picture 0 is due a few ms after the start
  EXPECT_EQ(before[0], 0xFF000000u);
  EXPECT_EQ(before[288 * 1024 + 512], 0xFF000000u);
  StepTo(300);
  // testsrc's colour bars run left to right across the top: the quad shows
  // the picture upright and over the whole screen.
  std::vector<uint32_t> shown = Picture();
  EXPECT_NE(shown[10 * 1024 + 10], shown[10 * 1024 + 1010]);
  EXPECT_NE(shown[10 * 1024 + 10], 0xFF000000u);
  layer_->SetOpacity(0);
  std::vector<uint32_t> hidden = Picture();
  EXPECT_EQ(hidden[10 * 1024 + 10] & 0xFFFFFF, 0x000080u);  // the backdrop
}

// The texture is managed: a device reset mid-movie keeps the picture.
TEST_F(MovieLayerTest, DeviceResetKeepsThePicture) {
  ASSERT_TRUE(ok_);
  Start(false);
  StepTo(300);
  std::vector<uint32_t> before = Picture();
  ASSERT_TRUE(scene_.Graphics().Reset());
  EXPECT_TRUE(Picture() == before);
}

TEST_F(MovieLayerTest, EndedMovieTellsTheParentOnce) {
  ASSERT_TRUE(ok_);
  Start(false);
  StepTo(1100);
  EXPECT_EQ(Commands(kCmdMovieEnded), 1);
  EXPECT_EQ(Commands(kCmdMovieAborted), 0);
  StepTo(1300);
  EXPECT_EQ(Commands(kCmdMovieEnded), 1);
}

// A looping 1 s movie: the picture at 2250 ms is that at 250 ms, and the
// end is never reported. (Without sound: MP2 pads the sound to whole codec
// frames, which makes a round some 20 ms longer than its pictures.)
TEST_F(MovieLayerTest, LoopingShowsTheSamePictureEachRound) {
  ASSERT_TRUE(ok_);
  Start(true, "silent.mpg");
  StepTo(250);
  std::vector<uint32_t> first = Picture();
  StepTo(2250);
  std::vector<uint32_t> third = Picture();
  EXPECT_TRUE(first == third);
  StepTo(2400);
  EXPECT_EQ(Commands(kCmdMovieEnded), 0);
  EXPECT_EQ(Commands(kCmdMovieAborted), 0);
}

// Closing drops what the player would still have said.
TEST_F(MovieLayerTest, ClosedPlayerSaysNothing) {
  ASSERT_TRUE(ok_);
  Start(false);
  StepTo(999);
  layer_->ClosePlayer();
  EXPECT_EQ(layer_->GetPath()[0], '\0');
  EXPECT_EQ(layer_->GetPlayer(), nullptr);
  StepTo(1500);
  EXPECT_EQ(Commands(kCmdMovieEnded), 0);
  EXPECT_FALSE(layer_->OpenPlayer());  // the path is gone
}

}  // namespace
}  // namespace velmora
