// velmora-tool scc dump / trace, run as a program over images built here.
#include <gtest/gtest.h>

#include "scenario/ScenarioImageFile.h"
#include "scenario/ScenarioTestUtil.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

using test::ImageBuilder;
using test::RunCommand;
using test::TempDir;
using test::ToolPath;

// A story with a choice between two labels, variables and a page per label.
std::string WriteStory(const TempDir& dir) {
  // The image has four labels: s@s shows a speaker and text, runs commands and an assignment, then
  // offers two choices; s@left adds to x and jumps to s@end, s@right sets G_seen and shows one
  // more page, and s@end ends the scene.
  ImageBuilder b;
  b.Variable("x").Variable("G_seen");
  b.Label("s@s").Record(kRecordSpeaker, "Ann").Record(kRecordTextRun, "a\tb\\c").Record(kRecordText, "\n");
  // The trace expects these three commands, in order, as the CHAR, SOUNDSTOP and WAIT lines; the
  // empty argument prints as \N.
  b.Command(121, "an smile pose").Command(118, "").Command(120, "300");
  b.Expression(113, {{kExprVariable, "x"}, {kExprAssign, "="}, {kExprNumber, "4"}});
  // The single argument byte 2 matches the two text and label pairs that follow, and the trace
  // shows CHOICE_BEGIN 2.
  b.Command(115, std::string(1, '\x02'));
  b.Record(kRecordText, "left").Record(4, "s@left").Record(kRecordText, "right").Record(4, "s@right");
  b.Page();
  b.Label("s@left").Expression(111, {{kExprVariable, "x"}, {kExprAddAssign, "+="}, {kExprNumber, "1"}});
  b.Command(114, "s@end");
  b.Label("s@right").Expression(111, {{kExprVariable, "G_seen"}, {kExprAssign, "="}, {kExprNumber, "1"}});
  b.Record(kRecordTextRun, "R").Page().Record(kRecordClear);
  // The text after this command never reaches either trace, so the run stops at the scene end.
  b.Label("s@end").Command(160).Record(kRecordTextRun, "after end");
  std::string path = dir / "story.dat";
  EXPECT_TRUE(WriteScenarioImage(*b.Build(), path));
  return path;
}

TEST(SccTool, TraceFollowsTheChosenBranch) {
  TempDir dir;
  std::string path = WriteStory(dir);
  const std::string common =
      "ADVMSG_SPEAKER\t0\tAnn\n"
      "ADVMSG_TEXT\t0\ta\\tb\\\\c\n"
      "ADVMSG_TEXT\t0\t\\n\n"
      "ADVMSG_CHAR\t1\tan/pose/smile////0\n"
      "ADVMSG_SOUNDSTOP\t0\t\\N\n"
      "ADVMSG_WAIT\t300\t\\N\n"
      "ADVMSG_CHOICE_BEGIN\t2\t\\N\n"
      "ADVMSG_CHOICE_ITEM\t0\tleft/s@left\n"
      "ADVMSG_CHOICE_ITEM\t1\tright/s@right\n"
      "ADVMSG_WAIT_CLICK\t0\t\\N\n"
      "ADVMSG_CLEAR_TEXT\t0\t\\N\n";
  // Without --choose the first item is taken: s@left raises x from 4 to 5 and leaves G_seen at 0,
  // and only s@s counts a read message.
  auto first = RunCommand({ToolPath(), "scc", "trace", path});
  EXPECT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out, common +
                           "ADVMSG_CLEAR_TEXT\t0\t\\N\n"
                           "ADVMSG_SCENE_END\t0\t\\N\n"
                           "END\n"
                           "VAR\tx\t5\n"
                           "VAR\tG_seen\t0\n"
                           "READ\ts@s\t1\n"
                           "READ\ts@end\t0\n"
                           "READ\ts@left\t0\n"
                           "READ\ts@right\t0\n");
  // Choosing item 1 sends the run to s@right, whose extra page adds the R text and one read mark
  // there while x keeps its 4.
  auto second = RunCommand({ToolPath(), "scc", "trace", path, "--choose", "1", "--seed", "7"});
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.out, common +
                            "ADVMSG_TEXT\t0\tR\n"
                            "ADVMSG_WAIT_CLICK\t0\t\\N\n"
                            "ADVMSG_CLEAR_TEXT\t0\t\\N\n"
                            "ADVMSG_SCENE_END\t0\t\\N\n"
                            "END\n"
                            "VAR\tx\t4\n"
                            "VAR\tG_seen\t1\n"
                            "READ\ts@s\t1\n"
                            "READ\ts@end\t0\n"
                            "READ\ts@left\t0\n"
                            "READ\ts@right\t1\n");
  // The same run twice gives the same output: no progress file is involved.
  EXPECT_EQ(RunCommand({ToolPath(), "scc", "trace", path, "--choose", "1"}).out, second.out);

  // Started at a label, as a warped run is, the trace is the tail from there.
  auto right = RunCommand({ToolPath(), "scc", "trace", path, "--from", "s@right"});
  EXPECT_EQ(right.exitCode, 0) << right.err;
  EXPECT_EQ(right.out.substr(0, 16), "ADVMSG_TEXT\t0\tR\n");
  EXPECT_NE(right.out.find("READ\ts@right\t1\n"), std::string::npos) << right.out;
  // An unknown start label gives a non-zero exit, yet standard output still begins with END.
  auto nowhere = RunCommand({ToolPath(), "scc", "trace", path, "--from", "s@nowhere"});
  EXPECT_NE(nowhere.exitCode, 0);
  EXPECT_EQ(nowhere.out.substr(0, 4), "END\n");

  // A limit of 2 stops after the speaker line: the assignment is never reached, so x is 0 and no
  // label has a read mark.
  auto limited = RunCommand({ToolPath(), "scc", "trace", path, "--limit", "2"});
  EXPECT_EQ(limited.exitCode, 0);
  EXPECT_EQ(limited.out,
            "ADVMSG_SPEAKER\t0\tAnn\nEND\nVAR\tx\t0\nVAR\tG_seen\t0\n"
            "READ\ts@s\t0\nREAD\ts@end\t0\nREAD\ts@left\t0\nREAD\ts@right\t0\n");
  // Only items 0 and 1 exist, so choice 5 is refused with exit code 1.
  auto outOfRange = RunCommand({ToolPath(), "scc", "trace", path, "--choose", "5"});
  EXPECT_EQ(outOfRange.exitCode, 1);
  EXPECT_NE(outOfRange.err.find("out of range"), std::string::npos);
}

TEST(SccTool, DumpListsSectionsAndRecords) {
  TempDir dir;
  auto result = RunCommand({ToolPath(), "scc", "dump", WriteStory(dir)});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // Each fragment is looked for anywhere in the output, so their order in this list is not
  // checked.
  for (const char* expected : {"VARIABLES\t2\n  x\n  G_seen\n", "LABELS\t4\n", "  s@s\toffset 0\tmessages 11 271\n",
                               "  0\tlabel\t3\ts@s\n", "\ttext-run\t5\ta\\tb\\\\c\n", "\tCHAR\t13\tan smile pose\n",
                               "\tPARAMETER\t108\tx(0) =(18) 4(1)\n", "\tJUMP\t1\t2 choices\n", "\tEND\t0\t\\N\n"}) {
    EXPECT_NE(result.out.find(expected), std::string::npos) << expected << "\n" << result.out;
  }
}

TEST(SccTool, ReportsBadFilesAndArguments) {
  TempDir dir;
  // Four bytes that dump must report as damaged.
  test::WriteFile(dir / "bad.dat", std::string("\x05\0\0\0", 4));
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  };
  // File problems exit with 1 and usage problems with 2; the option cases use the damaged file, so
  // their exit 2 shows the bad option is reported instead of the damage.
  const Case cases[] = {
      {{"trace", dir / "missing.dat"}, 1, "cannot read"},
      {{"dump", dir / "bad.dat"}, 1, "damaged"},
      {{"trace"}, 2, "usage"},
      {{"trace", dir / "bad.dat", "--limit", "x"}, 2, "--limit"},
      {{"trace", dir / "bad.dat", "--choose", "1,,2"}, 2, "--choose"},
      {{"frobnicate"}, 2, "unknown"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {ToolPath(), "scc"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto result = RunCommand(argv);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.args[0];
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // No failure writes anything to standard output.
    EXPECT_TRUE(result.out.empty());
  }
}

}  // namespace
}  // namespace velmora
