#include <gtest/gtest.h>

#include "quota/RateCondition.h"

namespace qw::test {
namespace {

struct Parsed {
  const char* condition;
  const char* sql;
};

class RateConditionParses : public ::testing::TestWithParam<Parsed> {};

TEST_P(RateConditionParses, IntoQuotedSql) {
  auto sql = rateConditionSql(GetParam().condition);
  ASSERT_TRUE(sql) << GetParam().condition;
  EXPECT_EQ(*sql, GetParam().sql);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, RateConditionParses,
    ::testing::Values(Parsed{"", ""}, Parsed{"  ", ""},
                      Parsed{"工程一级等于[装饰]并且供应类别不等于[甲供]", "gc1='装饰' and gylb!='甲供'"},
                      Parsed{"工程九级等于[]", "gc9=''"},
                      Parsed{"材料类别等于[木材] 或者 冬季施工等于[是]", "lb5='木材' or lb6='是'"},
                      Parsed{"(工程二级等于[地面]或者工程二级等于[墙面])并且夜间施工不等于[是]",
                             "(gc2='地面' or gc2='墙面') and lb7!='是'"},
                      Parsed{"（干扰施工等于[是]）", "(lb8='是')"},
                      Parsed{"工程三级等于[a b], 并且 ((供应类别等于[乙供]))", "gc3='a b' and ((gylb='乙供'))"}));

class RateConditionRefused : public ::testing::TestWithParam<const char*> {};

TEST_P(RateConditionRefused, WhenNotInTheGrammar) { EXPECT_FALSE(isRateCondition(GetParam())) << GetParam(); }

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
  std::string deep(100000, '(');
  EXPECT_FALSE(isRateCondition(deep + "工程一级等于[x]" + std::string(100000, ')')));
  EXPECT_TRUE(isRateCondition("((((工程一级等于[x]))))"));
}

}  // namespace
}  // namespace qw::test
