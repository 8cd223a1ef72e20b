// Background movies on a stage (reference device, manual clock): the movie's
// pictures behind everything, not panned, looping at the music volume; a
// movie that cannot play leaves the picture as it was; replacing, resetting
// and saving a movie background.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "adv/AdvStageLayer.h"
#include "adv/BackGroundManager.h"
#include "adv/BackGroundSprite.h"
#include "adv/InfoLayer.h"
#include "adv/StageTestSupport.h"
#include "base/AppContext.h"
#include "movie/MovieTextureTestLayer.h"
#include "scenario/AdvMessage.h"
#include "scenario/ConfigSettings.h"
#include "sound/Thread.h"
#include "support/TestSupport.h"

namespace velmora::test {
namespace {

// "背景ムービーのロードに失敗".
const std::string kMovieFailed =
    "\x94\x77\x8c\x69\x83\x80\x81\x5b\x83\x72\x81\x5b\x82\xcc\x83\x8d\x81\x5b\x83\x68\x82\xc9\x8e\xb8\x94\x73";

constexpr int kMovieWidth = 64;
constexpr int kMovieHeight = 48;
constexpr int kMovieFrames = 25;  // one second at 25 a second

// A second of pictures as YUV4MPEG: the top half warm, the bottom half cool
// (so an upside-down picture shows), and a white bar 8 pixels wide that
// steps 2 pixels to the right each picture.
std::string PatternY4m() {
  std::string out =
      "YUV4MPEG2 W" + std::to_string(kMovieWidth) + " H" + std::to_string(kMovieHeight) + " F25:1 Ip A1:1 C420jpeg\n";
  for (int n = 0; n < kMovieFrames; ++n) {
    out += "FRAME\n";
    for (int y = 0; y < kMovieHeight; ++y) {
      for (int x = 0; x < kMovieWidth; ++x) {
        const bool bar = x >= 2 * n && x < 2 * n + 8;
        out.push_back(static_cast<char>(bar ? 235 : y < kMovieHeight / 2 ? 150 : 70));
      }
    }
    for (int plane = 0; plane < 2; ++plane) {  // U, then V
      for (int y = 0; y < kMovieHeight / 2; ++y) {
        for (int x = 0; x < kMovieWidth / 2; ++x) {
          const bool bar = 2 * x >= 2 * n && 2 * x < 2 * n + 8;
          const bool top = y < kMovieHeight / 4;
          const int value = bar ? 128 : (top == (plane == 1)) ? 190 : 80;
          out.push_back(static_cast<char>(value));
        }
      }
    }
  }
  return out;
}

class StageMovieTest : public StageTest {
 protected:
  StageMovieTest() {
    // Made once per program: the pattern as the game's background movie
    // "wave", and "broken", which is no movie at all.
    static const bool made = [this] {
      TempDir dir;
      WriteFile(dir / "wave.y4m", PatternY4m());
      CommandResult r = RunCommand({ToolPath(), "movie", "encode", dir / "wave.y4m", dir / "wave.mpg"});
      EXPECT_EQ(r.exitCode, 0) << r.err;
      AddStagePicture(game_.path(), "movie|wave.mpg", ReadFile(dir / "wave.mpg"));
      AddStagePicture(game_.path(), "movie|broken.mpg", "not a movie at all");
      return r.exitCode == 0;
    }();
    ok_ = made;
  }
  ~StageMovieTest() override {
    // Players go before the clock and the host they run on.
    scene_.reset();
  }

  // The frame thread's loop for `ms` milliseconds: the clock, the movie
  // threads, queued messages, phases.
  void Step(uint32_t ms) {
    for (uint32_t i = 0; i < ms; ++i) {
      clock_.Advance(1);
      CThread::WaitForIdleThreads();
      scene_->Manager().DeliverMessages();
      scene_->Manager().TickLayers();
    }
  }
  CBackGroundManager* Bg(CAdvStageLayer* stage) { return stage->GetBackGround(); }
  CBackGroundSprite* Shown(CAdvStageLayer* stage) { return Bg(stage)->GetSlot(Bg(stage)->GetCurrent()); }

  ScopedFakeHost fake_;
  bool ok_ = false;
};

// Over a zoomed camera the movie covers the screen all the same; it
// cross-fades in over the background like a picture, plays, and a second
// later shows the same picture again.
TEST_F(StageMovieTest, MoviePlaysUnpannedAndLoops) {
  ASSERT_TRUE(ok_);
  Send(ADVMSG_CG_BG, 1, "bg_a cut");
  Step(1);
  Send(ADVMSG_CAMERA, 1, "600 300 400 0");
  Send(ADVMSG_BGMOVIE, 1, "wave");
  EXPECT_EQ(Bg(stage_)->GetPicturePath(), ".\\ADV\\Picture.pak|movie|wave.mpg");
  EXPECT_FLOAT_EQ(Bg(stage_)->GetBaseScale(), 0.0f);
  EXPECT_EQ(Bg(stage_)->GetFillColour(), -1);
  Step(125);
  EXPECT_TRUE(Golden("stage_bgmovie_fade_half"));
  Step(295);
  EXPECT_FALSE(stage_->IsBusy());
  CBackGroundSprite* slot = Shown(stage_);
  ASSERT_NE(slot, nullptr);
  ASSERT_NE(slot->GetMovie(), nullptr);
  EXPECT_EQ(slot->GetPicture(), nullptr);
  EXPECT_TRUE(slot->GetMovie()->GetLoop());
  LayerRect r;
  slot->GetMovie()->GetRect(r);
  EXPECT_EQ(r, (LayerRect{0, 0, 1024, 576}));
  EXPECT_TRUE(Golden("stage_bgmovie_420ms"));
  const std::vector<uint32_t> first = Shot();
  Step(200);
  EXPECT_NE(Shot(), first) << "the movie plays";
  // Each round restarts a tick or two after its end, so a picture of the
  // middle of a 40 ms picture is taken.
  Step(800);
  EXPECT_EQ(Shot(), first) << "a round later";
}

TEST_F(StageMovieTest, MovieFollowsTheMusicVolume) {
  ASSERT_TRUE(ok_);
  Send(ADVMSG_BGMOVIE, 1, "wave cut");
  Step(1);
  ASSERT_NE(Shown(stage_)->GetMovie(), nullptr);
  EXPECT_EQ(Shown(stage_)->GetMovie()->GetPlayer()->GetVolume(), ConfigSettings{}.musicVolume);
  TempDir saveRoot;  // the settings are written where they are kept
  SetSaveRoot(saveRoot.path());
  auto* info = new CInfoLayer(scene_->Root());
  info->Settings().musicVolume = -2500;
  Step(1);
  EXPECT_EQ(Shown(stage_)->GetMovie()->GetPlayer()->GetVolume(), -2500);
  EXPECT_EQ(Shown(stage_)->GetMovieVolume(), -2500);
  // A new movie starts at the volume of the moment.
  info->Settings().musicVolume = -700;
  Send(ADVMSG_BGMOVIE, 1, "wave cut");
  EXPECT_EQ(Bg(stage_)->GetSlot(Bg(stage_)->GetIncoming())->GetMovie()->GetPlayer()->GetVolume(), -700);
  delete info;
  SetSaveRoot("");
}

TEST_F(StageMovieTest, MovieThatCannotPlayShowsOneBoxAndKeepsThePicture) {
  ASSERT_TRUE(ok_);
  std::vector<std::string> boxes;
  fake_.host.modalBody = [&](int) {
    CFrameLayer* box = scene_->Root()->FindChild(997);
    boxes.push_back(box && box->FindChild(2) ? box->FindChild(2)->GetName() : "?");
    fake_.host.EndModalLoop();
  };
  const struct {
    const char* name;
    std::vector<std::string> systemMessages;  // the player's own
  } cases[] = {{"missing", {}}, {"broken", {"Error.: Movie Texture Initialize Function Error."}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Send(0x100, 0, nullptr);
    Send(ADVMSG_CG_BG, 1, "bg_a cut");
    Step(1);
    const std::vector<uint32_t> before = Shot();
    boxes.clear();
    fake_.host.messages.clear();
    Send(ADVMSG_BGMOVIE, 1, c.name);
    EXPECT_EQ(boxes, (std::vector<std::string>{kMovieFailed}));
    EXPECT_EQ(fake_.host.messages, c.systemMessages);
    EXPECT_FALSE(stage_->IsBusy());
    EXPECT_EQ(Bg(stage_)->GetPicturePath(), ".\\ADV\\Picture.pak|BG|bg_a.png");
    EXPECT_EQ(Bg(stage_)->GetChildCount(), 1);
    Step(300);
    EXPECT_EQ(Shot(), before);
  }
}

// A background, a reset or a fill takes the movie's place and closes it; a
// saved stage brings the movie back, playing from its start.
TEST_F(StageMovieTest, ReplacedResetAndSavedMovieBackgrounds) {
  ASSERT_TRUE(ok_);
  const struct {
    const char* what;
    int code;
    const char* text;
  } replacements[] = {{"picture", ADVMSG_CG_BG, "bg_b cut"},
                      {"fill", ADVMSG_CG, "red"},
                      {"movie", ADVMSG_BGMOVIE, "wave cut"},
                      {"reset", 0x100, nullptr}};
  for (const auto& c : replacements) {
    SCOPED_TRACE(c.what);
    Send(0x100, 0, nullptr);
    Send(ADVMSG_BGMOVIE, 1, "wave cut");
    Step(100);
    CMovieTextureTestLayer* movie = Shown(stage_)->GetMovie();
    ASSERT_NE(movie, nullptr);
    ASSERT_TRUE(movie->GetPlayer()->IsGraphRunning());
    Send(c.code, 1, c.text);
    Step(1);
    EXPECT_FALSE(stage_->IsBusy());
    const bool kept = Shown(stage_) && Shown(stage_)->GetMovie() == movie;
    EXPECT_FALSE(kept) << "the old movie layer is gone";
  }

  Send(0x100, 0, nullptr);
  Send(ADVMSG_CAMERA, 1, "600 300 400 0");
  Send(ADVMSG_BGMOVIE, 1, "wave cut");
  Step(50);
  std::vector<uint8_t> block;
  stage_->WriteBlock(block);
  Send(0x100, 0, nullptr);
  auto* fresh = new CAdvStageLayer(scene_->Root(), 2, "AdvStageLayer2");
  size_t pos = 0;
  ASSERT_TRUE(fresh->ReadBlock(block, pos, true));
  EXPECT_EQ(pos, block.size());
  EXPECT_FALSE(fresh->IsBusy());
  EXPECT_EQ(Bg(fresh)->GetPicturePath(), ".\\ADV\\Picture.pak|movie|wave.mpg");
  EXPECT_FLOAT_EQ(Bg(fresh)->GetBaseScale(), 0.0f);
  ASSERT_NE(Shown(fresh), nullptr);
  ASSERT_NE(Shown(fresh)->GetMovie(), nullptr);
  EXPECT_TRUE(Shown(fresh)->GetMovie()->GetPlayer()->IsGraphRunning());
  stage_->SetVisible(false);
  Step(420);
  EXPECT_TRUE(Golden("stage_bgmovie_420ms")) << "as shown 420 ms into the movie";
}

}  // namespace
}  // namespace velmora::test
