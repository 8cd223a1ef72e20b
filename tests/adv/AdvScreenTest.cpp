// The story screen: its children, advancing, auto waits, window modes and
// the backlog, speakers, the save block, reset, scene end and the phases.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "AdvScreenFixture.h"
#include "adv/AdvSelectMan.h"
#include "adv/AdvStageLayer.h"
#include "adv/MessageFrame.h"
#include "adv/NamePlate.h"
#include "adv/WaitCursor.h"
#include "layer/FillLayer.h"
#include "platform/ByteOrder.h"
#include "platform/TextEncoding.h"
#include "platform/Window.h"
#include "scenario/GameData.h"
#include "scenario/ScenarioCompile.h"
#include "scenario/ScenarioHost.h"
#include "scenario/ScenarioInterpreter.h"

namespace velmora {
namespace {

// Two bytes that the text layer counts as one glyph; AutoWaits relies on this when it checks
// Glyphs().size() against the count given to Repeat.
const std::string kA = "\x82\xA0";  // あ

// Returns s joined to itself n times, and an empty string when n is zero or less because the loop
// never runs. For example, Repeat(kA, 3) is six bytes and three glyphs.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The tests reach the screen, manager, context, clock and helpers such as Send, Page, Tick and
// TickAt through the fixture base. Each test starts from that fixture's fresh screen.
class AdvScreenTest : public ::testing::Test, public test::AdvScreenFixture {};

TEST_F(AdvScreenTest, BuildsItsChildrenInOrderWithTheWindowHidden) {
  EXPECT_EQ(manager_->GetId(), kIdAdvManager);
  EXPECT_STREQ(manager_->GetName(), "CAdvScreen_Manager");
  EXPECT_STREQ(screen_->GetName(), "CAdvScreen");
  EXPECT_EQ(screen_->GetId(), 0);
  std::vector<int> ids;
  for (int i = 0; i < screen_->GetChildCount(); ++i) ids.push_back(screen_->GetChildAt(i)->GetId());
  // The ids are listed in child order, not sorted: 8 and 7 come before 5. A change in the order
  // children are built shows up here.
  EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 4, 8, 7, 5, 9}));
  EXPECT_STREQ(screen_->Stage(0)->GetName(), "AdvStageLayer1");
  EXPECT_STREQ(screen_->Stage(1)->GetName(), "AdvStageLayer2");
  EXPECT_EQ(screen_->ActiveStage(), screen_->Stage(0));
  EXPECT_TRUE(screen_->Stage(0)->IsVisible());
  EXPECT_FALSE(screen_->Stage(1)->IsVisible());
  EXPECT_FALSE(screen_->WaitCursor()->IsVisible());
  EXPECT_FALSE(screen_->LogScreen()->IsVisible());
  EXPECT_EQ(screen_->NamePlate()->GetOpacity(), 0);
  EXPECT_EQ(screen_->GetWindowMode(), CAdvScreen::kWindowHidden);
  // The window starts hidden, and its fade-out phase is already running at construction.
  EXPECT_TRUE(Running(screen_, CAdvScreen::kPhaseFadeOut));
  EXPECT_EQ(screen_->StageFadeTime(), 500);
  EXPECT_EQ(screen_->WindowOpacity(), 128);
  EXPECT_EQ(screen_->Volume(0), Settings().musicVolume);
  EXPECT_EQ(screen_->Volume(2), Settings().seVolume);
  EXPECT_EQ(AppContext().storyScreenManager, manager_->Partner());
}

// Advance (a click, Enter, the wheel, skip and fast-forward): what it does
// in each state.
TEST_F(AdvScreenTest, AdvanceDecisions) {
  // One advance situation. The flags say what is set up before the click, and runs, modeAfter and
  // the two hurry flags say what should follow.
  struct Case {
    const char* name;
    int mode;  // window mode before the click
    bool revealing, stageFading, locked, fastForward;
    bool runs;  // the interpreter may run on
    int modeAfter;
    bool textHurried, screenHurried;
  };
  // Mode 0 is shown, 1 hidden and 2 backlog. Under fast-forward a locked screen still lets the
  // interpreter run, but the window mode and the hurry flags stay as they were.
  const Case cases[] = {
      {"a shown, complete page goes on", 0, false, false, false, false, true, 0, false, false},
      {"fast-forward on a complete page goes on", 0, false, false, false, true, true, 0, false, false},
      {"a page still appearing is completed", 0, true, false, false, false, false, 0, true, false},
      {"a stage fade is hurried", 0, false, true, false, false, false, 0, false, true},
      {"both at once", 0, true, true, false, false, false, 0, true, true},
      {"a hidden window is shown first", 1, false, false, false, false, false, 0, false, false},
      {"an open backlog is closed first", 2, false, false, false, false, false, 0, false, false},
      {"a locked screen ignores the click", 1, false, false, true, false, false, 1, false, false},
      {"a locked screen runs on under fast-forward", 1, true, false, true, true, true, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset, clearing the run hurry, unlocking and clearing the text bring every case back to the
    // same start, whatever the previous case left behind.
    Send(ADVMSG_RESET);
    Send(ADVMSG_SET_RUN, 0);  // no hurry left
    Send(ADVMSG_WINDOWHIDE, 0, "0");
    Send(ADVMSG_CLEAR_TEXT);
    // After the resets the window is hidden, so it is shown only for mode 0 and mode 2.
    if (c.mode != 1) screen_->ShowWindow();
    // An empty backlog does not open (see WindowModesAndBacklogSteps), so one page is written and
    // cleared first to give it an entry.
    if (c.mode == 2) {
      Send(ADVMSG_TEXT, 0, "old");
      Send(ADVMSG_CLEAR_TEXT);
      screen_->OpenBacklog();
    }
    ASSERT_EQ(screen_->GetWindowMode(), c.mode);
    screen_->TextLayer()->AppendText(kA.c_str());
    // Sent to the text layer itself, so the page is still appearing when the advance arrives,
    // rather than being completed at once.
    if (c.revealing) screen_->TextLayer()->SendMessage(ADVMSG_WAIT_CLICK, 0, 0);
    // An empty word starts a stage fade-in with the current fade time.
    if (c.stageFading) Send(ADVMSG_ADVSTAGESHOW, 0, "");
    // The word "1" locks reading input. Unlocking with "0" at the start of each case undoes it.
    if (c.locked) Send(ADVMSG_WINDOWHIDE, 0, "1");
    // Holding Ctrl is fast-forward. It is released again after the checks so the next case does
    // not inherit it.
    Key(platform::VK_CONTROL, c.fastForward);
    // The context is paused before the advance, so an unpaused context afterwards means the
    // advance let the interpreter run.
    context_->paused = true;

    Send(ADVMSG_ADVANCE);

    EXPECT_EQ(!context_->paused, c.runs);
    EXPECT_EQ(screen_->GetWindowMode(), c.modeAfter);
    EXPECT_EQ(screen_->TextLayer()->IsHurrying(), c.textHurried);
    EXPECT_EQ(screen_->IsHurry(), c.screenHurried);
    Key(platform::VK_CONTROL, false);
    // Finishes any page still appearing and stops the stage fade, so no hurry or fade carries into
    // the next case.
    screen_->TextLayer()->SendMessage(ADVMSG_HURRY, 0, 0);
    screen_->StopPhase(CAdvScreen::kPhaseStageShow);
  }
}

// Auto mode: n x perChar + base after the page is shown, never while a
// stage fade runs.
TEST_F(AdvScreenTest, AutoWaits) {
  // speed is the auto-speed setting, glyphs the page length and waitMs the expected delay from
  // showing the page to the story running on.
  struct Case {
    int speed, glyphs, waitMs;
    bool stageFading;
  };
  // Speed 0 waits 300 ms a glyph plus 5000 ms, speed 5 waits 65 ms plus 500 ms, speed 9 waits 10
  // ms plus 100 ms, and speed 10 waits nothing. For example, speed 5 with three glyphs gives 3 x
  // 65 + 500 = 695 ms. With a stage fade running, the time passes but the story stays paused.
  const Case cases[] = {
      {0, 3, 3 * 300 + 5000, false},
      {5, 3, 3 * 65 + 500, false},
      {5, 0, 500, false},
      {10, 4, 0, false},
      {9, 10, 10 * 10 + 100, false},
      {5, 3, 3 * 65 + 500, true},
      // Speeds outside 0-10 (a damaged setting) count as the nearest end.
      {15, 4, 0, false},
      {-3, 1, 300 + 5000, false},
  };
  // With text speed 0 the whole page appears in the same call. The auto wait is then counted from
  // the clock time set just before Page.
  Send(ADVMSG_TEXT_SPEED, 0);  // pages appear at once
  screen_->OnCommand(ADVCMD_AUTO, 1, 0);
  // Each case moves the clock on by 100000 ms, so no wait or fade from an earlier case can end
  // inside a later one.
  uint32_t now = 20000;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed << ", " << c.glyphs << " glyphs");
    Settings().autoSpeed = c.speed;
    Send(ADVMSG_CLEAR_TEXT);
    screen_->ShowWindow();
    if (c.stageFading) {
      // A fade time of a million ms keeps the stage fade running well past every wait in the
      // table.
      Send(ADVMSG_ADVSTAGEFADETIME, 0, "1000000");
      Send(ADVMSG_ADVSTAGESHOW, 0, "");
    }
    context_->paused = true;
    clock_.Set(now);
    Page(Repeat(kA, c.glyphs));
    ASSERT_EQ(static_cast<int>(screen_->TextLayer()->Glyphs().size()), c.glyphs);
    ASSERT_TRUE(Running(screen_, CAdvScreen::kPhaseAuto));
    // A zero wait has no instant before its end to test, so the still-paused check is made only
    // for positive waits.
    if (c.waitMs > 0) {
      TickAt(now + c.waitMs - 1);
      EXPECT_TRUE(context_->paused);
    }
    TickAt(now + c.waitMs);
    // The story runs on exactly when the wait is over and no stage fade holds it.
    EXPECT_EQ(context_->paused, c.stageFading);
    // Both phases are stopped so the next case starts with neither the fade nor the old auto
    // timer.
    screen_->StopPhase(CAdvScreen::kPhaseStageShow);
    screen_->StopPhase(CAdvScreen::kPhaseAuto);
    now += 100000;
  }
  // With auto mode off, even 100 s after a page the story stays paused.
  screen_->OnCommand(ADVCMD_AUTO, 0, 0);
  clock_.Set(now);
  context_->paused = true;
  Page(kA);
  TickAt(now + 100000);
  EXPECT_TRUE(context_->paused) << "auto mode off";
}

TEST_F(AdvScreenTest, BacklogStoreKeepsTheLast255NonEmptyPages) {
  // Texts, speakers and voices are kept as three parallel lists of the same length.
  BacklogStore store;
  // A page with empty text is dropped even when it has a speaker and a voice.
  store.Add("", "x", "y");
  EXPECT_EQ(store.Count(), 0);
  for (int i = 0; i < 255; ++i) store.Add("t" + std::to_string(i), "s", "v");
  EXPECT_EQ(store.Count(), 255);
  // The 256th page pushes out the oldest, t0, so the count stays at 255 and the front becomes t1.
  store.Add("t255", "s", "v");
  ASSERT_EQ(store.Count(), 255);
  EXPECT_EQ(store.texts.front(), "t1");
  EXPECT_EQ(store.texts.back(), "t255");
  EXPECT_EQ(store.speakers.size(), 255u);
  EXPECT_EQ(store.voices.size(), 255u);

  // Clearing a page stores it with its speaker and voice, unless the
  // backlog is open.
  screen_->ShowWindow();
  Send(ADVMSG_SPEAKER, 0, "hero");
  Send(ADVMSG_VOICE, 0, "v_ha001");
  Page("hello");
  // The first clear stores "hello" and empties the page. The second clear has nothing to store.
  Send(ADVMSG_CLEAR_TEXT);
  Send(ADVMSG_CLEAR_TEXT);  // an empty page is not stored
  ASSERT_EQ(screen_->Backlog().Count(), 1);
  EXPECT_EQ(screen_->Backlog().texts[0], "hello");
  EXPECT_EQ(screen_->Backlog().speakers[0], "hero");
  EXPECT_EQ(screen_->Backlog().voices[0], "v_ha001");
  // Storing the page also forgets its speaker and voice, so the next page starts without them.
  EXPECT_EQ(screen_->Speaker(), "");
  EXPECT_EQ(screen_->LastVoice(), "");
  // While the backlog is open, clearing a page stores nothing; the count stays at 1.
  screen_->OpenBacklog();
  Page("later");
  Send(ADVMSG_CLEAR_TEXT);
  EXPECT_EQ(screen_->Backlog().Count(), 1);
}

TEST_F(AdvScreenTest, WindowModesAndBacklogSteps) {
  // The fake log screen records every message it gets as a pair of code and value, and its top can
  // be set by the test.
  test::FakeLogScreen* log = InstallFakeLog();
  // A wheel step up normally opens the backlog, but with no stored pages no message reaches the
  // log.
  screen_->OnMouse(kMouseWheel, 1, 0, 0);
  EXPECT_TRUE(log->messages.empty()) << "an empty backlog does not open";
  // Right click: hide in mode 0, show in mode 1.
  screen_->ShowWindow();
  // Right click hides a shown window and starts the fade-out. Escape at 510 brings it back with a
  // fade-in.
  screen_->OnMouse(kMouseRightDown, 0, 0, 0);
  EXPECT_EQ(screen_->GetWindowMode(), CAdvScreen::kWindowHidden);
  EXPECT_TRUE(Running(screen_, CAdvScreen::kPhaseFadeOut));
  screen_->OnKey(kInputKeyDown, platform::VK_ESCAPE, 0);
  EXPECT_EQ(screen_->GetWindowMode(), CAdvScreen::kWindowShown);
  EXPECT_TRUE(Running(screen_, CAdvScreen::kPhaseFadeIn));

  // Two pages: the backlog opens at entry 0.
  for (const char* text : {"one", "two"}) {
    Page(text);
    Send(ADVMSG_CLEAR_TEXT);
  }
  screen_->OnMouse(kMouseWheel, 1, 0, 0);
  // Opening sends three messages in this order. The first pair carries the page count (2 here, 5
  // at 545), and the last carries the entry the view starts at.
  EXPECT_EQ(log->messages, (std::vector<std::pair<int, int>>{{0x11, 2}, {0x13, 0}, {0x10, 0}}));
  EXPECT_EQ(screen_->GetWindowMode(), CAdvScreen::kWindowBacklog);
  EXPECT_TRUE(log->IsVisible());
  EXPECT_FALSE(screen_->Choices()->IsEnabled());
  // Further down than count - 3 closes it.
  log->messages.clear();
  // Page Down moves the view further down than count - 3, which is -1 for two pages, so the
  // backlog closes and the window is shown again.
  screen_->OnKey(kInputKeyDown, platform::VK_NEXT, 0);
  EXPECT_EQ(log->messages, (std::vector<std::pair<int, int>>{{0x11, 2}, {0x14, 0}}));
  EXPECT_EQ(screen_->GetWindowMode(), CAdvScreen::kWindowShown);
  EXPECT_FALSE(log->IsVisible());
  // No choices on screen: nothing to give clicks back to.
  EXPECT_FALSE(screen_->Choices()->IsEnabled());

  // Five pages: it opens at count - 3 and steps down until the top reaches it.
  for (const char* text : {"three", "four", "five"}) {
    Page(text);
    Send(ADVMSG_CLEAR_TEXT);
  }
  log->messages.clear();
  // With five pages the backlog opens at entry 5 - 3 = 2, which the last message and BacklogTop
  // both report.
  screen_->OnCommand(ADVCMD_BACKLOG_UP, 0, 0);
  EXPECT_EQ(log->messages.back(), std::make_pair(0x10, 2));
  EXPECT_EQ(screen_->BacklogTop(), 2);
  // The fake reports top 1, above the start entry 2, so a wheel step down moves the view rather
  // than closing the backlog.
  log->top = 1;
  log->messages.clear();
  screen_->OnMouse(kMouseWheel, -1, 0, 0);
  EXPECT_EQ(log->messages, (std::vector<std::pair<int, int>>{{0x11, 5}, {0x14, 0}, {0x12, 0}}));
  EXPECT_EQ(screen_->GetWindowMode(), CAdvScreen::kWindowBacklog);
  // A right click in the backlog shows the window.
  screen_->OnMouse(kMouseRightDown, 0, 0, 0);
  EXPECT_EQ(screen_->GetWindowMode(), CAdvScreen::kWindowShown);

  // The right-click option 1 toggles read-skip; a key ends it.
  Settings().rightClickAction = 1;
  screen_->OnMouse(kMouseRightDown, 0, 0, 0);
  EXPECT_TRUE(screen_->IsSkip());
  EXPECT_TRUE(screen_->Frame()->SkipIndicator());
  screen_->OnKey(kInputKeyDown, 'A', 0);
  EXPECT_FALSE(screen_->IsSkip());

  // A locked screen ignores reading input.
  Send(ADVMSG_WINDOWHIDE, 0, "1");
  EXPECT_TRUE(screen_->IsInputLocked());
  EXPECT_EQ(screen_->GetWindowMode(), CAdvScreen::kWindowHidden);
  log->messages.clear();
  screen_->OnMouse(kMouseRightDown, 0, 0, 0);
  screen_->OnMouse(kMouseWheel, 1, 0, 0);
  screen_->OnKey(kInputKeyDown, platform::VK_F2, 0);
  screen_->OnCommand(ADVCMD_SHOW_WINDOW, 0, 0);
  EXPECT_EQ(screen_->GetWindowMode(), CAdvScreen::kWindowHidden);
  EXPECT_FALSE(screen_->IsSkip());
  EXPECT_TRUE(log->messages.empty());
  Send(ADVMSG_WINDOWHIDE, 0, "0");
  EXPECT_FALSE(screen_->IsInputLocked());
}

TEST_F(AdvScreenTest, ReadingKeys) {
  // skipBefore and autoBefore set the modes before the key; the other flags are the expected modes
  // after it.
  struct Case {
    int key;
    bool skipBefore, autoBefore;
    bool skip, skipToChoice, autoAfter;
  };
  // F1 toggles auto, F2 starts read-skip and F3 starts skip-to-choice, which also turns skip on.
  // Escape ends auto, and any key during read-skip only ends the skip.
  const Case cases[] = {
      {platform::VK_F1, false, false, false, false, true},     {platform::VK_F1, false, true, false, false, false},
      {platform::VK_F2, false, false, true, false, false},     {platform::VK_F3, false, false, true, true, false},
      {platform::VK_F1, true, false, false, false, false},  // any key only ends read-skip
      {platform::VK_ESCAPE, false, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key);
    screen_->OnCommand(ADVCMD_SKIP, c.skipBefore ? 1 : 0, 0);
    screen_->OnCommand(ADVCMD_AUTO, c.autoBefore ? 1 : 0, 0);
    // The key is taken, with a result of 1, in every case, whether or not it changes a mode.
    EXPECT_EQ(screen_->OnKey(kInputKeyDown, c.key, 0), 1);
    EXPECT_EQ(screen_->IsSkip(), c.skip);
    EXPECT_EQ(screen_->IsSkipToChoice(), c.skipToChoice);
    EXPECT_EQ(screen_->IsAuto(), c.autoAfter);
    EXPECT_EQ(screen_->Frame()->AutoIndicator(), c.autoAfter);
  }
  EXPECT_EQ(screen_->GetWindowMode(), CAdvScreen::kWindowShown) << "F3 shows the window";
}

TEST_F(AdvScreenTest, SpeakerLookupAndColours) {
  // The first cast member gives a display name that is known to the lookup, together with the code
  // it should map to.
  const CastMember& heroine = kCast[0];
  const std::string name(heroine.displayName);
  // The lookup maps no name to "default", a cast member's display name to its code, and any other
  // name to "other". With nameColours at 0 every name maps to "default".
  EXPECT_EQ(screen_->SpeakerEntryCode(""), "default");
  EXPECT_EQ(screen_->SpeakerEntryCode(name), heroine.code);
  EXPECT_EQ(screen_->SpeakerEntryCode("stranger"), "other");
  Settings().nameColours = 0;
  EXPECT_EQ(screen_->SpeakerEntryCode(name), "default");
  Settings().nameColours = 1;

  struct Case {
    std::string speaker;
    std::string code;  // the colour entry it takes
    int enabled;
  };
  const Case cases[] = {{name, std::string(heroine.code), 1},
                        {name, std::string(heroine.code), 0},
                        {"stranger", "other", 1},
                        {"", "default", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speaker + " " + std::to_string(c.enabled));
    // Only the entry the speaker maps to takes the case's enabled flag; every other entry is
    // enabled, so only that entry decides the result.
    for (auto& entry : Settings().textColours) entry.enabled = entry.code == c.code ? c.enabled : 1;
    Send(ADVMSG_SPEAKER, 0, c.speaker.c_str());
    const int colour = static_cast<int>(info_->TextColour(c.code)->colour);
    EXPECT_EQ(screen_->TextColour1(), colour);
    // An enabled entry gives white as the second colour. A disabled one repeats the first colour.
    EXPECT_EQ(screen_->TextColour2(), c.enabled ? 0xFFFFFF : colour);
    EXPECT_EQ(screen_->NamePlate()->Speaker(), c.speaker);
  }
}

// Puts the screen into a state that differs from a fresh one everywhere the
// save block reaches.
void ChangeState(test::AdvScreenFixture& f) {
  // Red fill, active stage 1, a speaker and a page waiting for a click. Each of these differs from
  // what reset leaves, so a round trip that loses any of them fails.
  f.Send(ADVMSG_SETBASEFILL, 0, "Red");
  f.Send(ADVMSG_ACTIVEADVSTAGECHANGE, 0, "1");
  f.screen_->ActiveStage()->SetVisible(true);
  f.Send(ADVMSG_SPEAKER, 0, "hero");
  f.Send(ADVMSG_TEXT, 0, "saved text");
  // The page ends waiting for a click, so the load must put the story back into its pause.
  f.Send(ADVMSG_WAIT_CLICK);
}

TEST_F(AdvScreenTest, SaveBlockRoundTripsThroughAFile) {
  ChangeState(*this);
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  // Four bytes before and after the block check that save and load both start at the file's
  // current position and stop right at the end of the block.
  std::fputs("head", file);
  screen_->Broadcast(kBroadcastSave, 0, reinterpret_cast<LayerParam>(file));
  std::fputs("tail", file);

  Send(ADVMSG_RESET);
  Send(ADVMSG_SETBASEFILL, 0, "blue");
  ASSERT_EQ(screen_->ActiveStage(), screen_->Stage(0));
  // Unpausing first means the paused check after the load can only pass if the load restored the
  // pause.
  context_->paused = false;
  std::fseek(file, 4, SEEK_SET);
  screen_->Broadcast(kBroadcastLoad, 0, reinterpret_cast<LayerParam>(file));
  char tail[5] = {};
  EXPECT_EQ(std::fread(tail, 1, 4, file), 4u);
  EXPECT_STREQ(tail, "tail") << "the file is left right after the block";
  std::fclose(file);

  // "Red" is stored as 0xFF0000. The later "blue" fill is overwritten by the load.
  EXPECT_EQ(screen_->BaseFill()->GetColour(), 0xFF0000u);
  EXPECT_EQ(screen_->ActiveStage(), screen_->Stage(1));
  EXPECT_TRUE(screen_->Stage(1)->IsVisible());
  EXPECT_EQ(screen_->Speaker(), "hero");
  EXPECT_STREQ(screen_->TextLayer()->GetText(), "saved text");
  // "saved text" is ten single-byte characters, so ten glyphs are rebuilt from the loaded text.
  EXPECT_EQ(screen_->TextLayer()->Glyphs().size(), 10u);
  EXPECT_EQ(screen_->GetWindowMode(), CAdvScreen::kWindowShown);
  EXPECT_TRUE(context_->paused) << "the story waits for the next click";
  EXPECT_FALSE(screen_->IsRestoring());
}

// The block keeps no voice: a page loaded over a voiced one has none to
// replay, and the window's voice button is off as when it was saved.
TEST_F(AdvScreenTest, ALoadedPageHasNoVoiceToReplay) {
  ChangeState(*this);
  std::vector<uint8_t> block;
  screen_->WriteSaveBlock(block);
  // Stands for the frame's voice button (the fixture's frame has no layout).
  ASSERT_EQ(screen_->Frame()->FindChild(Velmora_CMessageFrame::kVoiceButton), nullptr);
  // Creates a child with the voice button's id so that the screen's enabling of that button can be
  // watched.
  auto* voiceButton = new CFrameLayer(screen_->Frame(), Velmora_CMessageFrame::kVoiceButton);
  Send(ADVMSG_CLEAR_TEXT);
  Send(ADVMSG_VOICE, 0, "v_ha001");
  Page("voiced");
  ASSERT_EQ(screen_->LastVoice(), "v_ha001");
  ASSERT_TRUE(voiceButton->IsEnabled());

  // pos is the read offset into the block; reading starts at its first byte.
  size_t pos = 0;
  ASSERT_TRUE(screen_->ReadSaveBlock(block, pos));
  EXPECT_STREQ(screen_->TextLayer()->GetText(), "saved text");
  EXPECT_EQ(screen_->LastVoice(), "");
  EXPECT_FALSE(voiceButton->IsEnabled());
}

TEST_F(AdvScreenTest, DamagedSaveBlocksAreRefusedAndChangeNothing) {
  ChangeState(*this);
  std::vector<uint8_t> block;
  screen_->WriteSaveBlock(block);
  // A block identical to a real one except that its text is 1024 bytes long, one over the
  // 1023-byte limit checked at 727.
  std::vector<uint8_t> longText;
  {
    Send(ADVMSG_CLEAR_TEXT);
    // 1024 bytes of text cannot come from the text layer: write the block by hand.
    screen_->WriteSaveBlock(longText);
    // The block of a screen after a clear ends with a 4-byte text length of zero, no text, and one
    // byte for the choices. lengthAt is therefore the offset of that length field. For example, a
    // 60-byte block gives 60 - 1 - 4 = 55.
    const size_t tail = 1;  // the choices' block of a screen without choices
    const size_t lengthAt = longText.size() - tail - 4;
    longText.resize(lengthAt);
    const std::string text(1024, 'x');
    // The length is written as a 4-byte field, followed by 1024 'x' bytes and then a zero byte for
    // the choices block.
    platform::PutField(longText, static_cast<uint32_t>(text.size()), 4);
    longText.insert(longText.end(), text.begin(), text.end());
    longText.push_back(0);
  }
  Send(ADVMSG_RESET);
  Send(ADVMSG_SETBASEFILL, 0, "blue");
  Page("kept");
  // The state set just before the reads. A refused block must leave every part of it in place.
  auto unchanged = [&](const std::string& what) {
    EXPECT_EQ(screen_->BaseFill()->GetColour(), 0x0000FFu) << what;
    EXPECT_EQ(screen_->ActiveStage(), screen_->Stage(0)) << what;
    EXPECT_STREQ(screen_->TextLayer()->GetText(), "kept") << what;
    EXPECT_EQ(screen_->Speaker(), "") << what;
  };
  // Every prefix shorter than the full block is refused, and pos stays at 0, so a failed read
  // consumes nothing.
  for (size_t cut = 0; cut < block.size(); ++cut) {
    size_t pos = 0;
    ASSERT_FALSE(screen_->ReadSaveBlock(std::span(block.data(), cut), pos)) << cut;
    EXPECT_EQ(pos, 0u);
  }
  unchanged("cut short");
  size_t pos = 0;
  EXPECT_FALSE(screen_->ReadSaveBlock(longText, pos));
  unchanged("text over 1023 bytes");
  pos = 0;
  // The full block is read, and pos ends exactly at its size.
  EXPECT_TRUE(screen_->ReadSaveBlock(block, pos));
  EXPECT_EQ(pos, block.size());
}

TEST_F(AdvScreenTest, ResetClearsBothStagesAndTheWindow) {
  ChangeState(*this);
  screen_->ShowWindow();
  Send(ADVMSG_VOICE, 0, "v_ha001");
  Send(ADVMSG_RESET);
  EXPECT_EQ(screen_->ActiveStage(), screen_->Stage(0));
  EXPECT_TRUE(screen_->Stage(0)->IsVisible());
  EXPECT_FALSE(screen_->Stage(1)->IsVisible());
  // Stage 1's opacity is back at 255 as well as hidden, so a later show does not begin from a
  // faded value.
  EXPECT_EQ(screen_->Stage(1)->GetOpacity(), 255);
  EXPECT_EQ(screen_->Speaker(), "");
  EXPECT_EQ(screen_->LastVoice(), "");
  EXPECT_STREQ(screen_->TextLayer()->GetText(), "");
  EXPECT_EQ(screen_->GetWindowMode(), CAdvScreen::kWindowHidden);
  EXPECT_FALSE(screen_->IsRestoring());
  // Broadcast 7 does the same.
  ChangeState(*this);
  // Broadcast 7 has the same effect as the reset message: the active stage goes back to stage 0.
  screen_->Broadcast(7, 0, 0);
  EXPECT_EQ(screen_->ActiveStage(), screen_->Stage(0));
}

TEST_F(AdvScreenTest, SceneEndCutsTheScreenStack) {
  // Uses the existing screen 0 if there is one, and otherwise builds one, so the history always
  // has a title screen at its bottom.
  auto* title = layers_->FindScreen(0);
  if (!title) title = new CScreenLayer(Root(), 0);
  auto* replay = new CScreenLayer(Root(), 14);
  auto* other = new CScreenLayer(Root(), 20);
  for (bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "nested" : "main");
    // The history is rebuilt for each pass, because the scene end cuts it.
    layers_->ScreenHistory() = {title, replay, other};
    screen_->OnCommand(ADVCMD_ACTIVATE, 0, 0);
    screen_->OnCommand(ADVCMD_AUTO, 1, 0);
    screen_->ShowWindow();
    Page("text");
    Send(ADVMSG_CLEAR_TEXT);
    context_->paused = true;
    if (nested) {
      auto child = std::make_unique<CScenarioContext>(nullptr);
      CScenarioContext* replayContext = child.get();
      // The child context becomes the nested one, and the scene end is then reported for that
      // child rather than for the main context.
      context_->SetNested(std::move(child));
      Send(ADVMSG_SCENE_END, 0, reinterpret_cast<const char*>(replayContext));
    } else {
      Send(ADVMSG_SCENE_END, 0, reinterpret_cast<const char*>(context_.get()));
    }
    // The end of the main scene cuts the history back to the title. A nested scene end keeps one
    // more screen and ends on the replay screen.
    EXPECT_EQ(layers_->ScreenHistory().back(), nested ? replay : title);
    EXPECT_EQ(layers_->ScreenHistory().size(), nested ? 2u : 1u);
    // A scene end also stops the main phase, turns auto off, empties the backlog, hides the window
    // and lets the context run.
    EXPECT_FALSE(Running(screen_, CAdvScreen::kPhaseMain));
    EXPECT_FALSE(screen_->IsAuto());
    EXPECT_EQ(screen_->Backlog().Count(), 0);
    EXPECT_FALSE(context_->paused);
    EXPECT_EQ(screen_->GetWindowMode(), CAdvScreen::kWindowHidden);
  }
}

// Stage fades: the time set applies to the next fade only, and a time of
// zero or less ends the fade at once.
TEST_F(AdvScreenTest, StageFades) {
  // fadeTime is the word sent before the fade, at is the ms after the start when opacity is read,
  // and running says whether a stage fade phase is still going.
  struct Case {
    const char* fadeTime;  // null: none set
    bool show;
    uint32_t at;
    int opacity;
    bool running;
  };
  // The default fade takes 500 ms. Halfway through, a show is at 255 x 250 / 500 = 127 and a hide
  // at 255 - 127 = 128. A 1000 ms time is at 127 after 500 ms. "0", "-5" and "x" all end the fade
  // at once.
  const Case cases[] = {
      {nullptr, true, 250, 127, true}, {nullptr, false, 250, 128, true}, {nullptr, true, 500, 255, false},
      {"1000", true, 500, 127, true},  {"0", true, 0, 255, false},       {"-5", false, 0, 255, false},
      {"x", true, 0, 255, false},
  };
  uint32_t now = 50000;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.fadeTime ? c.fadeTime : "-") << " at " << c.at);
    clock_.Set(now);
    if (c.fadeTime) Send(ADVMSG_ADVSTAGEFADETIME, 0, c.fadeTime);
    Send(c.show ? ADVMSG_ADVSTAGESHOW : ADVMSG_ADVSTAGEHIDE, 0, "");
    TickAt(now + c.at);
    EXPECT_EQ(screen_->ActiveStage()->GetOpacity(), c.opacity);
    EXPECT_EQ(Running(screen_, CAdvScreen::kPhaseStageShow) || Running(screen_, CAdvScreen::kPhaseStageHide),
              c.running);
    if (!c.running) {
      EXPECT_EQ(screen_->ActiveStage()->IsVisible(), c.show);
      // A fade time applies to one fade only, so after each finished fade the time is back at 500.
      EXPECT_EQ(screen_->StageFadeTime(), 500) << "the next fade takes 500 ms again";
    }
    // A tick far past every fade ends any fade still running before the next case starts 200000 ms
    // later.
    TickAt(now + 100000);
    now += 200000;
  }
  // A hurried fade ends at the next tick, and the hurry with it.
  clock_.Set(now);
  Send(ADVMSG_ADVSTAGEHIDE, 0, "");
  // The hurry ends the fade at the next tick, 1 ms later, and is cleared along with it.
  Send(ADVMSG_HURRY, 1);
  TickAt(now + 1);
  EXPECT_FALSE(screen_->ActiveStage()->IsVisible());
  EXPECT_FALSE(screen_->IsHurry());
}

TEST_F(AdvScreenTest, ShakeMovesTheScreenWithinAFallingAmplitudeAndEndsAtRest) {
  clock_.Set(1000);
  Send(ADVMSG_SHAKE);
  for (uint32_t g = 0; g < 500; g += 25) {
    TickAt(1000 + g);
    LayerPoint p;
    screen_->GetPos(p);
    // The allowed offset falls linearly from 50 to 0 over 500 ms. At g = 250, o is 25, so x and y
    // must lie in [-12, 13).
    const int o = 50 - static_cast<int>(g) * 50 / 500;
    EXPECT_GE(p.x, -(o / 2)) << g;
    EXPECT_LT(p.x, o - o / 2) << g;
    EXPECT_GE(p.y, -(o / 2)) << g;
    EXPECT_LT(p.y, o - o / 2) << g;
  }
  // At 500 ms the shake is over: the screen is back at (0, 0) and the shake phase has stopped.
  TickAt(1500);
  LayerPoint p;
  screen_->GetPos(p);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  EXPECT_FALSE(Running(screen_, CAdvScreen::kPhaseShake));
}

TEST_F(AdvScreenTest, ScriptWaitEndsAtItsTimeOrUnderFastForward) {
  clock_.Set(1000);
  context_->paused = false;
  // A wait of 300 ms from 1000 holds the story until 1300. At 1299 it is still paused.
  Send(ADVMSG_WAIT, 300);
  EXPECT_TRUE(context_->paused);
  TickAt(1299);
  EXPECT_TRUE(context_->paused);
  TickAt(1300);
  EXPECT_FALSE(context_->paused);
  Send(ADVMSG_WAIT, 300);
  // Held Ctrl ends the second wait at the next tick, 1 ms in, long before its 300 ms are up.
  Key(platform::VK_CONTROL, true);
  TickAt(1301);
  EXPECT_FALSE(context_->paused);
}

// The manager passes the window buttons on as commands and everything else
// as messages; shown, it becomes the interpreter's partner.
TEST_F(AdvScreenTest, ManagerRoutesAndRegisters) {
  // Clearing the partner first shows that SetVisible(true) registers it again, together with the
  // manager and the key focus.
  AppContext().storyScreenManager = nullptr;
  manager_->SetVisible(true);
  EXPECT_EQ(AppContext().storyScreenManager, manager_->Partner());
  EXPECT_EQ(layers_->GetAdvManager(), manager_);
  EXPECT_EQ(layers_->GetKeyFocus(), manager_);
  manager_->SendMessage(ADVCMD_SKIP, 1, 0);
  EXPECT_TRUE(screen_->IsSkip());
  manager_->SendMessage(ADVCMD_SKIP_TO_CHOICE, 0, 0);
  EXPECT_TRUE(screen_->IsSkipToChoice());
  manager_->SendCommand(ADVCMD_ACTIVATE, 0, 0);
  EXPECT_TRUE(Running(screen_, CAdvScreen::kPhaseMain));
  // Skip was turned on by the message at 870. As a command, SKIP is not passed on, so skip stays
  // on.
  manager_->SendCommand(ADVCMD_SKIP, 0, 0);  // not a command the manager passes on
  EXPECT_TRUE(screen_->IsSkip());
  std::vector<int32_t> seen;
  // The tap records the code of every story message, in the order the interpreter sends them.
  SetAdvMessageTap([&seen](int32_t code, int32_t, const void*) { seen.push_back(code); });
  // A movie without a movie screen is over at once: the story goes on.
  auto image = std::make_unique<CScenarioCompile>();
  test::TempDir dir;
  // One label, a movie command and a one-glyph page.
  test::WriteFile(dir / "main.txt", "start:\n&movie op;\n" + kA + "\n\n");
  image->SetErrorLogPath("");
  ASSERT_TRUE(image->Compile(dir / "main.txt"));
  SetContext(std::move(image));
  // The first tick plays the movie. With no movie screen it ends at once, so the story is not left
  // paused.
  Tick();
  EXPECT_FALSE(context_->paused);
  Tick();
  EXPECT_EQ(screen_->TextLayer()->GetText(), kA + "\n");
  // The page arrives as two TEXT messages, followed by the wait for a click.
  EXPECT_EQ(seen, (std::vector<int32_t>{ADVMSG_MOVIE, ADVMSG_TEXT, ADVMSG_TEXT, ADVMSG_WAIT_CLICK}));
  SetAdvMessageTap(nullptr);
  manager_->SetVisible(false);
  EXPECT_NE(layers_->GetKeyFocus(), manager_);
}

// Read-skip goes through pages read before and stops where unread text
// begins; skip-to-choice ends with it.
TEST_F(AdvScreenTest, ReadSkipStopsAtUnreadText) {
  test::TempDir dir;
  // Four one-glyph pages, each followed by a blank line.
  const std::string pages[] = {kA, "\x82\xA2", "\x82\xA4", "\x82\xA6"};  // あいうえ
  test::WriteFile(dir / "main.txt",
                  "start:\n" + pages[0] + "\n\n" + pages[1] + "\n\n" + pages[2] + "\n\n" + pages[3] + "\n\n");
  auto image = std::make_unique<CScenarioCompile>();
  image->SetErrorLogPath("");
  ASSERT_TRUE(image->Compile(dir / "main.txt"));
  SetContext(std::move(image));
  ScenarioLabel* label = context_->Image().FindLabel("main@start");
  ASSERT_NE(label, nullptr);
  // With a read count of 2 the first pages count as read. The skip is expected to stop with the
  // second page shown and the position at message 2.
  label->readCount = 2;
  Send(ADVMSG_TEXT_SPEED, 0);
  screen_->OnCommand(ADVCMD_ACTIVATE, 0, 0);
  screen_->OnCommand(ADVCMD_SKIP_TO_CHOICE, 0, 0);
  // At most 20 ticks, so a skip that never stops fails the checks below instead of hanging.
  for (int i = 0; i < 20 && screen_->IsSkip(); ++i) Tick();
  EXPECT_FALSE(screen_->IsSkip());
  EXPECT_FALSE(screen_->IsSkipToChoice());
  EXPECT_EQ(screen_->TextLayer()->GetText(), pages[1] + "\n");
  EXPECT_EQ(screen_->ScenarioPosition(), "main@start[2]");
  EXPECT_TRUE(context_->paused);
  // In skip mode "all text" it goes on through unread pages, one a frame.
  Settings().skipReadOnly = 0;
  screen_->OnCommand(ADVCMD_SKIP, 1, 0);
  Tick();
  Tick();
  EXPECT_TRUE(screen_->IsSkip());
  EXPECT_EQ(screen_->TextLayer()->GetText(), pages[2] + "\n");
}

// Commands from the window buttons and the movie screen.
TEST_F(AdvScreenTest, WindowCommands) {
  // Settings, save and load turn the reading modes off; their screens are
  // still placeholders here, so nothing else happens.
  for (int command : {ADVCMD_CONFIG, ADVCMD_SAVE, ADVCMD_LOAD}) {
    SCOPED_TRACE(command);
    for (bool locked : {false, true}) {
      // Each pass first unlocks, so that skip and auto can be turned on, and then sets the lock
      // for the case.
      Send(ADVMSG_WINDOWHIDE, 0, "0");
      screen_->OnCommand(ADVCMD_SKIP, 1, 0);
      screen_->OnCommand(ADVCMD_AUTO, 1, 0);
      Send(ADVMSG_WINDOWHIDE, 0, locked ? "1" : "0");
      manager_->SendMessage(command, 0, 0);
      // When unlocked, the command turns both modes off. When locked, it is ignored and both stay
      // on. No screen is opened either way.
      EXPECT_EQ(screen_->IsSkip(), locked);
      EXPECT_EQ(screen_->IsAuto(), locked);
      EXPECT_EQ(layers_->GetCurrentScreen(), nullptr);
    }
  }
  Send(ADVMSG_WINDOWHIDE, 0, "0");
  screen_->ShowWindow();
  manager_->SendMessage(ADVCMD_HIDE_WINDOW, 0, 0);
  EXPECT_EQ(screen_->GetWindowMode(), CAdvScreen::kWindowHidden);
  manager_->SendMessage(ADVCMD_SHOW_WINDOW, 0, 0);
  EXPECT_EQ(screen_->GetWindowMode(), CAdvScreen::kWindowShown);

  // The end of a movie resumes the story now or, with a2 set, when the
  // screen is shown again.
  for (bool later : {false, true}) {
    SCOPED_TRACE(later);
    context_->paused = true;
    screen_->ShowWindow();
    // a2 set to 1 keeps the story paused until the next activate. With 0 it runs on at once.
    // Either way the resume stays pending until ACTIVATE.
    manager_->SendCommand(ADVCMD_MOVIE_END, 0, later ? 1 : 0);
    EXPECT_EQ(screen_->GetWindowMode(), CAdvScreen::kWindowHidden);
    EXPECT_EQ(context_->paused, later);
    EXPECT_TRUE(screen_->IsResumePending());
    manager_->SendCommand(ADVCMD_ACTIVATE, 0, 0);
    EXPECT_FALSE(context_->paused);
    EXPECT_FALSE(screen_->IsResumePending());
    // Deactivate stops the main phase and disables the screen.
    manager_->SendCommand(ADVCMD_DEACTIVATE, 0, 0);
    EXPECT_FALSE(Running(screen_, CAdvScreen::kPhaseMain));
    EXPECT_FALSE(screen_->IsEnabled());
  }

  // A new font face reaches the settings and the text.
  screen_->Broadcast(kBroadcastFontFace, 0, reinterpret_cast<LayerParam>("Face"));
  EXPECT_EQ(screen_->FontFace(), "Face");
  EXPECT_EQ(Settings().fontFace, "Face");
}

class RecordingDialogs : public IScenarioDialogs {
 public:
  // Registers itself as the story's dialogs for its lifetime and clears the registration on
  // destruction, so only one instance should exist at a time.
  RecordingDialogs() { AppContext().scenarioDialogs = this; }
  ~RecordingDialogs() override { AppContext().scenarioDialogs = nullptr; }
  // Each box is recorded as "design:text", so a test can compare both parts in one string.
  void ShowMessageBox(std::string_view design, std::string_view text) override {
    boxes.emplace_back(std::string(design) + ":" + std::string(text));
  }
  // Alerts are ignored. Only message boxes are recorded.
  void ShowAlert(std::string_view, std::string_view) override {}
  std::vector<std::string> boxes;
};

// A sound effect or a stage mask that cannot be loaded is reported and the
// story goes on.
TEST_F(AdvScreenTest, MissingEffectsAndMasksAreReported) {
  RecordingDialogs dialogs;
  Send(ADVMSG_SE, 0, "bell");
  Send(ADVMSG_ADVSTAGESETALPHAMASK, 0, "nomask");
  // An empty mask name clears the mask and reports nothing, which is why only two boxes are
  // expected.
  Send(ADVMSG_ADVSTAGESETALPHAMASK, 0, "");  // clearing needs no picture
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  // The box names the sound archive path that was tried, with the SE folder and a .wav suffix
  // added to "bell".
  EXPECT_EQ(dialogs.boxes[0], "mbyes:load fiald.[.\\ADV\\Sound.pak|SE|bell.wav]\n");
  // Only the start of the mask message is compared.
  EXPECT_EQ(dialogs.boxes[1].substr(0, 14), "mbyes:ADVStage");
  EXPECT_FALSE(screen_->ActiveStage()->IsMaskFade());
}

// A window whose clipboard takes the text or refuses it.
class ClipboardWindow : public platform::Window {
 public:
  explicit ClipboardWindow(bool accepts) : accepts_(accepts) {}
  void SetTitle(const std::string&) override {}
  std::string GetTitle() const override { return ""; }
  void Show() override {}
  void Destroy() override {}
  platform::WindowRect GetMonitorRect() const override { return {0, 0, 1024, 576}; }
  bool SetFullScreen(bool, const platform::WindowRect&) override { return false; }
  void SetClientSize(int, int) override {}
  void SetMenu(const platform::Menu&) override {}
  void ShowMenuStrip(bool) override {}
  int ShowMessageBox(const std::string&, const std::string&, platform::MessageBoxButtons, platform::MessageBoxIcon,
                     bool) override {
    return platform::IDOK;
  }
  // Records every text it is given and returns whether this window accepts it, so a refusing
  // window still shows what was sent.
  bool SetClipboardText(const std::string& utf8) override {
    texts.push_back(utf8);
    return accepts_;
  }
  void* NativeHandle() const override { return nullptr; }
  void SetCursorPos(int, int) override {}
  std::vector<std::string> texts;

 private:
  bool accepts_;
};

// Numpad 0 puts the label's full name and the message index on the
// clipboard (as UTF-8) and says so; without a clipboard nothing happens.
TEST_F(AdvScreenTest, NumpadZeroCopiesScenarioPosition) {
  test::TempDir dir;
  test::WriteFile(dir / "main.txt", "start:\n" + kA + "\n\n" + kA + "\n\n");
  auto image = std::make_unique<CScenarioCompile>();
  image->SetErrorLogPath("");
  ASSERT_TRUE(image->Compile(dir / "main.txt"));
  SetContext(std::move(image));
  screen_->OnCommand(ADVCMD_ACTIVATE, 0, 0);
  Tick();
  // The expected clipboard text: the full label name followed by the current message index in
  // brackets.
  const std::string position = "main@start[" + std::to_string(context_->messageIndex) + "]";
  // The expected notice, converted from UTF-8 to Shift-JIS. The conversion must succeed for the
  // comparison to mean anything.
  const std::optional<std::string> notice = platform::Utf8ToSjis(
      "\xE3\x82\xAF\xE3\x83\xAA\xE3\x83\x83\xE3\x83\x97\xE3\x83\x9C\xE3\x83\xBC\xE3\x83\x89\xE3\x81\xB8"
      "\xE3\x82\xB7\xE3\x83\x8A\xE3\x83\xAA\xE3\x82\xAA\xE4\xBD\x8D\xE7\xBD\xAE\xE3\x82\x92"
      "\xE3\x82\xB3\xE3\x83\x94\xE3\x83\xBC\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F\xE3\x80\x82");
  ASSERT_TRUE(notice.has_value());

  // kAccepts and kRefuses use the fake clipboard window, kHeadless the fixture's own window, and
  // kNone no window at all.
  enum Kind { kAccepts, kRefuses, kHeadless, kNone };
  const struct Case {
    Kind kind;
    bool box;
  } cases[] = {{kAccepts, true}, {kRefuses, false}, {kHeadless, false}, {kNone, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "window kind " << c.kind);
    ClipboardWindow fake(c.kind == kAccepts);
    // The fake lives only inside this pass, so the window is put back at 1061 before any check can
    // end the pass.
    AppContext().window = c.kind == kHeadless ? static_cast<platform::Window*>(&window_)
                          : c.kind == kNone   ? nullptr
                                              : &fake;
    RecordingDialogs dialogs;
    EXPECT_EQ(screen_->OnKey(kInputKeyDown, platform::VK_NUMPAD0, 0), 1);
    AppContext().window = &window_;
    // Only the fake records clipboard texts. Whether it accepts or refuses, it gets the position
    // exactly once.
    if (c.kind == kAccepts || c.kind == kRefuses) {
      EXPECT_EQ(fake.texts, std::vector<std::string>{position});
    }
    // The notice box appears only when the clipboard accepted the text.
    if (c.box) {
      EXPECT_EQ(dialogs.boxes, std::vector<std::string>{"mbyes:" + *notice});
    } else {
      EXPECT_TRUE(dialogs.boxes.empty());
    }
  }
}

}  // namespace
}  // namespace velmora
