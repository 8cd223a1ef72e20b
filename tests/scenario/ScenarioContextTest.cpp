#include <gtest/gtest.h>

#include "scenario/ScenarioContext.h"
#include "scenario/ScenarioTestUtil.h"

namespace velmora {
namespace {

using test::ImageBuilder;

// Tokenises "x = 2 + 3 * 4" into expression items the way the compiler does.
std::vector<ExpressionItem> Items(const std::string& expression) {
  static const std::pair<const char*, int32_t> kOperators[] = {
      {"+=", kExprAddAssign}, {"-=", kExprSubAssign}, {"/=", kExprDivAssign},    {"*=", kExprMulAssign},
      {"%=", kExprModAssign}, {"<=", kExprLessEqual}, {">=", kExprGreaterEqual}, {"!=", kExprNotEqual},
      {"==", kExprEqual},     {"&&", kExprAnd},       {"||", kExprOr},           {"+", kExprAdd},
      {"-", kExprSub},        {"/", kExprDiv},        {"*", kExprMul},           {"%", kExprMod},
      {"<", kExprLess},       {">", kExprGreater},    {"=", kExprAssign},        {"!", kExprNot}};
  std::vector<std::pair<int32_t, std::string>> raw;
  size_t i = 0;
  while (i < expression.size()) {
    char c = expression[i];
    if (c == ' ') {
      ++i;
    } else if (isalnum(static_cast<unsigned char>(c)) || c == '_') {
      size_t j = i;
      while (j < expression.size() && (isalnum(static_cast<unsigned char>(expression[j])) || expression[j] == '_')) ++j;
      raw.push_back(
          {isdigit(static_cast<unsigned char>(c)) ? kExprNumber : kExprVariable, expression.substr(i, j - i)});
      i = j;
    } else {
      for (const auto& [text, kind] : kOperators) {
        if (expression.compare(i, strlen(text), text) == 0) {
          raw.push_back({kind, text});
          i += strlen(text);
          break;
        }
      }
    }
  }
  return DecodeExpressionItems(ImageBuilder::EncodeItems(raw));
}

TEST(ScenarioContext, VariableNamesSelectTheirTable) {
  CScenarioContext context(nullptr);
  context.SetStoresProgress(false);  // no progress files for this test
  struct Case {
    const char* name;
    bool global;
  };
  for (const Case& c : {Case{"g_flag", true}, Case{"G_flag", true}, Case{"g", false}, Case{"Gx", false},
                        Case{"_G", false}, Case{"G_", true}}) {
    EXPECT_EQ(CScenarioContext::IsGlobalName(c.name), c.global) << c.name;
    context.SetVariable(c.name, 5);
    EXPECT_EQ((c.global ? context.Globals() : context.Locals()).Find(c.name)->value, 5) << c.name;
  }
  context.SetVariable("G_A", 7);
  EXPECT_EQ(context.GetVariable("G_A"), 7);
  EXPECT_EQ(context.GetVariable("g_a"), 0);  // other byte sum, other bucket
  EXPECT_EQ(context.GetVariable("never"), 0);
  // A name in the same bucket but other case finds the variable and renames it.
  context.SetVariable("ab", 1);
  context.SetVariable("aB", 2);  // 'a'+'B' != 'a'+'b': a second variable
  EXPECT_EQ(context.GetVariable("ab"), 1);
  EXPECT_EQ(context.GetVariable("aB"), 2);
  // Names are cut to 63 bytes.
  context.SetVariable(std::string(70, 'v'), 3);
  EXPECT_EQ(context.GetVariable(std::string(63, 'v')), 3);
}

TEST(ScenarioContext, ImageVariablesStartAtZeroAndTheListIsConsumed) {
  ImageBuilder b;
  b.Variable("x").Variable("G_y");
  auto image = b.Build();
  CScenarioContext context(std::move(image));
  context.SetStoresProgress(false);  // no progress files for this test
  EXPECT_EQ(context.Locals().Count(), 1u);
  EXPECT_EQ(context.Globals().Count(), 1u);
  EXPECT_TRUE(context.Image().variableNames.empty());
}

TEST(ScenarioContext, EvaluateFollowsPrecedenceAndGroupsToTheRight) {
  CScenarioContext context(nullptr);
  context.SetStoresProgress(false);  // no progress files for this test
  context.SetVariable("a", 1);
  context.SetVariable("b", 2);
  context.SetVariable("zero", 0);
  struct Case {
    const char* expression;
    int32_t value;
  };
  const Case cases[] = {
      {"x = 2 + 3 * 4", 14},
      {"x = 10 - 4 - 3", 9},  // 10 - (4 - 3)
      {"x = 16 / 4 / 2", 8},  // 16 / (4 / 2)
      {"x = 2 * 3 + 4", 10},
      {"x = 7 % 4", 3},
      {"x = -7 / 2", 0},  // "-" with no left operand: a short stack
      {"x = 0 - 7 / 2", -3},
      {"x = a == 1 && b == 2", 1},
      {"x = a == 1 && b == 3", 0},
      {"x = a || zero", 1},
      {"x = zero || zero", 0},
      {"x = a < b", 1},
      {"x = a > b", 0},
      {"x = b <= 2", 1},
      {"x = b >= 3", 0},
      {"x = a != b", 1},
      {"x = !zero", 1},
      {"x = !a", 0},
      {"x = !a + 5", 5},
      {"a += 4", 5},
      {"a -= 4", -3},
      {"b *= 3", 6},
      {"b /= 2", 1},
      {"b %= 2", 0},
      {"a + 1", 2},
      {"x = 5 / 0", 0},
      {"x = 5 % zero", 0},
      {"x = 2147483647 + 1", INT32_MIN},
      {"x = 0 - 2147483647 - 1", INT32_MIN + 2},  // 0 - (2147483647 - 1)
      {"x = 99999999999", INT32_MAX},
      {"x =", 0},
      {"", 0},
      {"x = 3 4", 3},  // 3 is the root of "3 4": postfix x 4 3 =
  };
  for (const Case& c : cases) {
    std::vector<ExpressionItem> items = Items(c.expression);
    EXPECT_EQ(context.Evaluate(items.data(), items.size()), c.value) << c.expression;
  }
}

TEST(ScenarioContext, EvaluateHandlesVeryLongExpressions) {
  // 20003 items of equal precedence: the tree is a chain as deep as it is long.
  std::string expression = "x = 1";
  for (int i = 0; i < 10000; ++i) expression += " - 1";
  CScenarioContext context(nullptr);
  context.SetStoresProgress(false);  // no progress files for this test
  std::vector<ExpressionItem> items = Items(expression);
  // 1 - (1 - (1 - ...)): alternates, 10000 subtractions give 1.
  EXPECT_EQ(context.Evaluate(items.data(), items.size()), 1);
}

ImageBuilder ThreeMessageLabel() {
  ImageBuilder b;
  b.Label("f@a").Record(kRecordTextRun, "one").Page().Record(kRecordTextRun, "two").Page();
  b.Record(kRecordTextRun, "three").Page();
  return b;
}

TEST(ScenarioContext, ReadMarksFollowTheMessagesPassed) {
  auto image = ThreeMessageLabel().Build();  // 4 message starts
  CScenarioContext context(std::move(image));
  context.SetStoresProgress(false);         // no progress files for this test
  EXPECT_FALSE(context.MarkMessageRead());  // no label yet
  EXPECT_TRUE(context.IsCurrentMessageRead());
  context.SetLabel("f@missing");
  EXPECT_FALSE(context.MarkMessageRead());
  EXPECT_FALSE(context.IsCurrentMessageRead());

  context.SetLabel("f@a");
  ScenarioLabel* label = context.Image().FindLabel("f@a");
  EXPECT_FALSE(context.IsCurrentMessageRead());
  EXPECT_TRUE(context.MarkMessageRead());
  EXPECT_EQ(label->readCount, 1);
  EXPECT_EQ(context.messageIndex, 1);
  // Going back to the label start: the first message is read now.
  context.SetLabel("f@a");
  EXPECT_TRUE(context.IsCurrentMessageRead());
  context.MarkMessageRead();
  EXPECT_EQ(label->readCount, 1);  // passing a read message changes nothing
  EXPECT_FALSE(context.IsCurrentMessageRead());
  context.MarkMessageRead();
  context.MarkMessageRead();
  EXPECT_EQ(label->readCount, 3);  // messageStartCount - 1: every message passed
  context.SetLabel("f@a");
  context.messageIndex = 3;
  EXPECT_TRUE(context.IsCurrentMessageRead());

  // A label without message starts counts as read; a nested context always.
  context.Image().AddLabel("f@empty", 0);
  context.SetLabel("f@empty");
  EXPECT_TRUE(context.IsCurrentMessageRead());
}

TEST(ScenarioContext, StateBlockRoundTrip) {
  CScenarioContext saved(ThreeMessageLabel().Build());
  saved.SetStoresProgress(false);  // no progress files for this test
  saved.SetSceneTitle("title");
  saved.SetLabel("f@a");
  saved.messageIndex = 2;
  saved.SetVariable("x", 4);
  saved.SetVariable("y", -9);
  saved.SetVariable("G_global", 1);
  std::vector<uint8_t> block;
  saved.WriteState(block);
  // 4+5 title, 4+3 label, 4 index, 4 count, 2 x (1+1+4) locals.
  EXPECT_EQ(block.size(), 36u);

  auto image = ThreeMessageLabel().Build();
  int32_t start2 = image->MessageStarts(*image->FindLabel("f@a"))[2];
  CScenarioContext loaded(std::move(image));
  loaded.SetStoresProgress(false);  // no progress files for this test
  loaded.SetVariable("z", 3);       // not in the block: stays
  block.push_back(0xAA);            // what follows the block is not read
  size_t pos = 0;
  ASSERT_TRUE(loaded.ReadState(block, pos));
  EXPECT_EQ(pos, 36u);
  EXPECT_EQ(loaded.SceneTitle(), "title");
  EXPECT_STREQ(loaded.GetCurrentLabelName(), "f@a");
  EXPECT_EQ(loaded.messageIndex, 2);
  EXPECT_EQ(loaded.position, start2);
  EXPECT_EQ(loaded.GetVariable("x"), 4);
  EXPECT_EQ(loaded.GetVariable("y"), -9);
  EXPECT_EQ(loaded.GetVariable("z"), 3);
  EXPECT_EQ(loaded.GetVariable("G_global"), 0);  // globals are not in the block
}

TEST(ScenarioContext, StateBlockEdgeCases) {
  CScenarioContext saved(nullptr);
  saved.SetStoresProgress(false);  // no progress files for this test
  saved.SetLabel("other@scenario");
  saved.messageIndex = 1;
  std::vector<uint8_t> block;
  saved.WriteState(block);

  // A label the image lacks restarts from the beginning.
  CScenarioContext loaded(ThreeMessageLabel().Build());
  loaded.SetStoresProgress(false);  // no progress files for this test
  loaded.position = 50;
  size_t pos = 0;
  ASSERT_TRUE(loaded.ReadState(block, pos));
  EXPECT_EQ(loaded.position, 0);

  // An index past the label's messages also starts at 0.
  CScenarioContext beyond(nullptr);
  beyond.SetStoresProgress(false);  // no progress files for this test
  beyond.SetLabel("f@a");
  beyond.messageIndex = 9;
  std::vector<uint8_t> block2;
  beyond.WriteState(block2);
  loaded.position = 50;
  pos = 0;
  ASSERT_TRUE(loaded.ReadState(block2, pos));
  EXPECT_EQ(loaded.position, 0);

  // Every truncation is refused without a change.
  saved.SetVariable("v", 1);
  block.clear();
  saved.WriteState(block);
  for (size_t size = 0; size < block.size(); ++size) {
    CScenarioContext target(nullptr);
    target.SetStoresProgress(false);  // no progress files for this test
    target.SetSceneTitle("keep");
    std::span<const uint8_t> cut(block.data(), size);
    pos = 0;
    EXPECT_FALSE(target.ReadState(cut, pos)) << size;
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(target.SceneTitle(), "keep");
    EXPECT_EQ(target.GetVariable("v"), 0);
  }
}

TEST(ScenarioContext, CgSetAndRewind) {
  CScenarioContext context(nullptr);
  context.SetStoresProgress(false);  // no progress files for this test
  context.UnlockCg("ev01");
  context.UnlockCg("ev01");
  EXPECT_EQ(context.CgSet().Count(), 1u);
  EXPECT_TRUE(context.IsCgUnlocked("ev01"));
  EXPECT_FALSE(context.IsCgUnlocked("ev02"));

  context.SetNested(std::make_unique<CScenarioContext>(nullptr));
  EXPECT_EQ(context.Nested()->Parent(), &context);
  EXPECT_FALSE(context.Nested()->StoresProgress());
  context.position = 40;
  context.SetLabel("l");
  context.messageIndex = 2;
  context.SetVariable("x", 1);
  context.paused = true;
  context.Rewind();
  EXPECT_EQ(context.Nested(), nullptr);
  EXPECT_EQ(context.position, 0);
  EXPECT_STREQ(context.GetCurrentLabelName(), "l");
  EXPECT_EQ(context.messageIndex, 2);
  EXPECT_EQ(context.GetVariable("x"), 1);
  EXPECT_TRUE(context.paused);
}

}  // namespace
}  // namespace velmora
