/*
 * Tests the budget routes: fee items, workload items, copy and report. The plain TEST cases check
 * only that routeTable() has or lacks each name. The fixture cases log in and then call a route
 * with a work page. They check the page ops and the rows written to the budget database.
 */
#include <gtest/gtest.h>

#include "bridge/Routes.h"
#include "tests/bridge/BridgeFixture.h"

namespace qw::test {
namespace {

// Every bean answers only after a login, so these tests start logged in.
class BudgetRoutesTest : public BridgeFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(BridgeFixture::SetUp());
    ASSERT_NO_FATAL_FAILURE(logIn());
  }
};

TEST(ReportRoutes, BothReportsAreRouted) {
  EXPECT_NE(routeTable().find("ReportYS", "rpA"), nullptr);
  EXPECT_NE(routeTable().find("ReportYS", "rp2"), nullptr);
}

TEST(BudgetRoutes, EveryFeeItemMethodIsRouted) {
  for (const char* method : {"getLeafList", "getInsMenu", "getInsMenu3", "getInsParams", "getUpdParams", "insert",
                             "countFy", "countFy3", "selectRow", "getYscs", "getUpdMenu", "getUpdMenu3", "update",
                             "delete", "select", "sum"})
    EXPECT_NE(routeTable().find("YsFy", method), nullptr) << method;
}

TEST(BudgetRoutes, EveryWorkloadItemMethodIsRoutedAndThereIsNoSum) {
  for (const char* method : {"getLeafList", "getInsMenu", "getInsMenu3", "getInsParams", "getUpdParams", "insert",
                             "countGzl", "countGzl3", "selectRow", "getYscs", "getUpdMenu", "getUpdMenu3", "update",
                             "delete", "select"})
    EXPECT_NE(routeTable().find("YsGzl", method), nullptr) << method;
  // The workload bean has no sum method, unlike YsFy.
  EXPECT_EQ(routeTable().find("YsGzl", "sum"), nullptr);
}

TEST(BudgetRoutes, EveryCopyMethodIsRouted) {
  for (const char* method : {"DataCopy", "del", "parmTab", "getParmMenu", "update"})
    EXPECT_NE(routeTable().find("YsCopy", method), nullptr) << method;
}

TEST_F(BudgetRoutesTest, TheParameterPageDecodesItsLinkAndKeepsTheItemsInTheSession) {
  FrameSnapshot page{{}, "ys_parm2.htm", {}, {{"parmDiv", {"DIV", ""}}}};
  // parm, value, gcdms and mcs are URL-decoded. value is then HTML-escaped, so a&b='c is rendered
  // as a&amp;b=&#39;c. The list and scroll values are kept in the session for later calls.
  BridgeAnswer answer = call("ys_parm2.htm", "YsCopy", "getParmMenu",
                             "?parm=%E6%9D%90%E8%B4%A8&value=a%26b%3D%27c&gcdms=DM1x%2CDM1y&mcs=%E5%A2%99&scrollB=40",
                             workArea(page));
  EXPECT_FALSE(answer.result);
  ASSERT_EQ(answer.ops.size(), 1u);
  EXPECT_NE(answer.ops[0].text.find("<td width=50%>材质</td>"), std::string::npos) << answer.ops[0].text;
  EXPECT_NE(answer.ops[0].text.find("value='a&amp;b=&#39;c'"), std::string::npos) << answer.ops[0].text;
  EXPECT_EQ(bridge().sessionFields()["gcdms"], "DM1x,DM1y");
  EXPECT_EQ(bridge().sessionFields()["mcs"], "墙");
  EXPECT_EQ(bridge().sessionFields()["scrollB"], "40");
}

TEST_F(BudgetRoutesTest, ARefusedCopyLeavesItsReasonInMsg) {
  FrameSnapshot page{{}, "ys_copy.htm", {{"YSNF", "2026"}, {"LIST", "样板"}, {"YSLB", "预算"}, {"GC1", "装饰"},
                                         {"YSNF2", "2026"}, {"YSMC2", ""}, {"YSLB2", "预算"}, {"msg", ""}},
                     {{"msg", {"INPUT", "hidden"}}}};
  // YSMC2 is empty, so the copy is refused and the reason is written to msg.
  BridgeAnswer answer = call("ys_copy.htm", "YsCopy", "DataCopy", "", workArea(page));
  EXPECT_FALSE(answer.result);
  ASSERT_EQ(answer.ops.size(), 1u);
  EXPECT_EQ(answer.ops[0].text, "不能有空值，请重新输入或选择...");
}

TEST_F(BudgetRoutesTest, QuickEntryOfATypedWorkloadReportsInMsg) {
  bridge().sessionFields() = {{"YSNF", "2026"}, {"YSLB", "预算"}, {"YSMC", "样板"}, {"GZL1", "装饰"}, {"GCDM", "DM1w"}};
  auto typed = [](const char* amount) {
    return FrameSnapshot{{}, "auto_insert3.htm", {{"MYINPUT", amount}, {"msg", ""}}, {{"msg", {"INPUT", "hidden"}}}};
  };
  // Text that is not a number is refused and echoed back in the message; nothing is stored.
  BridgeAnswer answer = call("auto_insert3.htm", "YsGzl", "countGzl3", "", workArea(typed("abc")));
  EXPECT_FALSE(answer.result);
  ASSERT_EQ(answer.ops.size(), 1u);
  EXPECT_EQ(answer.ops[0].text, "工作量错误：abc!");

  // A workload is reported with four decimals (2.5000). The stored column shows six (2.500000).
  answer = call("auto_insert3.htm", "YsGzl", "countGzl3", "", workArea(typed("2.5")));
  EXPECT_TRUE(answer.result);
  ASSERT_EQ(answer.ops.size(), 1u);
  EXPECT_EQ(answer.ops[0].text, "增加成功： 2.5000");
  EXPECT_EQ(budget().getValue("select ys_gzl from b_ys_gzlb where ysmc='样板' and gcdm='DM1w' and yscs=1"), "2.500000");
}

TEST_F(BudgetRoutesTest, QuickEntryOfATypedFeeReportsInMsg) {
  bridge().sessionFields() = {{"YSNF", "2026"}, {"YSLB", "预算"}, {"YSMC", "样板"}, {"GC1", "装饰"}, {"GCDM", "DM1x"}};
  FrameSnapshot work{{}, "auto_insert3.htm", {{"MYINPUT", "88"}, {"msg", ""}}, {{"msg", {"INPUT", "hidden"}}}};
  // The item comes from the session's GCDM and YSMC, and the amount comes from MYINPUT. Fees are
  // reported with two decimals: 88 becomes 88.00.
  BridgeAnswer answer = call("auto_insert3.htm", "YsFy", "countFy3", "", workArea(work));
  EXPECT_TRUE(answer.result);
  ASSERT_EQ(answer.ops.size(), 1u);
  EXPECT_EQ(answer.ops[0].id, "msg");
  EXPECT_EQ(answer.ops[0].text, "增加成功： 88.00");
  EXPECT_EQ(budget().getValue("select ys_fy from b_ys_fyb where ysmc='样板' and gcdm='DM1x' and yscs=1"), "88.000000");

  // A second entry takes the next revision.
  answer = call("auto_insert3.htm", "YsFy", "countFy3", "", workArea(work));
  EXPECT_TRUE(answer.result);
  // The first entry took run 1, so the second takes max + 1 = 2.
  EXPECT_EQ(budget().getValue("select max(yscs) from b_ys_fyb where gcdm='DM1x'"), "2");
}

TEST_F(BudgetRoutesTest, SumsGoIntoMainAndTheirStatementIntoSql) {
  bridge().formFields() = {{"HZTJ", "YSMC"}, {"YSNF", "2026"}};
  FrameSnapshot work{{}, "ys_sum2.htm", {{"SQL", ""}}, {{"main", {"DIV", ""}}, {"SQL", {"INPUT", "hidden"}}}};
  // HZTJ names the column to group by, and YSNF becomes the where clause. The table goes into
  // main, and the statement goes into the hidden SQL field as a second op.
  BridgeAnswer answer = call("ys_sum2.htm", "YsFy", "sum", "", workArea(work));
  EXPECT_FALSE(answer.result);
  ASSERT_EQ(answer.ops.size(), 2u);
  EXPECT_EQ(answer.ops[0].id, "main");
  EXPECT_EQ(answer.ops[1].text, "select YSMC,sum(fy),sum(tz_fy),sum(ys_fy),sum(ys_fy2)  from B_YS_FYB where "
                                "YSNF='2026' group by YSMC order by YSMC");
}

}  // namespace
}  // namespace qw::test
