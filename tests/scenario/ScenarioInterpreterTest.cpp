/*
 * Drives the interpreter over scenario images, either compiled from one line of source or built
 * with ImageBuilder, and checks the messages a RecordingManager receives. RunScenario runs records
 * until one waits or the code ends, then returns true. It returns false when nothing runs: no
 * manager alive, a paused context, code already finished, or a step budget used up. ExecuteRecord
 * runs a single record and reports whether it waits. Further cases cover expressions, choices and
 * jumps, CG unlocks stored under the save root, the picture look-ahead, nested scene replays, the
 * map table and the message tap used for traces.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/AppContext.h"
#include "platform/Files.h"
#include "scenario/ProgressFiles.h"
#include "scenario/ScenarioInterpreter.h"
#include "scenario/ScenarioTestUtil.h"
#include "scenario/ScenarioTrace.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

using test::ImageBuilder;
using test::RecordingManager;
using test::SentMessage;

// The data text expected for messages that carry no text.
constexpr const char* kNull = "<null>";

// Compiles one line of scenario source followed by "&se next;" and runs it
// once: the messages sent until the first stop. A command that does not wait
// lets the next line and the END of the file run too.
std::vector<SentMessage> RunLine(const std::string& line) {
  test::TempDir dir;
  test::WriteFile(dir / "main.txt", line + "\n&se next;\n");
  // The image is handed to the context by unique_ptr, so it lives as long as the context.
  auto image = std::make_unique<CScenarioCompile>();
  image->SetErrorLogPath("");
  EXPECT_TRUE(image->Compile(dir / "main.txt")) << line;
  EXPECT_TRUE(image->Errors().empty()) << line << ": " << image->Errors().front();
  // The recorder must exist before the run starts, since nothing runs or is sent without a
  // manager.
  RecordingManager recorder;
  CScenarioContext context(std::move(image));
  // SetStoresProgress(false) keeps this run from writing progress files.
  context.SetStoresProgress(false);  // no progress files for this test
  EXPECT_TRUE(RunScenario(context)) << line;
  return recorder.messages;
}

// What each command of the language asks of the story screen, and whether
// the story waits for it.
TEST(ScenarioInterpreter, EachCommandSendsItsMessageAndWaitsOrGoesOn) {
  struct Case {
    const char* line;
    SentMessage expected;
    bool waits;
  };
  // Some commands take their number from the first word, as "&sound 5 loop" gives 5 and "&cg_et 12
  // x" gives 12, but "&shake 3" keeps 0 and "&day x" drops its word. The character commands swap
  // their second and third words into slash-separated slots, ending in 0, or 1 for &char_ani.
  const Case cases[] = {
      {"&cg_preload bg01;", {ADVMSG_PRELOAD, 0, "bg01"}, false},
      {"&cg_bg bg01 1;", {ADVMSG_CG_BG, 1, "bg01 1"}, false},
      {"&cg_bg_preload bg02;", {ADVMSG_PRELOAD, 1, "bg02"}, false},
      {"&cg_et 12 x;", {ADVMSG_CG_ET, 12, "12 x"}, false},
      {"&bgmovie m;", {ADVMSG_BGMOVIE, 0, "m"}, false},
      {"&char_et -3;", {ADVMSG_CHAR_ET, -3, "-3"}, false},
      {"&sound 5 loop;", {ADVMSG_SOUND, 5, "5 loop"}, false},
      {"&sound loop;", {ADVMSG_SOUND, 0, "loop"}, false},
      {"&soundstop;", {ADVMSG_SOUNDSTOP, 0, ""}, false},
      {"&se se1;", {ADVMSG_SE, 0, "se1"}, false},
      {"&wait 500;", {ADVMSG_WAIT, 500, kNull}, true},
      {"&charclear ab;", {ADVMSG_CHARCLEAR, 1, "ab"}, false},
      {"&shake 3;", {ADVMSG_SHAKE, 0, "3"}, false},
      {"&flash white;", {ADVMSG_FLASH, 0, "white"}, true},
      {"&voice v001;", {ADVMSG_VOICE, 0, "v001"}, false},
      {"&charmove ab 1;", {ADVMSG_CHARMOVE, 1, "ab 1"}, false},
      {"&waitms 250;", {ADVMSG_WAIT, 250, kNull}, true},
      {"&movie op;", {ADVMSG_MOVIE, 0, "op"}, true},
      {"&seloop rain;", {ADVMSG_SE, 1, "rain"}, false},
      {"&sestop rain;", {ADVMSG_SESTOP, 0, "rain"}, false},
      {"&cgfilter sepia;", {ADVMSG_FILTER, 1, "sepia"}, false},
      {"&charfilter mono;", {ADVMSG_FILTER, 0, "mono"}, false},
      {"&setbasefill black;", {ADVMSG_SETBASEFILL, 0, "black"}, false},
      {"&chipimageload 1 chip;", {ADVMSG_CHIPIMAGELOAD, 0, "1 chip"}, false},
      {"&chipimageanimationload 1 chip;", {ADVMSG_CHIPIMAGEANIMATIONLOAD, 0, "1 chip"}, false},
      {"&chipimageshow 1;", {ADVMSG_CHIPIMAGESHOW, 0, "1"}, false},
      {"&chipimagehide 1;", {ADVMSG_CHIPIMAGEHIDE, 0, "1"}, false},
      {"&chipimagemove 1 2;", {ADVMSG_CHIPIMAGEMOVE, 0, "1 2"}, false},
      {"&chipimageanimationset 1;", {ADVMSG_CHIPIMAGEANIMATIONSET, 0, "1"}, false},
      {"&maskscaleout m;", {ADVMSG_MASKSCALEOUT, 0, "m"}, false},
      {"&maskscalein m;", {ADVMSG_MASKSCALEIN, 0, "m"}, false},
      {"&camera 0 0;", {ADVMSG_CAMERA, 0, "0 0"}, false},
      {"&activeadvstagechange 1;", {ADVMSG_ACTIVEADVSTAGECHANGE, 0, "1"}, false},
      {"&advstageshow 1;", {ADVMSG_ADVSTAGESHOW, 0, "1"}, false},
      {"&advstagehide 1;", {ADVMSG_ADVSTAGEHIDE, 0, "1"}, false},
      {"&advstagefadetime 300;", {ADVMSG_ADVSTAGEFADETIME, 0, "300"}, false},
      {"&advstagesetmagnification 2;", {ADVMSG_ADVSTAGESETMAGNIFICATION, 0, "2"}, false},
      {"&advstagesetpos 1 2;", {ADVMSG_ADVSTAGESETPOS, 0, "1 2"}, false},
      {"&advstagesetalphamask m;", {ADVMSG_ADVSTAGESETALPHAMASK, 0, "m"}, false},
      {"&advstagesetmovetime 9;", {ADVMSG_ADVSTAGESETMOVETIME, 0, "9"}, false},
      {"&advstagesetmovetype 1;", {ADVMSG_ADVSTAGESETMOVETYPE, 0, "1"}, false},
      {"&interval a;", {ADVMSG_INTERVAL, 0, "a"}, true},
      {"&interval2 a;", {ADVMSG_INTERVAL, 1, "a"}, true},
      {"&interval_nomusic a;", {ADVMSG_INTERVAL, 2, "a"}, true},
      {"&charaselmap m;", {ADVMSG_CHARASELMAP, 0, "m"}, true},
      {"&messenger_arriving x;", {ADVMSG_MESSENGER_ARRIVING, 0, "x"}, false},
      {"&messenger_arriving_hide x;", {ADVMSG_MESSENGER_ARRIVING_HIDE, 0, "x"}, false},
      {"&messenger_show x;", {ADVMSG_MESSENGER_SHOW, 0, "x"}, false},
      {"&messenger_hide x;", {ADVMSG_MESSENGER_HIDE, 0, "x"}, false},
      {"&otarget t;", {ADVMSG_OTARGET, 0, "t"}, true},
      {"&day x;", {ADVMSG_DAY, 0, kNull}, false},
      {"&evening;", {ADVMSG_EVENING, 0, kNull}, false},
      {"&night;", {ADVMSG_NIGHT, 0, kNull}, false},
      {"&fin;", {ADVMSG_FIN, 0, kNull}, true},
      {"&capter_op;", {ADVMSG_CAPTER_OP, 0, kNull}, true},
      {"&capter_1st;", {ADVMSG_CAPTER_1ST, 0, kNull}, true},
      {"&capter_2nd;", {ADVMSG_CAPTER_2ND, 0, kNull}, true},
      {"&capter_3rd;", {ADVMSG_CAPTER_3RD, 0, kNull}, true},
      {"&capter_4th;", {ADVMSG_CAPTER_4TH, 0, kNull}, true},
      {"&capter_5th;", {ADVMSG_CAPTER_5TH, 0, kNull}, true},
      {"&capter_sh;", {ADVMSG_CAPTER_SH, 0, kNull}, true},
      {"&capter_sy;", {ADVMSG_CAPTER_SY, 0, kNull}, true},
      {"&capter_mi;", {ADVMSG_CAPTER_MI, 0, kNull}, true},
      {"&capter_yu;", {ADVMSG_CAPTER_YU, 0, kNull}, true},
      {"&emo_note ab;", {ADVMSG_EMO_NOTE, 0, "ab"}, false},
      {"&emo_particle1 ab;", {ADVMSG_EMO_PARTICLE1, 0, "ab"}, false},
      {"&emo_question ab;", {ADVMSG_EMO_QUESTION, 0, "ab"}, false},
      {"&emo_indignation1 ab;", {ADVMSG_EMO_INDIGNATION1, 0, "ab"}, false},
      {"&emo_indignation2 ab;", {ADVMSG_EMO_INDIGNATION2, 0, "ab"}, false},
      {"&emo_sweat1 ab;", {ADVMSG_EMO_SWEAT1, 0, "ab"}, false},
      {"&emo_sweat2 ab;", {ADVMSG_EMO_SWEAT2, 0, "ab"}, false},
      {"&emo_sigh ab;", {ADVMSG_EMO_SIGH, 0, "ab"}, false},
      {"&emo_thunder ab;", {ADVMSG_EMO_THUNDER, 0, "ab"}, false},
      {"&emo_glad ab;", {ADVMSG_EMO_GLAD, 0, "ab"}, false},
      {"&emo_delete ab;", {ADVMSG_EMO_DELETE, 0, "ab"}, false},
      {"&windowhide 1;", {ADVMSG_WINDOWHIDE, 0, "1"}, false},
      {"&char an smile pose;", {ADVMSG_CHAR, 1, "an/pose/smile////0"}, false},
      {"&char_ani an smile pose;", {ADVMSG_CHAR, 1, "an/pose/smile////1"}, false},
      {"&char_preload an smile;", {ADVMSG_CHAR_PRELOAD, 1, "an//smile////0"}, false},
      {"&face an smile;", {ADVMSG_FACE, 1, "an//smile////0"}, false},
      {"#speaker", {ADVMSG_SPEAKER, 0, "speaker"}, false},
      {"(v002)", {ADVMSG_VOICE, 0, "v002"}, false},
  };
  // A command that goes on also lets "&se next;" run and reaches the END of the file, which sends
  // ADVMSG_SCENE_END with the context; a waiting command stops before both.
  const std::vector<SentMessage> next = {{ADVMSG_SE, 0, "next"}, {ADVMSG_SCENE_END, 0, "<context>"}};
  for (const Case& c : cases) {
    std::vector<SentMessage> expected = {c.expected};
    if (!c.waits) expected.insert(expected.end(), next.begin(), next.end());
    // RunLine builds a fresh directory, image and recorder for every line, so no case sees
    // another's state.
    EXPECT_EQ(RunLine(c.line), expected) << c.line;
  }
}

TEST(ScenarioInterpreter, RecordsWithoutActionArePassedOver) {
  // Record types 4, 0, 99, 109, 116, 157, 293 and -5 have no action: nothing is sent, the record
  // does not wait, and position moves past it to the code end.
  for (int32_t type : {4, 0, 99, 109, 116, 157, 293, -5}) {
    RecordingManager recorder;
    ImageBuilder b;
    b.Command(type, "x");
    CScenarioContext context(b.Build());
    context.SetStoresProgress(false);  // no progress files for this test
    EXPECT_FALSE(ExecuteRecord(context)) << type;
    EXPECT_TRUE(recorder.messages.empty()) << type;
    EXPECT_EQ(context.position, context.Image().codeLength);
  }
}

TEST(ScenarioInterpreter, CharacterWordRecordsSwapTheSecondAndThirdWords) {
  struct Case {
    int32_t opcode;
    const char* args;
    SentMessage expected;
  };
  // Opcode 108 keeps six words and ends with 1 where 121 ends with 0, dropping the seventh; opcode
  // 155 keeps only the first 15 bytes of a word, as the 19-byte first word shows.
  const Case cases[] = {
      {121, "w1 w2 w3", {ADVMSG_CHAR, 1, "w1/w3/w2////0"}},
      {108, "w1 w2 w3 w4 w5 w6 w7", {ADVMSG_CHAR, 1, "w1/w3/w2/w4/w5/w6/1"}},
      {123, "a  b", {ADVMSG_CHAR_PRELOAD, 1, "a//b////0"}},  // empty words are skipped
      {155, "0123456789abcdefXYZ f", {ADVMSG_FACE, 1, "0123456789abcde//f////0"}},
  };
  for (const Case& c : cases) {
    RecordingManager recorder;
    ImageBuilder b;
    b.Command(c.opcode, c.args);
    CScenarioContext context(b.Build());
    context.SetStoresProgress(false);  // no progress files for this test
    EXPECT_FALSE(ExecuteRecord(context));
    EXPECT_EQ(recorder.messages, std::vector<SentMessage>{c.expected}) << c.args;
  }
}

TEST(ScenarioInterpreter, RunScenarioStopsAtWaitingRecordsAndMarksMessagesRead) {
  RecordingManager recorder;
  ImageBuilder b;
  // Two pages, each followed by a clear, and then command 160, the END.
  b.Label("f@f").Record(kRecordTextRun, "one").Record(kRecordText, "\n").Page().Record(kRecordClear);
  b.Record(kRecordTextRun, "two").Page().Record(kRecordClear).Command(160);
  CScenarioContext context(b.Build());
  context.SetStoresProgress(false);  // no progress files for this test
  // The first run sends "one" and "\n" and stops at the page wait; reading the page marks f@f read
  // once and moves messageIndex to 1.
  ASSERT_TRUE(RunScenario(context));
  EXPECT_EQ(recorder.messages,
            (std::vector<SentMessage>{{ADVMSG_TEXT, 0, "one"}, {ADVMSG_TEXT, 0, "\n"}, {ADVMSG_WAIT_CLICK, 0, kNull}}));
  EXPECT_EQ(context.Image().FindLabel("f@f")->readCount, 1);
  EXPECT_EQ(context.messageIndex, 1);
  recorder.messages.clear();
  // A paused context runs nothing and returns false.
  context.paused = true;
  EXPECT_FALSE(RunScenario(context));
  EXPECT_TRUE(recorder.messages.empty());
  context.paused = false;
  ASSERT_TRUE(RunScenario(context));  // the clear runs before the next text
  EXPECT_EQ(recorder.messages.front(), (SentMessage{ADVMSG_CLEAR_TEXT, 0, kNull}));
  EXPECT_EQ(recorder.messages.back(), (SentMessage{ADVMSG_WAIT_CLICK, 0, kNull}));
  recorder.messages.clear();
  ASSERT_TRUE(RunScenario(context));  // END: message with the context, then rewind
  EXPECT_EQ(recorder.messages.back(), (SentMessage{ADVMSG_SCENE_END, 0, "<context>"}));
  // endedContext records which context reached END, and position rewinds to 0.
  EXPECT_EQ(recorder.endedContext, &context);
  EXPECT_EQ(context.position, 0);
}

TEST(ScenarioInterpreter, NothingRunsWithoutAManagerOrPastTheCode) {
  ImageBuilder b;
  b.Record(kRecordTextRun, "t").Record(kRecordTextRun, "u");
  CScenarioContext context(b.Build());
  context.SetStoresProgress(false);  // no progress files for this test
  // With no RecordingManager alive, neither call runs anything and position stays put.
  EXPECT_FALSE(RunScenario(context));
  EXPECT_FALSE(ExecuteRecord(context));
  EXPECT_EQ(context.position, 0);
  RecordingManager recorder;
  // Code that ends without a stopping record stops at its end.
  EXPECT_TRUE(RunScenario(context));
  // Both texts are sent once a manager exists.
  EXPECT_EQ(recorder.messages.size(), 2u);
  // At the code end there is nothing left to run.
  EXPECT_FALSE(RunScenario(context));
  // A record whose length runs past the code ends the run there.
  context.Image().code[context.Image().codeLength - 5] = 100;
  context.position = 13;
  EXPECT_FALSE(ExecuteRecord(context));
  // The broken record moves position to the code end rather than past it.
  EXPECT_EQ(context.position, context.Image().codeLength);
}

TEST(ScenarioInterpreter, AScriptThatNeverWaitsYieldsToTheFrame) {
  RecordingManager recorder;
  ImageBuilder b;
  // Command 114 jumps back to its own label, so the loop never waits. RunScenario must give up
  // after its step budget and return false, having sent messages on the way.
  b.Label("f@loop").Command(114, "f@loop");
  CScenarioContext context(b.Build());
  context.SetStoresProgress(false);    // no progress files for this test
  EXPECT_FALSE(RunScenario(context));  // budget used up, no freeze
  EXPECT_FALSE(recorder.messages.empty());
}

TEST(ScenarioInterpreter, ConditionsAndAssignments) {
  RecordingManager recorder;
  ImageBuilder b;
  // x = 2 + 3 * 4 gives 14 only if * binds tighter than +. Then += 1 makes 15, so x >= 16 is false
  // and its IF skips "skipped", while x == 15 is true and "kept" is shown.
  b.Expression(113, {{kExprVariable, "x"},
                     {kExprAssign, "="},
                     {kExprNumber, "2"},
                     {kExprAdd, "+"},
                     {kExprNumber, "3"},
                     {kExprMul, "*"},
                     {kExprNumber, "4"}});
  b.Expression(111, {{kExprVariable, "x"}, {kExprAddAssign, "+="}, {kExprNumber, "1"}});
  // Opcode 112 on G_y + 1 must leave G_y at 1, as checked below.
  b.Expression(112, {{kExprVariable, "G_y"}, {kExprAdd, "+"}, {kExprNumber, "1"}});
  b.Expression(110, {{kExprVariable, "x"}, {kExprGreaterEqual, ">="}, {kExprNumber, "16"}});
  b.Record(kRecordTextRun, "skipped");
  b.Expression(110, {{kExprVariable, "x"}, {kExprEqual, "=="}, {kExprNumber, "15"}});
  b.Record(kRecordTextRun, "kept");
  // A false IF before a JUMP skips only the JUMP record; its choices run as plain records.
  b.Expression(110, {{kExprNumber, "0"}});
  // The choice target record sends nothing by itself; only the caption's text appears before the
  // page wait.
  b.Command(115, std::string(1, '\x01')).Record(kRecordText, "caption").Record(kRecordChoiceTarget, "f@t");
  b.Page();
  CScenarioContext context(b.Build());
  context.SetStoresProgress(false);  // no progress files for this test
  ASSERT_TRUE(RunScenario(context));
  EXPECT_EQ(context.GetVariable("x"), 15);
  EXPECT_EQ(context.GetVariable("G_y"), 1);
  EXPECT_EQ(
      recorder.messages,
      (std::vector<SentMessage>{{ADVMSG_TEXT, 0, "kept"}, {ADVMSG_TEXT, 0, "caption"}, {ADVMSG_WAIT_CLICK, 0, kNull}}));
}

TEST(ScenarioInterpreter, JumpOffersChoicesAndGotoJumps) {
  RecordingManager recorder;
  ImageBuilder b;
  // JUMP with count byte 3 is followed by three pairs of text and type-4 target records. Each pair
  // becomes a CHOICE_ITEM "text/target" numbered from 0, and the list ends in a click wait.
  b.Label("f@f").Command(115, std::string(1, '\x03'));
  for (const char* t : {"a", "b", "c"}) b.Record(kRecordText, std::string("go ") + t).Record(4, std::string("f@") + t);
  b.Page();
  b.Label("f@a").Command(114, "f@missing").Command(114, "f@c");
  b.Label("f@b").Record(kRecordTextRun, "b");
  b.Label("f@c").Record(kRecordTextRun, "c").Page();
  CScenarioContext context(b.Build());
  context.SetStoresProgress(false);  // no progress files for this test
  ASSERT_TRUE(RunScenario(context));
  EXPECT_EQ(recorder.messages, (std::vector<SentMessage>{{ADVMSG_CHOICE_BEGIN, 3, kNull},
                                                         {ADVMSG_CHOICE_ITEM, 0, "go a/f@a"},
                                                         {ADVMSG_CHOICE_ITEM, 1, "go b/f@b"},
                                                         {ADVMSG_CHOICE_ITEM, 2, "go c/f@c"},
                                                         {ADVMSG_WAIT_CLICK, 0, kNull}}));
  recorder.messages.clear();
  // An unknown label is refused and sends nothing.
  EXPECT_FALSE(JumpToLabel(context, "f@nowhere"));
  EXPECT_TRUE(recorder.messages.empty());
  ASSERT_TRUE(JumpToLabel(context, "f@a"));
  ASSERT_TRUE(RunScenario(context));
  // The missing target sends nothing; the second GOTO clears and jumps.
  EXPECT_EQ(recorder.messages, (std::vector<SentMessage>{{ADVMSG_CLEAR_TEXT, 0, kNull},
                                                         {ADVMSG_CLEAR_TEXT, 0, kNull},
                                                         {ADVMSG_TEXT, 0, "c"},
                                                         {ADVMSG_WAIT_CLICK, 0, kNull}}));
  // GetCurrentLabelName follows the last jump taken.
  EXPECT_STREQ(context.GetCurrentLabelName(), "f@c");
}

TEST(ScenarioInterpreter, ChoiceFieldsAreCutToTheirSize) {
  RecordingManager recorder;
  ImageBuilder b;
  // A 200-byte caption and a 200-byte target are each cut to 127 bytes and joined with "/".
  b.Command(115, std::string(1, '\x01')).Record(kRecordText, std::string(200, 'c')).Record(4, std::string(200, 't'));
  b.Command(115, std::string(1, '\x02')).Record(kRecordText, "only one");  // code ends inside the list
  CScenarioContext context(b.Build());
  context.SetStoresProgress(false);  // no progress files for this test
  ExecuteRecord(context);
  ASSERT_EQ(recorder.messages.size(), 2u);
  EXPECT_EQ(recorder.messages[1].data, std::string(127, 'c') + "/" + std::string(127, 't'));
  // A list cut short by the code end leaves position at the code end.
  ExecuteRecord(context);
  EXPECT_EQ(context.position, context.Image().codeLength);
}

TEST(ScenarioInterpreter, CgUnlocksAndScenarioSettings) {
  test::TempDir root;
  // Progress files go under a fresh save root; this context leaves progress storing on.
  SetSaveRoot(root.path());
  {
    RecordingManager recorder;
    ImageBuilder b;
    // Two CG commands for ev01 unlock one entry, and 239 "1 chip02" unlocks chip02, so CgSet holds
    // two. 291 sets the scene title and 238 prints its text to stderr, and neither sends a
    // message.
    b.Command(101, "ev01 1").Command(101, "ev01").Command(239, "1 chip02").Command(240, "single");
    b.Command(291, "Chapter").Command(238, "hello");
    CScenarioContext context(b.Build());
    testing::internal::CaptureStderr();
    while (context.position < context.Image().codeLength) ExecuteRecord(context);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("hello"), std::string::npos);
    EXPECT_EQ(recorder.messages, (std::vector<SentMessage>{{ADVMSG_CG, 1, "ev01 1"},
                                                           {ADVMSG_CG, 1, "ev01"},
                                                           {ADVMSG_CHIPIMAGELOAD, 0, "1 chip02"},
                                                           {ADVMSG_CHIPIMAGEANIMATIONLOAD, 0, "single"}}));
    EXPECT_EQ(context.CgSet().Count(), 2u);
    EXPECT_TRUE(context.IsCgUnlocked("chip02"));
    EXPECT_EQ(context.SceneTitle(), "Chapter");
    // The CG command stored cg.dat at once (before the chip was unlocked).
    EXPECT_EQ(test::ReadFile(root / "cg.dat"), std::string("\x01\0\0\0\x04\0\0\0ev01", 12));
  }
  // Destroying the main context stores both files again.
  EXPECT_EQ(test::ReadFile(root / "cg.dat").size(), 4u + 8u + 10u);
  // Resets the save root so later cases do not write here.
  SetSaveRoot("");
}

// The look-ahead names the pictures the story will show, in order, up to
// the page limit or the first record after which the way on is unknown,
// and runs nothing.
TEST(ScenarioInterpreter, UpcomingPicturesFollowTheStoryAsFarAsItIsKnown) {
  // Formats pictures as "bg:", "ev:" or "char:" entries joined by commas; a character shows its
  // first three slots.
  auto describe = [](const std::vector<UpcomingPicture>& pictures) {
    std::string out;
    for (const UpcomingPicture& p : pictures) {
      if (!out.empty()) out += ",";
      if (p.kind == UpcomingPicture::kCharacter) {
        out += std::string("char:") + p.character.slots[0] + "/" + p.character.slots[1] + "/" + p.character.slots[2];
      } else {
        out += (p.kind == UpcomingPicture::kBackground ? "bg:" : "ev:") + p.name;
      }
    }
    return out;
  };
  RecordingManager recorder;
  ImageBuilder b;
  // Page 1 shows bg01 and a character. Page 2 shows ev01, bg02 and ev02. Page 3 shows a face and
  // black. Then bg03, and a goto 114 to f@g that comes before bg04.
  b.Label("f@f").Command(103, "bg01 cut").Command(121, "ab smile pose").Record(kRecordTextRun, "one").Page();
  b.Command(101, "ev01 mf mask").Command(104, "bg02").Command(102, "ev02").Record(kRecordTextRun, "two").Page();
  b.Command(155, "ab grin").Command(103, "black").Record(kRecordTextRun, "three").Page();
  b.Command(103, "bg03").Command(114, "f@g").Command(103, "bg04");
  b.Label("f@g").Command(103, "bg05").Command(160).Command(103, "bg06");
  CScenarioContext context(b.Build());
  context.SetStoresProgress(false);  // no progress files for this test
  // The limit counts pages: 1 stops at the first page's wait, 2 at the second, and 0 gives
  // nothing. Only the first word names a picture, so "bg01 cut" gives bg01, and opcode 121 swaps
  // its words as it does when run.
  EXPECT_EQ(describe(UpcomingPictures(context, 1)), "bg:bg01,char:ab/pose/smile");
  EXPECT_EQ(describe(UpcomingPictures(context, 2)), "bg:bg01,char:ab/pose/smile,ev:ev01,bg:bg02,ev:ev02");
  EXPECT_EQ(describe(UpcomingPictures(context, 0)), "");
  EXPECT_TRUE(recorder.messages.empty());
  EXPECT_EQ(context.position, 0);
  ASSERT_TRUE(RunScenario(context));  // to the end of the first page
  // From the second page on, opcode 155 gives a character with an empty middle slot.
  EXPECT_EQ(describe(UpcomingPictures(context, 2)), "ev:ev01,bg:bg02,ev:ev02,char:ab//grin,bg:black");
  // Past the last page the goto ends the look-ahead; the END does too.
  ASSERT_TRUE(RunScenario(context));
  ASSERT_TRUE(RunScenario(context));
  // After the third page only bg03 comes before the goto.
  EXPECT_EQ(describe(UpcomingPictures(context, 5)), "bg:bg03");
  ASSERT_TRUE(JumpToLabel(context, "f@g"));
  // From f@g, bg05 is named, and then the END, command 160, stops the look-ahead before bg06.
  EXPECT_EQ(describe(UpcomingPictures(context, 5)), "bg:bg05");
  // A nested replay is looked into instead of the main context.
  ImageBuilder replay;
  replay.Command(101, "ev09").Record(kRecordTextRun, "replay").Page().Command(101, "ev10");
  StartSceneReplay(context, replay.Build());
  // ev10 comes after the replay's page, so a limit of 1 leaves it out.
  EXPECT_EQ(describe(UpcomingPictures(context, 1)), "ev:ev09");
}

TEST(ScenarioInterpreter, SceneReplayRunsNestedAndLeavesTheMainContextAlone) {
  test::TempDir root;
  SetSaveRoot(root.path());
  RecordingManager recorder;
  ImageBuilder mainImage;
  mainImage.Label("m@m").Record(kRecordTextRun, "main").Page();
  CScenarioContext main(mainImage.Build());
  main.SetStoresProgress(false);  // no progress files for this test
  // A position of 7 shows that the replay leaves the main context where it was.
  main.position = 7;
  ImageBuilder replay;
  replay.Label("r@r").Command(101, "ev09").Record(kRecordTextRun, "replay").Page().Command(160);
  // StartSceneReplay nests a second context, and RunScenario on main runs the nested one.
  StartSceneReplay(main, replay.Build());
  ASSERT_NE(main.Nested(), nullptr);
  ASSERT_TRUE(RunScenario(main));
  EXPECT_EQ(recorder.messages.back(), (SentMessage{ADVMSG_WAIT_CLICK, 0, kNull}));
  // The replay's CG unlock stays in the nested context, and no cg.dat appears under the save root.
  EXPECT_TRUE(main.Nested()->IsCgUnlocked("ev09"));
  EXPECT_FALSE(main.IsCgUnlocked("ev09"));
  EXPECT_FALSE(platform::FileExists(root / "cg.dat"));
  EXPECT_TRUE(main.IsCurrentMessageRead());  // asked of the main context: no label yet
  main.Nested()->paused = true;
  EXPECT_FALSE(RunScenario(main));  // a paused replay holds the main context too
  main.Nested()->paused = false;
  ASSERT_TRUE(RunScenario(main));
  // The nested context receives END and rewinds to 0, while main keeps position 7.
  EXPECT_EQ(recorder.endedContext, main.Nested());
  EXPECT_EQ(main.Nested()->position, 0);
  EXPECT_EQ(main.position, 7);
  // Rewind on main drops the replay.
  main.Rewind();
  EXPECT_EQ(main.Nested(), nullptr);
  SetSaveRoot("");
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

TEST(ScenarioInterpreter, MapOffersTheDestinationsOfItsRow) {
  test::TempDir dir;
  // The first column names a place and the second is skipped; the rest are destinations. Empty
  // columns are left out, so "town" offers A and B.
  test::WriteFile(dir / "adv/table/map.csv", "town,x,A,,B\nTOWN2,x,C\nother,x,D\n");
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  // The table path is relative, so the working directory moves into the temp dir and back.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  RecordingManager recorder;
  ImageBuilder b;
  // Names match rows regardless of case: "Town" finds town and "town2" finds TOWN2. "nowhere"
  // matches no row and offers an empty list that still waits.
  b.Command(156, "Town").Command(156, "town2").Command(156, "nowhere");
  CScenarioContext context(b.Build());
  context.SetStoresProgress(false);
  // Each map command waits for a click.
  EXPECT_TRUE(ExecuteRecord(context));
  EXPECT_TRUE(ExecuteRecord(context));
  EXPECT_TRUE(ExecuteRecord(context));
  ASSERT_EQ(chdir(old), 0);
  // Each item's text and its target are the same destination name.
  EXPECT_EQ(recorder.messages, (std::vector<SentMessage>{{ADVMSG_CHOICE_BEGIN, 2, kNull},
                                                         {ADVMSG_CHOICE_ITEM, 0, "A/A"},
                                                         {ADVMSG_CHOICE_ITEM, 1, "B/B"},
                                                         {ADVMSG_WAIT_CLICK, 0, kNull},
                                                         {ADVMSG_CHOICE_BEGIN, 1, kNull},
                                                         {ADVMSG_CHOICE_ITEM, 0, "C/C"},
                                                         {ADVMSG_WAIT_CLICK, 0, kNull},
                                                         {ADVMSG_CHOICE_BEGIN, 0, kNull},
                                                         {ADVMSG_WAIT_CLICK, 0, kNull}}));
}

// The tap (the game's --adv-trace) sees what the manager sees, in the line
// form of a scenario trace: a run of the story gives the head of its trace.
TEST(ScenarioInterpreter, TheTapSeesEverySentMessageAsTraceLines) {
  auto build = [] {
    ImageBuilder b;
    b.Label("f@f").Record(kRecordSpeaker, "who").Command(163, "v_ha0001");
    b.Record(kRecordTextRun, "a\tb").Page().Record(kRecordClear).Command(121, "ha normal st01");
    b.Command(120, "300").Command(160);
    return b.Build();
  };
  std::string tapped;
  int calls = 0;
  // The tap receives the code, number and data of each sent message, and FormatTraceLine turns
  // them into one trace line.
  SetAdvMessageTap([&](int32_t code, int32_t number, const void* data) {
    ++calls;
    tapped += FormatTraceLine(code, number, data) + "\n";
  });
  {
    CScenarioContext context(build());
    context.SetStoresProgress(false);  // no progress files for this test
    // Without a manager RunScenario fails, and the tap sees nothing.
    EXPECT_FALSE(RunScenario(context));
    EXPECT_EQ(calls, 0) << "nothing is sent, or tapped, without a manager";
    RecordingManager recorder;
    for (int i = 0; i < 3 && RunScenario(context); ++i) {  // page, wait, end
    }
    // There is one tap call for each message the manager got.
    EXPECT_EQ(static_cast<size_t>(calls), recorder.messages.size());
  }
  // An empty function removes the tap.
  SetAdvMessageTap({});
  // TraceScenario runs a fresh build of the same story. Its output must start with exactly the
  // tapped lines and go on with END.
  std::string trace = TraceScenario(build(), {}).output;
  ASSERT_FALSE(tapped.empty());
  EXPECT_EQ(trace.substr(0, tapped.size()), tapped);
  EXPECT_EQ(trace.substr(tapped.size(), 4), "END\n");
  // A tab inside a text is written as backslash-t, so the trace fields stay tab-separated.
  EXPECT_NE(tapped.find("ADVMSG_TEXT\t0\ta\\tb\n"), std::string::npos) << tapped;
}

}  // namespace
}  // namespace velmora
