/*
 * Tests the scenario compiler. Source text is written in Shift-JIS and compiled from main.txt. The
 * result is checked through its trace, its records and label tables, its error lines, its error
 * log and its exported scene files. CompileFiles and TraceOf carry most cases: the first writes
 * the files and compiles, keeping the error lines in UTF-8 without the folder; the second hands
 * the image to TraceScenario and keeps what comes before END. Some tests run the command-line tool
 * instead and compare its exit code, standard error and written files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <span>

#include "platform/Files.h"
#include "platform/TextEncoding.h"
#include "scenario/ScenarioCompile.h"
#include "scenario/ScenarioImageFile.h"
#include "scenario/ScenarioTrace.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

using test::ReadFile;
using test::RunCommand;
using test::TempDir;
using test::ToolPath;
using test::WriteFile;

// Writes the files (UTF-8 text, stored as Shift-JIS) into a folder and
// compiles "main.txt" there.
struct Compiled {
  // Held in a unique_ptr so TraceOf can move it on; TraceScenario takes ownership of the image.
  std::unique_ptr<CScenarioCompile> image;
  std::vector<std::string> errors;  // UTF-8, without the folder prefix
  // The source folder with a trailing slash, used to strip error prefixes and to fill FOLDER/ in
  // expected messages.
  std::string folder;
};

Compiled CompileFiles(const TempDir& dir, const std::map<std::string, std::string>& files) {
  for (const auto& [name, text] : files) {
    auto sjis = platform::Utf8ToSjis(text);  // broken bytes on purpose are written as they are
    WriteFile(dir / name, sjis ? *sjis : text);
  }
  Compiled result;
  result.image = std::make_unique<CScenarioCompile>();
  // Passed empty here, while ErrorLogAndSceneExport passes a file path and reads the log back.
  result.image->SetErrorLogPath("");
  result.folder = dir.path() + "/";
  // Compile is expected to return true even when the source has errors, which are read from
  // Errors() instead; a missing start file makes it fail, as OverlongTokensAndMissingFiles checks.
  EXPECT_TRUE(result.image->Compile(result.folder + "main.txt"));
  for (const std::string& line : result.image->Errors()) {
    std::string utf8 = platform::SjisToUtf8(line);
    // rfind at position 0 is a prefix test, so only a leading folder is removed; a path inside a
    // message, such as a missing file's, keeps it.
    if (utf8.rfind(result.folder, 0) == 0) utf8 = utf8.substr(result.folder.size());
    result.errors.push_back(utf8);
  }
  return result;
}

// The trace of a compiled image up to END, in UTF-8.
std::string TraceOf(std::unique_ptr<CScenarioCompile> image, std::vector<int> choices = {}) {
  TraceOptions options;
  options.choices = std::move(choices);
  // The trace output is Shift-JIS and is converted before the cut.
  std::string out = platform::SjisToUtf8(TraceScenario(std::move(image), options).output);
  // Cutting at the first END drops the variable and read tables; with no END, npos keeps the whole
  // text.
  return out.substr(0, out.find("END\n"));
}

// Source snippets and the messages they produce (the END of the file is left out).
TEST(ScenarioCompiler, StatementFamiliesCompileToTheirMessages) {
  // Added to each expected trace, since every case ends with the scene end.
  const std::string end = "ADVMSG_SCENE_END\t0\t\\N\n";
  struct Case {
    const char* name;
    const char* source;
    const char* trace;
  };
  // In the conditions case x += 3 makes the test true, so いいえ is skipped; in the choices case the
  // bare target up is completed to main@up while main@down is kept.
  const Case cases[] = {
      {"two lines and a blank line", "一行目\n二行目\n\n",
       "ADVMSG_TEXT\t0\t一行目\nADVMSG_TEXT\t0\t\\n\nADVMSG_TEXT\t0\t二行目\nADVMSG_TEXT\t0\t\\n\n"
       "ADVMSG_WAIT_CLICK\t0\t\\N\nADVMSG_CLEAR_TEXT\t0\t\\N\n"},
      {"a command between two text lines", "前\n&se bell;\n後\n\n",
       "ADVMSG_TEXT\t0\t前\nADVMSG_TEXT\t0\t\\n\nADVMSG_SE\t0\tbell\nADVMSG_TEXT\t0\t後\nADVMSG_TEXT\t0\t\\n\n"
       "ADVMSG_WAIT_CLICK\t0\t\\N\nADVMSG_CLEAR_TEXT\t0\t\\N\n"},
      {"ASCII words only in quotes", "plain \"quoted\"",  // the file's end is a line end
       "ADVMSG_TEXT\t0\tquoted\nADVMSG_TEXT\t0\t\\n\n"},
      {"arguments", "&cg ev01, 1;\n&sound -5;\n&soundstop;\n&wait 300\n&cg_et 3 \"a b\";\n",
       "ADVMSG_CG\t1\tev01 1\nADVMSG_SOUND\t-5\t-5\nADVMSG_SOUNDSTOP\t0\t\\N\nADVMSG_WAIT\t300\t\\N\n"
       "ADVMSG_CG_ET\t3\t3 a b\n"},
      {"speaker, voice and character", "#アン\n(v01)(v02)\n&char an smile pose;\n",
       "ADVMSG_SPEAKER\t0\tアン\nADVMSG_VOICE\t0\tv01\nADVMSG_VOICE\t0\tv02\nADVMSG_CHAR\t1\tan/pose/smile////0\n"},
      {"tags", "<FontSize 24>大</FONTSIZE><rb \"るび\">字</rb>$e<fontcolor #FF0000 #000000>色</fontcolor><a><v>",
       "ADVMSG_TEXT\t0\t<FONTSIZE 24>\nADVMSG_TEXT\t0\t大\nADVMSG_TEXT\t0\t</fontsize>\n"
       "ADVMSG_TEXT\t0\t<RB \"るび\">\nADVMSG_TEXT\t0\t字\nADVMSG_TEXT\t0\t</rb>\nADVMSG_TEXT\t0\t\\n\n"
       "ADVMSG_TEXT\t0\t<FONTCOLOR #FF0000 #000000>\nADVMSG_TEXT\t0\t色\nADVMSG_TEXT\t0\t</fontcolor>\n"
       "ADVMSG_TEXT\t0\t\\n\n"},
      {"page and key tags", "一$p二<k>",  // a wait keeps the text going: the line end follows it
       "ADVMSG_TEXT\t0\t一\nADVMSG_WAIT_CLICK\t0\t\\N\nADVMSG_TEXT\t0\t二\nADVMSG_WAIT_CLICK\t0\t\\N\n"
       "ADVMSG_TEXT\t0\t\\n\n"},
      {"conditions and jumps", "&parameter x += 3;\n&if x >= 3 then &goto yes;\nいいえ\n\nyes:\nはい\n",
       "ADVMSG_CLEAR_TEXT\t0\t\\N\nADVMSG_TEXT\t0\tはい\nADVMSG_TEXT\t0\t\\n\nADVMSG_WAIT_CLICK\t0\t\\N\n"
       "ADVMSG_CLEAR_TEXT\t0\t\\N\n"},
      {"a label line right after text ends the message", "一\nl:\n",
       "ADVMSG_TEXT\t0\t一\nADVMSG_TEXT\t0\t\\n\nADVMSG_WAIT_CLICK\t0\t\\N\nADVMSG_CLEAR_TEXT\t0\t\\N\n"},
      {"a false condition runs the line after", "&if x then &goto yes;\nいいえ\n\nyes:\n",
       "ADVMSG_TEXT\t0\tいいえ\nADVMSG_TEXT\t0\t\\n\nADVMSG_WAIT_CLICK\t0\t\\N\nADVMSG_CLEAR_TEXT\t0\t\\N\n"},
      {"choices", "&jump (\"上\" up \"下\" main@down);\n\nup:\n上だ\n\ndown:\n下だ\n",
       "ADVMSG_CHOICE_BEGIN\t2\t\\N\nADVMSG_CHOICE_ITEM\t0\t上/main@up\nADVMSG_CHOICE_ITEM\t1\t下/main@down\n"
       "ADVMSG_WAIT_CLICK\t0\t\\N\nADVMSG_CLEAR_TEXT\t0\t\\N\nADVMSG_TEXT\t0\t下だ\nADVMSG_TEXT\t0\t\\n\n"
       "ADVMSG_WAIT_CLICK\t0\t\\N\nADVMSG_CLEAR_TEXT\t0\t\\N\n"},
      {"comments and CR LF line ends", "// note \"x\r\n一\r\n\r\n",
       "ADVMSG_TEXT\t0\t一\nADVMSG_TEXT\t0\t\\n\nADVMSG_WAIT_CLICK\t0\t\\N\nADVMSG_CLEAR_TEXT\t0\t\\N\n"},
  };
  // Each case gets its own folder, so labels and files cannot clash between cases.
  for (const Case& c : cases) {
    TempDir dir;
    Compiled compiled = CompileFiles(dir, {{"main.txt", c.source}});
    // The comment case reports its broken string; every other case is clean.
    if (std::string(c.name).find("comments") == std::string::npos) {
      EXPECT_TRUE(compiled.errors.empty()) << c.name << ": " << compiled.errors.front();
    }
    // Choice 1 matters only in the choices case, where it picks 下 and leads to main@down; the
    // other cases offer no choice.
    EXPECT_EQ(TraceOf(std::move(compiled.image), {1}), c.trace + end) << c.name;
  }
}

TEST(ScenarioCompiler, RecordsLabelsAndVariables) {
  TempDir dir;
  Compiled compiled = CompileFiles(
      dir, {{"main.txt", "a\n&parameter x = y + 1;\nstart:\n一\n\n&goto next;\n&goto other@x;\n&gototext other;\n"},
            {"other.txt", "二$p\n&gototext main;\n"}});
  ASSERT_TRUE(compiled.errors.empty()) << compiled.errors.front();
  CScenarioCompile& image = *compiled.image;
  // Variable names are listed by first appearance: x is assigned before y is read.
  EXPECT_EQ(image.variableNames, (std::vector<std::string>{"x", "y"}));
  const ScenarioLabel* start = image.FindLabel("main@start");
  ASSERT_NE(start, nullptr);
  std::span<const int32_t> starts = image.MessageStarts(*start);
  ASSERT_EQ(starts.size(), 2u);
  ScenarioRecord record;
  // ReadRecord returns the record's size: an 8-byte header plus the 10 bytes of main@start.
  EXPECT_EQ(image.ReadRecord(start->offset, record), 8 + 10);
  EXPECT_EQ(record.type, kRecordLabel);
  EXPECT_EQ(record.data, "main@start");
  // The first message starts right after the 18-byte label record.
  EXPECT_EQ(starts[0], start->offset + 18);
  // The second start follows the end-of-message record of the blank line.
  ASSERT_GT(image.ReadRecord(starts[1] - 8, record), 0);
  EXPECT_EQ(record.type, kRecordEndOfMessage);
  EXPECT_NE(image.FindLabel("main@main"), nullptr);
  EXPECT_NE(image.FindLabel("other@other"), nullptr);  // read once though named twice
  // GOTO targets: completed with the file, kept with '@', GOTOTEXT to the file's label.
  std::vector<std::string> gotos;
  // Records are walked by their returned sizes until ReadRecord returns 0 or less.
  for (int32_t at = 0, size; (size = image.ReadRecord(at, record)) > 0; at += size) {
    if (record.type == 114 || record.type == 124) gotos.push_back(record.data);
    // Five items, x, =, y, + and 1, take 36 bytes each.
    if (record.type == 113) {
      EXPECT_EQ(record.length, 5 * 36);  // x = y + 1
    }
  }
  // main@next gets its file's name, other@x keeps its '@', gototext other becomes other@other, and
  // other.txt's gototext main becomes main@main.
  EXPECT_EQ(gotos, (std::vector<std::string>{"main@next", "other@x", "other@other", "main@main"}));
}

TEST(ScenarioCompiler, MacrosAndAliases) {
  TempDir dir;
  Compiled compiled = CompileFiles(
      dir, {{"macro.txt", "; comment\nmacro name=#アン\nalias hero=\"ヒロ\"\nMACROLINE two=一\n二=\nmacro e=x\n"},
            {"main.txt", "$name\nhero$two$e&goto hero;\n$missing\n"}});
  ASSERT_EQ(compiled.errors.size(), 1u);
  EXPECT_EQ(compiled.errors[0], "main.txt(3) : Error : 指定にないマクロです。");
  // $name gives the speaker line, the quoted alias gives ヒロ, and $two yields 一二 as one text run.
  EXPECT_EQ(TraceOf(std::move(compiled.image)),
            "ADVMSG_SPEAKER\t0\tアン\nADVMSG_TEXT\t0\tヒロ\nADVMSG_TEXT\t0\t一二\nADVMSG_TEXT\t0\t\\n\n"
            "ADVMSG_SCENE_END\t0\t\\N\n");
  // "&goto hero" kept its word (no alias inside GOTO): main@hero does not exist, so nothing was cleared.
}

TEST(ScenarioCompiler, EveryErrorNamesItsFileAndLine) {
  struct Case {
    const char* source;
    const char* error;
  };
  // The last case, a lone line end, must compile with no error at all.
  const Case cases[] = {
      {"\n\"abc\nx", "main.txt(2) : Error : ダブルコォーテーションが改行を跨ぎました。"},
      {"\"\x82\"", "main.txt(1) : Error : ２バイト文字列が不正中断されている可能性があります。"},
      {"\n\n$nothing", "main.txt(3) : Error : 指定にないマクロです。"},
      {"&gototext a b;", "main.txt(1) : Error : &gototest文の引数が２つ以上指定されています。"},
      {"a?", "main.txt(1) : Error : 処理できない不正な記号または文字が使用されています。[?]"},
      {"&gototext missing;", "main.txt(1) : Error : ファイルが存在しません。[FOLDER/missing.txt]"},
      {"l:\nl:\n", "main.txt(2) : Error : ラベル名が衝突しました。"},
      {"l:\nl:\n一\n\n", "main.txt(4) : Error : 重複ラベル名のため、登録できなかったラベルの可能性があります。"},
      {"& 1", "main.txt(1) : Error : Ａｎｄのあとの文字が不正です。"},
      {"&nosuch;", "main.txt(1) : Error : コマンドが見つかりませんでした。"},
      {"&parameter x = 1 && + 2;", "main.txt(1) : Error : parameter文の式が不正です。"},
      {"\n&parameter;", "main.txt(2) : Error : parameter文に引数がありません。"},
      {"&goto ;", "main.txt(1) : Error : goto分またはgototext分に引数がありません。"},
      {"&jump \"a\" b", "main.txt(1) : Error : Jump文の文法に間違いがあります。"},
      {"&jump (\"a\" b\n);", "main.txt(1) : Error : Jump文を閉じる前に改行またはファイル終端があります。"},
      {"(v 1)", "main.txt(1) : Error : 声の指定が間違っている可能性があります。"},
      {"<rb \"a\"\n>", "main.txt(1) : Error : <TAG>文を閉じる前に改行またはファイル終端があります。"},
      {"<bold>", "main.txt(1) : Error : タグを識別できません。[bold]"},
      {"<cg>", "main.txt(1) : Error : タグの指定として引数が一つなのはありえないか、タグが間違っています。"},
      {"</cg>", "main.txt(1) : Error : 終端タグのコマンドが間違っています。"},
      {"<cg 1>", "main.txt(1) : Error : タグの指定として引数が二つなのはありえないか、タグが間違っています。"},
      {"<rb 1 2>", "main.txt(1) : Error : タグの指定として引数が三つなのはありえないか、タグが間違っています。"},
      {"<fontcolor 1 2 3>", "main.txt(1) : Error : タグの仕様にない指定をしています。[fontcolor]"},
      {"\n", nullptr},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Compiled compiled = CompileFiles(dir, {{"main.txt", c.source}});
    if (!c.error) {
      EXPECT_TRUE(compiled.errors.empty());
      continue;
    }
    std::string expected = c.error;
    size_t at = expected.find("FOLDER/");
    // 7 is the length of FOLDER/, replaced by the real folder with its slash.
    if (at != std::string::npos) expected.replace(at, 7, compiled.folder);
    // The whole error list is searched, since one source may report more than one error.
    EXPECT_NE(std::find(compiled.errors.begin(), compiled.errors.end(), expected), compiled.errors.end())
        << c.source << "\n"
        << (compiled.errors.empty() ? "(no error)" : compiled.errors.front());
  }
}

TEST(ScenarioCompiler, OverlongTokensAndMissingFiles) {
  TempDir dir;
  Compiled compiled = CompileFiles(dir, {{"main.txt", "\"" + std::string(600, 'a') + "\""}});
  ASSERT_EQ(compiled.errors.size(), 1u);
  EXPECT_EQ(compiled.errors[0], "main.txt(1) : Error : 特定文字列がバッファをあふれました。");
  EXPECT_EQ(TraceOf(std::move(compiled.image)),
            "ADVMSG_TEXT\t0\t" + std::string(497, 'a') + "\nADVMSG_TEXT\t0\t\\n\nADVMSG_SCENE_END\t0\t\\N\n");

  CScenarioCompile image;
  image.SetErrorLogPath("");
  // A missing start file makes Compile fail and leaves no code.
  EXPECT_FALSE(image.Compile(dir / "absent.txt"));
  EXPECT_EQ(image.codeLength, 0);
}

TEST(ScenarioCompiler, ErrorLogAndSceneExport) {
  TempDir dir;
  WriteFile(dir / "main.txt", "s:\n&scene_begin;\n\x88\xea\n\n&scene_end;\n?\n");
  CScenarioCompile image;
  image.SetErrorLogPath(dir / "_error.txt");
  image.SetSceneExportFolder(dir / "scenes");
  // The export folder is made before compiling.
  platform::MakeDirectories(dir / "scenes");
  testing::internal::CaptureStderr();  // the closing alert
  ASSERT_TRUE(image.Compile(dir.path() + "/main.txt"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("CScenarioCompile::Compile"), std::string::npos);
  std::string log = platform::SjisToUtf8(ReadFile(dir / "_error.txt"));
  // Both passes see the character: the first in the source, the second in the analysed text.
  std::string line = dir.path() + "/main.txt(6) : Error : 処理できない不正な記号または文字が使用されています。[?]\n";
  EXPECT_EQ(log, line + line);
  EXPECT_EQ(ReadFile(dir / "scenes/main@s.txt"), "scene_begin;\n\x88\xea\n\n&end ;");
}

// A scene that begins before the first written label of a file is named
// after the file's own label, also when an earlier file had labels.
TEST(ScenarioCompiler, SceneBeforeAnyLabelIsNamedAfterItsFile) {
  TempDir dir;
  WriteFile(dir / "main.txt", "&scene_begin;\nA\n\n&scene_end;\nlast:\n&gototext second;\n");
  WriteFile(dir / "second.txt", "&scene_begin;\nB\n\n&scene_end;\n");
  CScenarioCompile image;
  image.SetErrorLogPath("");
  image.SetSceneExportFolder(dir / "scenes");
  platform::MakeDirectories(dir / "scenes");
  ASSERT_TRUE(image.Compile(dir.path() + "/main.txt"));
  // No file is made for the later label last, nor one with an empty name.
  EXPECT_EQ(ReadFile(dir / "scenes/main@main.txt"), "scene_begin;\nA\n\n&end ;");
  EXPECT_EQ(ReadFile(dir / "scenes/second@second.txt"), "scene_begin;\nB\n\n&end ;");
  EXPECT_FALSE(platform::FileExists(dir / "scenes/main@last.txt"));
  EXPECT_FALSE(platform::FileExists(dir / "scenes/.txt"));
}

TEST(ScenarioCompiler, TheTestStoryCompilesAndTraces) {
  TempDir dir;
  std::string story = test::TestsDir() + "/scenario/story/";
  // The tool compiles UTF-8 source, writes the image and the scene files, and runs in the
  // temporary folder.
  auto compiled = RunCommand({ToolPath(), "scc", "compile", story + "main.txt", "-o", dir / "Scenario.dat", "--utf8",
                              "--export-scenes", dir / "scenes"},
                             dir.path());
  ASSERT_EQ(compiled.exitCode, 0) << compiled.err;
  EXPECT_EQ(compiled.err, "");
  EXPECT_EQ(platform::SjisToUtf8(ReadFile(dir / "scenes/second@kaisou.txt")), "scene_begin;\n回想シーン。\n\n&end ;");
  // The stored story traces are compared for both choices; each run loads its own image because
  // TraceScenario takes ownership of it.
  for (int choice : {0, 1}) {
    CScenarioCompile image;
    ASSERT_TRUE(LoadScenarioImageFile(image, dir / "Scenario.dat"));
    auto owned = std::make_unique<CScenarioCompile>();
    ASSERT_TRUE(LoadScenarioImageFile(*owned, dir / "Scenario.dat"));
    TraceOptions options;
    options.choices = {choice};
    std::string trace = platform::SjisToUtf8(TraceScenario(std::move(owned), options).output);
    EXPECT_EQ(trace, ReadFile(story + "trace_choose" + std::to_string(choice) + ".txt")) << choice;
  }
  // A source with errors: the messages on standard error, a non-zero exit.
  WriteFile(dir / "bad.txt", "&nosuch;\n");
  // A failing compile exits with 1 and names the file and line on standard error.
  auto bad = RunCommand({ToolPath(), "scc", "compile", dir / "bad.txt", "-o", dir / "bad.dat"}, dir.path());
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("bad.txt(1) : Error : コマンドが見つかりませんでした。"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

TEST(ScenarioCompiler, SourcesInsideAnArchive) {
  test::TempDir dir;
  test::WriteFile(dir / "src/Scene/replay.txt", *platform::Utf8ToSjis("#アン\n思い出\n\n"));
  auto packed = test::RunCommand({test::ToolPath(), "pak", "create", dir / "src", dir / "Extra.pak"});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  CScenarioCompile image;
  image.SetErrorLogPath("");
  // Pipe paths name the archive's folder as the source folder and the archive as the file.
  ASSERT_TRUE(image.Compile(dir.path() + "/Extra.pak|Scene|replay.txt"));
  EXPECT_TRUE(image.Errors().empty());
  // The archive's own label is named after the archive without its extension.
  EXPECT_NE(image.FindLabel("Extra@Extra"), nullptr);
  auto owned = std::make_unique<CScenarioCompile>();
  owned->SetErrorLogPath("");
  // A second compile gives an image that TraceScenario may own.
  ASSERT_TRUE(owned->Compile(dir.path() + "/Extra.pak|Scene|replay.txt"));
  TraceOptions options;
  const std::string expected = "ADVMSG_SPEAKER\t0\tアン\nADVMSG_TEXT\t0\t思い出\nADVMSG_TEXT\t0\t\\n\n";
  // Only the first lines are compared: the speaker, the text and its line end.
  EXPECT_EQ(platform::SjisToUtf8(TraceScenario(std::move(owned), options).output).substr(0, expected.size()), expected);
}

}  // namespace
}  // namespace velmora
