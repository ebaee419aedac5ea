#include <gtest/gtest.h>

#include "bridge/Routes.h"
#include "tests/bridge/BridgeFixture.h"

namespace qw::test {
namespace {

// Bean calls are answered only after a login.
class BudgetRoutesTest : public BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    logIn();
  }
};

TEST(BudgetRoutes, EveryFeeItemMethodIsRouted) {
  for (const char* method : {"getLeafList", "getInsMenu", "getInsMenu3", "getInsParams", "getUpdParams", "insert",
                             "countFy", "countFy3", "selectRow", "getYscs", "getUpdMenu", "getUpdMenu3", "update",
                             "delete", "select", "sum"})
    EXPECT_NE(routeTable().find("YsFy", method), nullptr) << method;
}

TEST_F(BudgetRoutesTest, QuickEntryOfATypedFeeReportsInMsg) {
  bridge().sessionFields() = {{"YSNF", "2026"}, {"YSLB", "预算"}, {"YSMC", "样板"}, {"GC1", "装饰"}, {"GCDM", "DM1x"}};
  FrameSnapshot work{{}, "auto_insert3.htm", {{"MYINPUT", "88"}, {"msg", ""}}, {{"msg", {"INPUT", "hidden"}}}};
  BridgeAnswer answer = call("auto_insert3.htm", "YsFy", "countFy3", "", workArea(work));
  EXPECT_TRUE(answer.result);
  ASSERT_EQ(answer.ops.size(), 1u);
  EXPECT_EQ(answer.ops[0].id, "msg");
  EXPECT_EQ(answer.ops[0].text, "增加成功： 88.00");
  EXPECT_EQ(budget().getValue("select ys_fy from b_ys_fyb where ysmc='样板' and gcdm='DM1x' and yscs=1"), "88.000000");

  // A second entry takes the next revision.
  answer = call("auto_insert3.htm", "YsFy", "countFy3", "", workArea(work));
  EXPECT_TRUE(answer.result);
  EXPECT_EQ(budget().getValue("select max(yscs) from b_ys_fyb where gcdm='DM1x'"), "2");
}

TEST_F(BudgetRoutesTest, SumsGoIntoMainAndTheirStatementIntoSql) {
  bridge().formFields() = {{"HZTJ", "YSMC"}, {"YSNF", "2026"}};
  FrameSnapshot work{{}, "ys_sum2.htm", {{"SQL", ""}}, {{"main", {"DIV", ""}}, {"SQL", {"INPUT", "hidden"}}}};
  BridgeAnswer answer = call("ys_sum2.htm", "YsFy", "sum", "", workArea(work));
  EXPECT_FALSE(answer.result);
  ASSERT_EQ(answer.ops.size(), 2u);
  EXPECT_EQ(answer.ops[0].id, "main");
  EXPECT_EQ(answer.ops[1].text, "select YSMC,sum(fy),sum(tz_fy),sum(ys_fy),sum(ys_fy2)  from B_YS_FYB where "
                                "YSNF='2026' group by YSMC order by YSMC");
}

}  // namespace
}  // namespace qw::test
