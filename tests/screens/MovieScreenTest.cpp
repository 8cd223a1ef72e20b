/*
 * Plays a one-second pattern movie, made once for the suite, through a movie screen layer, with a
 * null audio device and a manual clock. Show sets the movie and a ReturnScreen, makes the layer
 * visible and sends it the shown command. Step then advances time one millisecond at a time,
 * pumping audio, waiting for sound threads, delivering messages and ticking layers. The return
 * screen records every command code it gets, and Ended counts one of them as the movie's end. The
 * tests cover key focus and visibility, the return when the movie runs out, and ending by click or
 * key, including for a movie file that does not exist.
 */
#include <gtest/gtest.h>

#include "layer/LayerCodes.h"
#include "layer/LayerTestSupport.h"
#include "movie/MovieTestUtil.h"
#include "movie/MovieTextureTestLayer.h"
#include "platform/AudioDeviceNull.h"
#include "screens/MovieTextureScreenLayer.h"
#include "sound/SoundDevice.h"
#include "sound/Thread.h"

namespace velmora {
namespace {

// A return screen that notes the commands it gets.
class ReturnScreen : public CScreenLayer {
 public:
  // Uses id 40. It records each command code and still passes the command on to the base.
  explicit ReturnScreen(CFrameLayer* parent) : CScreenLayer(parent, 40) {}
  int OnCommand(int code, LayerParam a1, LayerParam a2) override {
    commands.push_back(code);
    return CScreenLayer::OnCommand(code, a1, a2);
  }
  std::vector<int> commands;
};

class MovieScreenTest : public ::testing::Test {
 protected:
  // The movie is made once for the whole suite; ok_ keeps whether that worked, and each test
  // asserts it.
  static void SetUpTestSuite() {
    dir_ = new test::TempDir();
    ok_ = test::MakePatternMovie(*dir_, *dir_ / "one.lmf", 1.0);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // clock_ is declared before clockScope_, so it already exists when the scope takes it. The sound
  // device uses the null output that Step pumps.
  MovieScreenTest() : clockScope_(clock_), scene_(0) {
    sound_.Create("null");
    back_ = new ReturnScreen(scene_.Root());
    screen_ = new CMovieTextureScreenLayer(scene_.Root());
  }
  ~MovieScreenTest() override {
    // The player is closed before the sound device is destroyed.
    screen_->GetMovieLayer()->ClosePlayer();
    sound_.Destroy();
  }
  void Step(uint32_t ms) {
    // Each pass runs the full loop for one millisecond, so the timing checks are exact to 1 ms.
    for (uint32_t i = 0; i < ms; ++i) {
      clock_.Advance(1);
      static_cast<platform::NullAudioDevice*>(sound_.Output())->Pump();
      CThread::WaitForIdleThreads();
      scene_.Manager().DeliverMessages();
      scene_.Manager().TickLayers();
    }
  }
  void Show(const std::string& movie) {
    screen_->SetMovie(movie.c_str());
    screen_->SetReturnScreen(back_);
    screen_->SetVisible(true);
    screen_->OnCommand(kScreenCmdShown, 0, 0);
  }
  // Counts code 0x1800 among the return screen's commands; the tests read this as the number of
  // times the movie ended.
  int Ended() const { return static_cast<int>(std::count(back_->commands.begin(), back_->commands.end(), 0x1800)); }

  static test::TempDir* dir_;
  static bool ok_;
  platform::ManualClock clock_{1000};
  platform::ScopedClock clockScope_;
  test::ScopedFakeHost host_;
  test::ScopedLayerScene scene_;
  CSoundDevice sound_;
  ReturnScreen* back_ = nullptr;
  CMovieTextureScreenLayer* screen_ = nullptr;
};
test::TempDir* MovieScreenTest::dir_ = nullptr;
bool MovieScreenTest::ok_ = false;

TEST_F(MovieScreenTest, ShownTakesTheKeysAndShowsTheMovie) {
  ASSERT_TRUE(ok_);
  Show(*dir_ / "one.lmf");
  EXPECT_EQ(scene_.Manager().GetKeyFocus(), screen_);
  EXPECT_TRUE(screen_->GetMovieLayer()->IsVisible());
  EXPECT_TRUE(screen_->GetMovieLayer()->GetPlayer()->IsGraphRunning());
  screen_->SetVisible(false);
  EXPECT_NE(scene_.Manager().GetKeyFocus(), screen_);
  EXPECT_FALSE(screen_->GetMovieLayer()->IsVisible());
}

TEST_F(MovieScreenTest, TheMoviesEndReturns) {
  ASSERT_TRUE(ok_);
  Show(*dir_ / "one.lmf");
  Step(900);
  EXPECT_EQ(Ended(), 0);
  // The one-second movie ends between 900 and 1200 ms, and ending also clears the player and the
  // return screen.
  Step(300);
  EXPECT_EQ(Ended(), 1);
  EXPECT_EQ(screen_->GetMovieLayer()->GetPlayer(), nullptr);
  EXPECT_EQ(screen_->GetReturnScreen(), nullptr);
}

// A click or a key ends the movie at once; a missing movie waits for one.
TEST_F(MovieScreenTest, ClickOrKeyEnds) {
  ASSERT_TRUE(ok_);
  const std::pair<const char*, int> cases[] = {{"one.lmf", 0}, {"one.lmf", 1}, {"missing.lmf", 0}};
  for (const auto& [movie, byKey] : cases) {
    back_->commands.clear();
    Show(*dir_ / movie);
    // After 300 ms, neither a playing movie nor the missing one has ended yet.
    Step(300);
    EXPECT_EQ(Ended(), 0) << movie;
    if (byKey) {
      screen_->OnKey(kInputKeyDown, 0x20, 0);
    } else {
      screen_->OnMouse(kMouseLeftDown, 0, 10, 10);
    }
    EXPECT_EQ(Ended(), 1) << movie;
    EXPECT_EQ(screen_->GetMovieLayer()->GetPlayer(), nullptr);
    EXPECT_FALSE(screen_->GetMovieLayer()->IsVisible());
    // Another second brings no second end and no host messages.
    Step(1000);
    EXPECT_EQ(Ended(), 1) << movie;  // nothing of the closed player arrives
    EXPECT_TRUE(host_.host.messages.empty());
    // Hiding the screen resets it before the next case.
    screen_->SetVisible(false);
  }
}

}  // namespace
}  // namespace velmora
