/*
 * Checks the messages and stored rows of YsFy's entry routes. countFy prices an item from its
 * parameter form. countFy3 stores a typed amount from MYINPUT. addFeeFromValues stores a fee from
 * a ready price DJ and workload GZL. The wrappers fix class, category, budget and year to the
 * sample world, and default the revision to '0'.
 */
#include "tests/budget/BudgetTest.h"

namespace qw::test {
namespace {

class QuickEntryTest : public BudgetTest {
 protected:
  bool countFy(const FieldMap& form, const std::string& code, std::string& message, const std::string& revision = "0") {
    return bean().countFy(form, revision, BudgetWorld::kClass, code, BudgetWorld::kCategory, BudgetWorld::kBudget,
                          BudgetWorld::kYear, {}, message);
  }
  bool countFy3(const std::string& typed, const std::string& code, std::string& message,
                const std::string& revision = "0") {
    return bean().countFy3({{"MYINPUT", typed}}, revision, BudgetWorld::kClass, code, BudgetWorld::kCategory,
                           BudgetWorld::kBudget, BudgetWorld::kYear, {}, message);
  }
};

TEST_F(QuickEntryTest, EachOutcomeHasItsMessage) {
  // Saves 房间数 as a floor workload with the 乘法 method before the cases run.
  ASSERT_TRUE(world().saveFloor({{"input-gzl", "房间数", "", "", "乘法", ""}}));
  struct Case {
    const char* what;
    std::function<bool(std::string&)> run;
    bool stored;
    const char* message;
  } cases[] = {
      {"priced", [&](std::string& m) { return countFy(tilingParams("石", "10", {{"房间数", "10"}}), world().tiling, m); },
       true, "增加成功： 123.46"},
      {"no quota row",
       [&](std::string& m) { return countFy(tilingParams("铁", "10", {{"房间数", "10"}}), world().tiling, m); }, false,
       "无定额 !"},
      {"division by zero",
       [&](std::string& m) {
         // This case switches the workload to 除法 and sends 0, so pricing would divide by zero; the
         // error is reported and nothing is stored.
         world().saveFloor({{"input-gzl", "房间数", "", "", "除法", ""}});
         return countFy(tilingParams("石", "10", {{"房间数", "0"}}), world().tiling, m);
       },
       false, "单价错误：作除数的工作量为零，不能计算!"},
      {"typed", [&](std::string& m) { return countFy3("88", world().wall, m); }, true, "增加成功： 88.00"},
      {"typed zero", [&](std::string& m) { return countFy3("0", world().wall, m); }, false, "零费用 !"},
      {"typed text", [&](std::string& m) { return countFy3("abc", world().wall, m); }, false, "单价错误：abc!"},
      {"typed onto a stored revision", [&](std::string& m) { return countFy3("5", world().wall, m, "1"); }, false,
       "数据增加出错 !"},
      {"ready values",
       [&](std::string& m) {
         // 3.5 × 2 gives the 7.00 in the message, and the workload 2 is also kept in b_gzl_tmp
         // under 長度's name as given.
         return bean().addFeeFromValues({{"DJ", "3.5"}, {"GZL", "2"}, {"GZL_MC", "长度"}, {"LB5", "木材"}, {"GYLB", "乙供"}},
                                        world().levelling, BudgetWorld::kCategory, BudgetWorld::kBudget,
                                        BudgetWorld::kYear, {}, m);
       },
       true, "增加成功： 7.00"},
      {"ready values of zero",
       [&](std::string& m) {
         // An empty GZL counts as zero, so the fee is zero and no row is stored.
         return bean().addFeeFromValues({{"DJ", "3.5"}, {"GZL", ""}}, world().levelling, BudgetWorld::kCategory,
                                        BudgetWorld::kBudget, BudgetWorld::kYear, {}, m);
       },
       false, "零费用 !"},
  };
  // The cases run in order over one shared world, so the switch to 除法 persists for the cases after
  // it.
  for (Case& c : cases) {
    std::string message;
    EXPECT_EQ(c.run(message), c.stored) << c.what;
    EXPECT_EQ(message, c.message) << c.what;
  }
  // The priced item keeps the engine's four-decimal price, the form shows two.
  EXPECT_EQ(value("select dj||'/'||fy||'/'||gc3||'/'||yscs from b_ys_fyb where gcdm='" + world().tiling + "'"),
            "12.345600/123.460000/铺贴/1");
  // The levelling row joins material, supply and fee: 木材, 乙供 and 3.5 × 2 = 7.
  EXPECT_EQ(value("select lb5||gylb||ys_fy from b_ys_fyb where gcdm='" + world().levelling + "'"), "木材乙供7.000000");
  EXPECT_EQ(value("select gzl from b_gzl_tmp where gcdm='" + world().levelling + "' and gzl_mc='长度'"), "2.000000");
  // Only the typed 88 stored a wall row; the zero, text and revision-1 attempts added none.
  EXPECT_EQ(count(" and gcdm='" + world().wall + "'"), 1);
}

}  // namespace
}  // namespace qw::test
