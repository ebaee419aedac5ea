/*
 * Tests the batch bean's routing and one grid round trip. First getMultiList takes the clicked
 * item from its link and keeps it in the session. Then insertPL reads the posted grid, stores a
 * row for that item and reports the total in msg.
 */
#include <gtest/gtest.h>

#include "bridge/Routes.h"
#include "tests/bridge/BridgeFixture.h"

namespace qw::test {
namespace {

// Bean calls are answered only after a login.
class BatchRoutesTest : public BridgeFixture {
 protected:
  // logIn calls through the bridge, so the base SetUp must open the databases and build the bridge
  // before this runs.
  void SetUp() override {
    BridgeFixture::SetUp();
    logIn();
  }
};

TEST(BatchRoutes, EveryBatchMethodIsRouted) {
  for (const char* method : {"getAutoList", "getInputFyMenu", "getInputGzlMenu", "getMultiDH", "getMultiList",
                             "getMultiList2", "insertPL", "updatePL"})
    EXPECT_NE(routeTable().find("AutoCount", method), nullptr) << method;
}

TEST_F(BatchRoutesTest, TheGridKeepsTheClickedItemAndItsRowsAreStoredForIt) {
  bridge().sessionFields() = {{"YSNF", "2026"}, {"YSLB", "预算"}, {"GC1", "装饰"}};
  FrameSnapshot grid{{}, "multirow_insert.htm", {}, {{"menuDiv", {"DIV", ""}}}};
  // The link is decoded before it is stored, so O%27Hare becomes O'Hare. The SQL check below
  // therefore writes it as 'O''Hare'.
  call("multirow_insert.htm", "AutoCount", "getMultiList", "?leaf=DM1x&ysmc=O%27Hare&jsp=ys&scrollB=40&LnB=6",
       workArea(grid));
  EXPECT_EQ(bridge().sessionFields()["GCDM"], "DM1x");
  EXPECT_EQ(bridge().sessionFields()["YSMC"], "O'Hare");
  EXPECT_EQ(bridge().sessionFields()["LnB"], "6");

  FrameSnapshot posted{{},
                       "multirow_insert.htm",
                       {{"F0", "材质"}, {"F1", "单价"}, {"F2", "数量"}, {"GzlCol", "2"}, {"ColNum", "2"},
                        {"A1B0", "木"}, {"A1B1_DJ", "12"}, {"A1B2_GZL", "3"}, {"msg", ""}},
                       {{"msg", {"INPUT", "hidden"}}}};
  // Row one has price 12 under A1B1_DJ and workload 3 under A1B2_GZL, so the message shows 12 × 3
  // = 36.00. Heading F0 paired with cell A1B0 gives the stored gccs text 材质=木.
  BridgeAnswer answer = call("multirow_insert.htm", "AutoCount", "insertPL", "ys", workArea(posted));
  EXPECT_TRUE(answer.result);
  ASSERT_EQ(answer.ops.size(), 1u);
  EXPECT_EQ(answer.ops[0].id, "msg");
  EXPECT_EQ(answer.ops[0].text, "增加成功： 36.00");
  EXPECT_EQ(budget().getValue("select gccs from b_ys_fyb where ysmc='O''Hare' and gcdm='DM1x' and yscs=1"), "材质=木");
}

}  // namespace
}  // namespace qw::test
