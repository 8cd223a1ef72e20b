// The logo, the title and the chapter cards over small fixture layouts: their
// timelines on a manual clock, fast-forward, the title's menus and clicks, and
// where each hands over to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "adv/EffectScreenFrameLayer.h"
#include "base/AppContext.h"
#include "layer/FillLayer.h"
#include "layer/LayerTestSupport.h"
#include "layer/PushButtonLayer.h"
#include "layer/SpriteLayer.h"
#include "platform/HeadlessWindow.h"
#include "platform/KeyCodes.h"
#include "platform/WindowMessages.h"
#include "scenario/GameData.h"
#include "scenario/ScenarioCompile.h"
#include "scenario/ScenarioContext.h"
#include "screens/CapterBandCard.h"
#include "screens/CapterOP.h"
#include "screens/LogoScreen.h"
#include "screens/TitleScreen.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

namespace velmora::test {
namespace {

// Screen.pak made from tests/screens/fixtures/Screen; the working folder is
// moved into it for the scope.
class ScreensGameFolder {
 public:
  // Builds Screen.pak only once per test process: the static directory and the static lambda run
  // on the first construction. Later fixtures reuse that folder and that result, so a failed build
  // makes every later ok() false without a retry. The constructor then saves the current directory
  // and moves into the pak's folder.
  ScreensGameFolder() {
    static TempDir dir;
    static bool made = [] {
      auto r = RunCommand({ToolPath(), "pak", "create", TestsDir() + "/screens/fixtures/Screen", dir / "Screen.pak"});
      EXPECT_EQ(r.exitCode, 0) << r.err;
      return r.exitCode == 0;
    }();
    ok_ = made;
    // getcwd with a null buffer and size 0 allocates a buffer that the caller frees. If the call
    // fails, previous_ stays empty and the destructor leaves the directory as it is.
    char* cwd = getcwd(nullptr, 0);
    if (cwd) {
      previous_ = cwd;
      free(cwd);
    }
    EXPECT_EQ(chdir(dir.path().c_str()), 0);
  }
  ~ScreensGameFolder() {
    // An empty previous_ means the starting directory was never read, so there is nowhere to go
    // back to.
    if (!previous_.empty()) {
      EXPECT_EQ(chdir(previous_.c_str()), 0);
    }
  }
  bool ok() const { return ok_; }

 private:
  std::string previous_;
  bool ok_ = false;
};

// Each test gets a headless window and a scenario context published through AppContext, a
// transition layer, and a visible story screen that is already current, so a screen's hand-over
// can be checked with RunningTo(). The destructor clears the AppContext pointers because they
// point at members of this fixture.
class GameScreensTest : public LayerTest {
 protected:
  GameScreensTest() : context_(std::make_unique<CScenarioCompile>()) {
    AppContext().window = &window_;
    AppContext().scriptContext = &context_;
    transition_ = new CEffectScreenFrameLayer(Root());
    // The story screen takes the title's story id; the title's start item and the chapter cards
    // both hand over to it.
    story_ = new CScreenLayer(Root(), Velmora_Title::kStoryScreenId);
    story_->SetVisible(true);
    manager_->SetCurrentScreen(story_);
  }
  ~GameScreensTest() override {
    AppContext().window = nullptr;
    AppContext().scriptContext = nullptr;
  }

  // clock_ and manager_ come from LayerTest. The clock moves first so that the tick sees the new
  // time.
  void Tick(uint32_t ms) {
    clock_.Advance(ms);
    manager_->TickLayers();
  }
  // Switches to `screen` with no time, as the story or the logo would.
  void ShowNow(CScreenLayer* screen) {
    // Effect 0 with duration 0, then a tick with no time passing, finishes the switch inside
    // ShowNow, so every timeline in the tests counts from zero. The ASSERTs only leave this
    // helper; the caller carries on after a failure.
    transition_->SetEffectKind(0);
    transition_->SetToScreen(screen);
    transition_->SetDuration(0);
    ASSERT_TRUE(transition_->StartTransition());
    Tick(0);
    ASSERT_FALSE(transition_->IsRunning());
  }
  void FastForward(bool held) {
    // Holding Control through the headless window is what the screens take as fast-forward. Tests
    // release it before they end.
    window_.Apply({0, held ? platform::HeadlessInputEvent::Kind::KeyDown : platform::HeadlessInputEvent::Kind::KeyUp,
                   platform::VK_CONTROL, 0});
  }
  // SpriteOf gives null when the child is not a sprite. Opacity and Pos use FindChild's result
  // directly, so the id must exist on that screen.
  CSpriteLayer* SpriteOf(CFrameLayer* screen, int id) { return dynamic_cast<CSpriteLayer*>(screen->FindChild(id)); }
  int Opacity(CFrameLayer* screen, int id) { return screen->FindChild(id)->GetOpacity(); }
  LayerPoint Pos(CFrameLayer* screen, int id) {
    LayerPoint p;
    screen->FindChild(id)->GetPos(p);
    return p;
  }

  // Members are built in declaration order, so the working folder changes before the window and
  // context exist, and it is restored only after they are destroyed.
  ScreensGameFolder game_;
  platform::HeadlessWindow window_;
  CScenarioContext context_;
  CEffectScreenFrameLayer* transition_;
  CScreenLayer* story_;
};

TEST_F(GameScreensTest, LogoHoldsFadesShrinksAndSwitchesToTheTitle) {
  ASSERT_TRUE(game_.ok());
  auto* logo = new Pelargo_LogoScreen(Root());
  auto* title = new CScreenLayer(Root(), Pelargo_LogoScreen::kTitleScreenId);
  CSpriteLayer* picture = SpriteOf(logo, 2);
  ASSERT_NE(picture, nullptr);
  // The 100 by 50 picture is centred on the 1024 by 576 screen, at (462, 263).
  EXPECT_EQ(Pos(logo, 2), (LayerPoint{(1024 - 100) / 2, (576 - 50) / 2}));
  // History is turned off first, to show that the logo turns it back on when it is shown.
  manager_->SetHistoryEnabled(false);
  ShowNow(logo);
  EXPECT_FLOAT_EQ(picture->GetMagnificationX(), 0.54f);
  EXPECT_TRUE(manager_->IsHistoryEnabled());

  Tick(2000);  // the hold ends, the fade starts
  Tick(1000);
  // Half-way through a 2000 ms fade: 255 - 127 = 128, with integer division.
  EXPECT_EQ(picture->GetOpacity(), 255 - 1000 * 255 / 2000);
  // The shrink runs from 0.54 to 0.50 over 4500 ms; 3000 ms in, it is about 0.5133.
  EXPECT_NEAR(picture->GetMagnificationX(), 0.54f - 0.04f * 3000 / 4500, 1e-5);
  Tick(1000);
  EXPECT_EQ(picture->GetOpacity(), 0);
  // The switch waits for 4500 ms: at 4499 ms nothing runs, and one more millisecond starts a 1000
  // ms transition to the title.
  Tick(499);
  EXPECT_FALSE(transition_->IsRunning());
  Tick(1);
  ASSERT_TRUE(transition_->IsRunning());
  EXPECT_EQ(transition_->RunningTo(), title);
  EXPECT_EQ(transition_->GetDuration(), 1000);
  EXPECT_FLOAT_EQ(picture->GetMagnificationX(), 0.50f);
}

TEST_F(GameScreensTest, FastForwardEndsEveryLogoStepButKeepsTheSwitch) {
  ASSERT_TRUE(game_.ok());
  auto* logo = new Pelargo_LogoScreen(Root());
  auto* title = new CScreenLayer(Root(), Pelargo_LogoScreen::kTitleScreenId);
  ShowNow(logo);
  FastForward(true);
  int ticks = 0;
  // The cap of 10 ticks stops the loop from spinning if fast-forward never starts the switch.
  while (!transition_->IsRunning() && ticks < 10) {
    Tick(1);
    ++ticks;
  }
  EXPECT_EQ(ticks, 1);  // hold, fade and pause end in the same tick
  EXPECT_EQ(transition_->RunningTo(), title);
  EXPECT_EQ(transition_->GetDuration(), 1000);
  EXPECT_EQ(SpriteOf(logo, 2)->GetOpacity(), 0);
  EXPECT_FLOAT_EQ(SpriteOf(logo, 2)->GetMagnificationX(), 0.50f);
  FastForward(false);
}

TEST_F(GameScreensTest, TitleEntranceLockedOrUnlockedExtras) {
  ASSERT_TRUE(game_.ok());
  auto* title = new Velmora_Title(Root());
  // RouteVariable(1) set to 1 unlocks the extras. Each pass shows the title afresh and returns to
  // the story at the end, so the next pass replays the entrance.
  for (int route : {0, 1}) {
    SCOPED_TRACE(route);
    context_.SetVariable(RouteVariable(1), route);
    ShowNow(title);
    EXPECT_FALSE(title->IsEnabled());
    EXPECT_EQ(title->ExtrasUnlocked(), route == 1);
    EXPECT_FALSE(title->FindChild(22)->IsVisible());
    EXPECT_FALSE(title->FindChild(18)->IsVisible());
    EXPECT_EQ(Opacity(title, 13), 0);
    Tick(500);
    // 500 ms into a 1000 ms fade-in: 500 * 255 / 1000 = 127.
    EXPECT_EQ(Opacity(title, 2), 500 * 255 / 1000);
    Tick(500);  // phase 0 ends, phase 1 begins
    // 1800 ms in, the entrance is over and the title takes input again.
    Tick(800);
    EXPECT_TRUE(title->IsEnabled());
    // 100 + 3 * 60 = 280.
    EXPECT_EQ(Pos(title, 13).x, 100 + 3 * 60);  // back at its base
    EXPECT_EQ(Opacity(title, 13), 255);
    // When locked, item 16 is still fading at 300 of its 600 ms (127); when unlocked, it is
    // already fully opaque.
    EXPECT_EQ(Opacity(title, 16), route == 1 ? 255 : 300 * 255 / 600);
    EXPECT_EQ(title->FindChild(34)->IsEnabled(), route == 1);
    EXPECT_TRUE(title->FindChild(31)->IsEnabled());
    // No file or settings screen in this tree: their items stay off.
    EXPECT_FALSE(title->FindChild(32)->IsEnabled());
    EXPECT_FALSE(title->FindChild(33)->IsEnabled());
    EXPECT_TRUE(title->FindChild(35)->IsEnabled());
    Tick(500);
    // A sine pulse with a 2000 ms quarter period: sin(pi/4) * 255 truncates to 180.
    EXPECT_EQ(Opacity(title, 3), static_cast<int>(std::sin(500 * M_PI / 2000) * 255));
    ShowNow(story_);
  }
  context_.SetVariable(RouteVariable(1), 0);
}

TEST_F(GameScreensTest, TitleHighlightsMenusStartAndExit) {
  ASSERT_TRUE(game_.ok());
  auto* title = new Velmora_Title(Root());
  context_.SetVariable(RouteVariable(0), 1);
  ShowNow(title);
  // Waits out the 1800 ms entrance before sending commands.
  Tick(1000);
  Tick(800);
  ASSERT_TRUE(title->IsEnabled());

  // Entering item 31 shows highlight 22, and leaving it hides the highlight again.
  title->SendCommand(31, kButtonEntered, 0);
  EXPECT_TRUE(title->FindChild(22)->IsVisible());
  EXPECT_FALSE(transition_->IsRunning());  // hovering switches nothing
  title->SendCommand(31, kButtonLeft, 0);
  EXPECT_FALSE(title->FindChild(22)->IsVisible());

  // Item 34 opens a submenu. The title ignores input for 400 ms while item 13 goes out and submenu
  // 18 comes in at 100 + 8 * 60 = 580.
  title->SendCommand(34, kButtonClicked, 0);
  EXPECT_FALSE(title->IsEnabled());
  Tick(400);
  EXPECT_TRUE(title->IsEnabled());
  EXPECT_EQ(Opacity(title, 13), 0);
  EXPECT_EQ(Opacity(title, 18), 255);
  EXPECT_EQ(Pos(title, 18).x, 100 + 8 * 60);
  EXPECT_FALSE(title->FindChild(31)->IsEnabled());
  EXPECT_FALSE(title->FindChild(36)->IsEnabled());  // no gallery yet
  EXPECT_TRUE(title->FindChild(39)->IsEnabled());
  // Item 39 closes the submenu, and the main items are back 400 ms later.
  title->SendCommand(39, kButtonClicked, 0);
  Tick(400);
  EXPECT_EQ(Opacity(title, 13), 255);
  EXPECT_EQ(Opacity(title, 18), 0);
  EXPECT_TRUE(title->FindChild(31)->IsEnabled());

  // Item 35 puts WM_CLOSE in the window's queue instead of switching screens.
  title->SendCommand(35, kButtonClicked, 0);
  platform::WindowMessage message;
  bool close = false;
  while (window_.PeekMessage(message, true)) close |= message.message == platform::WM_CLOSE;
  EXPECT_TRUE(close);

  // Item 31 starts a 2000 ms masked transition to the story.
  title->SendCommand(31, kButtonClicked, 0);
  ASSERT_TRUE(transition_->IsRunning());
  EXPECT_EQ(transition_->RunningTo(), story_);
  EXPECT_EQ(transition_->GetDuration(), 2000);
  EXPECT_EQ(transition_->GetMaskPath(), Velmora_Title::kStartMask);
  context_.SetVariable(RouteVariable(0), 0);
}

TEST_F(GameScreensTest, ChapterCardsPlayTheirStepsAndReturnToTheStory) {
  ASSERT_TRUE(game_.ok());
  auto* op = new Velmora_Capter_OP(Root());
  auto* first = new Velmora_Capter_1st(Root());
  auto* second = new Velmora_Capter_2nd(Root());
  // Child 5 of a band card is its coloured bar, and its colour is the card class's constant.
  auto* bar = dynamic_cast<CFillLayer*>(first->FindChild(5));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetColour(), Velmora_CapterBandCard::kBarColour);
  EXPECT_EQ(dynamic_cast<CFillLayer*>(second->FindChild(1))->GetColour(), 0xFF7934u);
  EXPECT_STREQ(op->GetName(), "Velmora_Capter_OP");

  for (CScreenLayer* card :
       {static_cast<CScreenLayer*>(op), static_cast<CScreenLayer*>(first), static_cast<CScreenLayer*>(second)}) {
    SCOPED_TRACE(card->GetName());
    // Every card starts with sprite 2 hidden and runs phase 0 for 2000 ms.
    ShowNow(card);
    EXPECT_EQ(Opacity(card, 2), 0);
    Tick(1000);
    if (card == op) {
      // At 1000 ms, the rotation is sin(pi/4) * 360, about 254.56.
      EXPECT_NEAR(SpriteOf(card, 2)->GetRotation(), std::sin(M_PI / 4) * 360, 0.01);
      EXPECT_EQ(Opacity(card, 8), 127);
    } else {
      LayerRect r;
      bar->GetRect(r);
      EXPECT_NEAR(SpriteOf(card, 3)->GetRotation(), std::sin(M_PI / 4) * 360, 0.01);
      card->FindChild(5)->GetRect(r);
      // The bar opens around y = 340 to a full height of 80, following the same sine. Half its
      // height is int(28.28) = 28, giving y from 312 to 368.
      const int half = static_cast<int>(std::sin(M_PI / 4) * 80 / 2);
      EXPECT_EQ(r, (LayerRect{0, 340 - half, 1024, 340 + half}));
    }
    Tick(1000);  // phase 0 ends
    Tick(750);
    if (card == op) {
      // The first letter, 750 ms into its rise: u = 0.5.
      EXPECT_EQ(Pos(card, 4).y, 200 + static_cast<int>(-400 * 0.5 + 700 * 0.25));
    } else {
      // Sprite 2 slides 200 to the right over 3000 ms, starting at x = -140; 750 ms in, it is at
      // -90.
      EXPECT_EQ(Pos(card, 2).x, 60 - 200 + 750 * 200 / 3000);
    }
    // Another 2500 ms brings each card to 5250 ms.
    for (int i = 0; i < 5; ++i) Tick(500);
    // Every sprite has appeared (on the OP card also 3 and 9).
    for (int id = 2; id <= (card == op ? 9 : 8); ++id) EXPECT_EQ(Opacity(card, id), 255) << id;
    EXPECT_FALSE(transition_->IsRunning());
    // By 9250 ms, the card has started its return: effect 6, 1000 ms, the return mask.
    Tick(4000);
    ASSERT_TRUE(transition_->IsRunning());
    EXPECT_EQ(transition_->RunningTo(), story_);
    EXPECT_EQ(transition_->GetEffectKind(), 6);
    EXPECT_EQ(transition_->GetDuration(), 1000);
    EXPECT_EQ(transition_->GetMaskPath(), Velmora_CapterCard::kReturnMask);
    Tick(1000);
    EXPECT_TRUE(story_->IsVisible());
    EXPECT_FALSE(card->IsVisible());
    EXPECT_EQ(manager_->GetCurrentScreen(), story_);
    // Once the transition ends, the story is current and nothing is left in the history.
    EXPECT_TRUE(manager_->ScreenHistory().empty());
  }
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

// The three cards drawn on the reference device a second and 2.75 seconds
// after they were shown, each scaled down by 8, in one strip.
TEST(ChapterCardGoldenTest, EachCardAtTwoTimes) {
  // The manual clock starts at 1000, and the scope makes it the clock the layers read. The folder
  // object is declared after it, so the directory is restored before the clock scope ends.
  platform::ManualClock clock{1000};
  platform::ScopedClock clockScope(clock);
  ScreensGameFolder game;
  ASSERT_TRUE(game.ok());
  ScopedLayerScene scene(0);
  auto* transition = new CEffectScreenFrameLayer(scene.Root());
  auto* story = new CScreenLayer(scene.Root(), Velmora_Title::kStoryScreenId);
  story->SetVisible(true);
  scene.Manager().SetCurrentScreen(story);
  CScreenLayer* cards[] = {new Velmora_Capter_OP(scene.Root()), new Velmora_Capter_1st(scene.Root()),
                           new Velmora_Capter_2nd(scene.Root())};
  // Each card is scaled down by 8, and the strip holds six such images side by side, two per card.
  constexpr int kSmallW = kScreenWidth / 8, kSmallH = kScreenHeight / 8;
  std::vector<uint32_t> strip(static_cast<size_t>(kSmallW) * 6 * kSmallH);
  std::vector<uint32_t> pixels;
  int slot = 0;
  for (CScreenLayer* card : cards) {
    transition->SetEffectKind(0);
    transition->SetToScreen(card);
    transition->SetDuration(0);
    ASSERT_TRUE(transition->StartTransition());
    scene.Manager().TickLayers();
    // The two steps add up to 1000 ms and 2750 ms after the card was shown.
    for (uint32_t step : {1000u, 1750u}) {
      clock.Advance(step);
      scene.Manager().TickLayers();
      ASSERT_TRUE(scene.Render(pixels));
      for (int y = 0; y < kSmallH; ++y) {
        for (int x = 0; x < kSmallW; ++x) {
          // Takes the pixel at the centre of each 8 by 8 block rather than an average, and forces
          // alpha to opaque so that only colour is compared. slot picks the strip's column.
          strip[static_cast<size_t>(y) * kSmallW * 6 + slot * kSmallW + x] =
              pixels[static_cast<size_t>(y * 8 + 4) * kScreenWidth + x * 8 + 4] | 0xFF000000u;
        }
      }
      ++slot;
    }
    // Back to the story before the next card.
    for (int i = 0; i < 12; ++i) {
      clock.Advance(1000);
      scene.Manager().TickLayers();
    }
    ASSERT_EQ(scene.Manager().GetCurrentScreen(), story);
  }
  EXPECT_TRUE(MatchesGoldenArgb("screens", "chapter_cards", strip.data(), kSmallW * 6, kSmallH, {2, 0.002}));
}

}  // namespace
}  // namespace velmora::test
