/*
 * Covers three calls. RateCondition::parse turns a worded condition into a SQL where-clause over
 * fixed columns, or fills an error. RateCondition::matches evaluates a parsed condition on a row
 * of optional texts. isRateCondition gives a yes or no for the same wording.
 */
#include <gtest/gtest.h>

#include "quota/RateCondition.h"

namespace qw::test {
namespace {

struct ParseCase {
  const char* text;
  const char* sql;  // nullptr: refused
};

TEST(RateConditionTest, ReadsItsGrammarAndRefusesEverythingElse) {
  // 并且 binds tighter than 或者, so "a 或者 b 并且 c" becomes (a or (b and c)), and a single term gets no
  // outer parentheses. Blanks and commas between tokens are skipped. A quote inside a value is
  // doubled, so the whole value stays one string literal. Every refusal must also fill error.
  const ParseCase cases[] = {
      {"工程一级等于[装饰]并且供应类别不等于[甲供]", "(gc1='装饰' and gylb!='甲供')"},
      {"工程二级等于[地面]或者工程三级等于[铺贴]并且材料类别等于[木]", "(gc2='地面' or (gc3='铺贴' and lb5='木'))"},
      {"(工程二级等于[a]或者工程二级等于[b])并且冬季施工等于[是]", "((gc2='a' or gc2='b') and lb6='是')"},
      {" 工程九级 等于 [x] , 并且 夜间施工不等于[] 或者 干扰施工等于[y]", "((gc9='x' and lb7!='') or lb8='y')"},
      {"工程一级等于[O'Brien]", "gc1='O''Brien'"},
      {"工程一级等于[a' or '1'='1]", "gc1='a'' or ''1''=''1'"},
      {"", nullptr},
      {"gc1='装饰' or 1=1", nullptr},
      {"工程一级等于装饰", nullptr},
      {"工程一级等于[装饰", nullptr},
      {"(工程一级等于[装饰]", nullptr},
      {"工程一级等于[装饰]) or (1=1", nullptr},
      {"工程一级等于[装饰] or 1=1", nullptr},
      {"工程一级大于[装饰]", nullptr},
      {"工程十级等于[装饰]", nullptr},
      {"工程一级等于[装饰]并且", nullptr},
      {"工程一级等于[a[b]", nullptr},
  };
  for (const ParseCase& c : cases) {
    std::string error;
    std::optional<RateCondition> parsed = RateCondition::parse(c.text, error);
    if (c.sql) {
      ASSERT_TRUE(parsed) << c.text << ": " << error;
      EXPECT_EQ(parsed->toSql(), c.sql) << c.text;
    } else {
      EXPECT_FALSE(parsed) << c.text;
      EXPECT_FALSE(error.empty()) << c.text;
    }
  }
}

TEST(RateConditionTest, MatchesRowsAsTheDatabaseCompares) {
  std::string error;
  auto condition = RateCondition::parse("工程一级等于[装饰]并且供应类别不等于[甲供]", error);
  ASSERT_TRUE(condition);
  auto row = [](std::optional<std::string> gc1, std::optional<std::string> gylb) {
    // The row has one optional per entry of columns(). Slot 0 holds gc1 and slot 10 holds gylb, as
    // the conditions here expect.
    RateCondition::Row values(RateCondition::columns().size());
    values[0] = std::move(gc1);
    values[10] = std::move(gylb);
    return values;
  };
  // Comparisons ignore trailing blanks and treat a missing value as unknown. So 不等于 against NULL
  // fails, and an 或者 holds only when one side is true.
  EXPECT_TRUE(condition->matches(row("装饰", " ")));
  EXPECT_TRUE(condition->matches(row("装饰  ", "乙供")));  // trailing blanks do not count
  EXPECT_FALSE(condition->matches(row("装饰", "甲供")));
  EXPECT_FALSE(condition->matches(row("安装", " ")));
  EXPECT_FALSE(condition->matches(row("装饰", std::nullopt)));  // NULL != 甲供 is not true
  auto either = RateCondition::parse("供应类别等于[甲供]或者工程一级等于[装饰]", error);
  ASSERT_TRUE(either);
  EXPECT_TRUE(either->matches(row("装饰", std::nullopt)));  // unknown or true
  EXPECT_FALSE(either->matches(row(std::nullopt, std::nullopt)));
}

TEST(RateConditionSave, AcceptsEmptyAndGrammaticalConditions) {
  // isRateCondition accepts an empty or blank condition, which parse refuses. It also accepts
  // full-width parentheses, commas between tokens and redundant nesting.
  for (const char* condition : {"", "  ", "工程一级等于[装饰]并且供应类别不等于[甲供]", "工程九级等于[]",
                                "（干扰施工等于[是]）", "工程三级等于[a b], 并且 ((供应类别等于[乙供]))"})
    EXPECT_TRUE(isRateCondition(condition)) << condition;
}

class RateConditionRefused : public ::testing::TestWithParam<const char*> {};

TEST_P(RateConditionRefused, WhenNotInTheGrammar) { EXPECT_FALSE(isRateCondition(GetParam())) << GetParam(); }

// Inside brackets, isRateCondition is stricter than parse: a quote or comma in a value is refused,
// although parse accepts quotes and doubles them.
INSTANTIATE_TEST_SUITE_P(
    Conditions, RateConditionRefused,
    ::testing::Values("gc1='装饰'",                         // SQL instead of words
                      "工程一级等于装饰",                     // value without brackets
                      "工程一级等于[装饰",                    // bracket not closed
                      "工程一级等于[装'饰]",                  // quote inside a value
                      "工程一级等于[a,b]",                    // comma inside a value
                      "工程一级等于[[x]]",                    // nested bracket
                      "工程十级等于[x]",                      // unknown field
                      "工程一级大于[x]",                      // unknown comparison
                      "工程一级等于[x]并且",                  // join without a term
                      "工程一级等于[x]工程二级等于[y]",       // terms without a join
                      "(工程一级等于[x]",                     // parenthesis not closed
                      "工程一级等于[x])",                     // parenthesis not opened
                      "()",                                   // empty parentheses
                      "工程一级等于[x] or 1=1",               // trailing SQL
                      "工程一级等于[x]; drop table b_xml"));

TEST(RateConditionDepth, DeepNestingIsRefusedNotOverflowed) {
  // A hundred thousand open parentheses must be refused, while four levels of nesting still pass.
  std::string deep(100000, '(');
  EXPECT_FALSE(isRateCondition(deep + "工程一级等于[x]" + std::string(100000, ')')));
  EXPECT_TRUE(isRateCondition("((((工程一级等于[x]))))"));
}

}  // namespace
}  // namespace qw::test
