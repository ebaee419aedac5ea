/*
 * Exercises the item bean behind single fee entries: pricing an item from its definition and
 * workloads, the forms that confirm, insert and change an item, storing, updating and deleting
 * b_ys_fyb rows with their b_gzl ledger, and the list and sum pages. Each case seeds rows through
 * world() helpers or direct SQL, calls bean(), and reads the stored fields back as text through
 * value() and count(). CompositeTest adds a definition priced from three components, so an insert
 * must split the adjusted fee into component rows stored under the item's code followed by the
 * run. Refused inserts and updates are checked to leave the rows as they were.
 */
#include "tests/budget/BudgetTest.h"

namespace qw::test {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// One pricing case: the floor definition's workloads, the material, the workloads entered, and the
// expected status, fee and ending of the stored gzlcs text.
struct PricingCase {
  const char* what;
  std::vector<Workload> workloads;
  const char* material;
  Entries entered;
  PriceStatus status;
  const char* fy;
  const char* gzlcsEnd;
};

// A workload that takes its value from input, with its method jsff and an optional minimum.
Workload workload(const char* name, const char* jsff, const char* minValue = "") {
  return {"input-gzl", name, "", minValue, jsff, ""};
}

// No fixture of its own; everything comes from BudgetTest.
class YsFyTest : public BudgetTest {};

TEST_F(YsFyTest, PricingAppliesTheWorkloadsOfTheDefinition) {
  // The tiling price is 12.3456 per unit for 石 and 100 for 木, and the fee is that price applied
  // through the workloads. 石 with 10 rooms gives 123.46; a minimum of 5 lifts 2 rooms to 5 and
  // gives 61.73, though gzlcs keeps 2. (3+4+5) × 100 = 1200, (10−4) × 100 = 600, 100 / 4 = 25, and
  // a dividend alone leaves 100.
  const PricingCase cases[] = {
      {"times", {workload("房间数", "乘法")}, "石", {{"房间数", "10"}}, PriceStatus::Priced, "123.46", "房间数=10.0000"},
      {"raised to its minimum, recorded as entered",
       {workload("房间数", "乘法", "5")}, "石", {{"房间数", "2"}}, PriceStatus::Priced, "61.73", "房间数=2.0000"},
      {"sums reach the amount through a later times-price",
       {workload("a", "工作量相加"), workload("b", "工作量相加"), workload("c", "工作量相加乘单价")},
       "木", {{"a", "3"}, {"b", "4"}, {"c", "5"}}, PriceStatus::Priced, "1200.00", "c=5.0000"},
      {"subtracted times price",
       {workload("a", "工作量相加"), workload("b", "工作量相减乘单价")},
       "木", {{"a", "10"}, {"b", "4"}}, PriceStatus::Priced, "600.00", "b=4.0000"},
      {"divided", {workload("a", "除法")}, "木", {{"a", "4"}}, PriceStatus::Priced, "25.00", "a=4.0000"},
      {"dividend is a workload method only", {workload("a", "被除数")}, "木", {{"a", "4"}}, PriceStatus::Priced,
       "100.00", "a=4.0000"},
      {"no workloads: one unit", {}, "石", {}, PriceStatus::Priced, "12.35", "面积=10"},
      {"division by a zero workload", {workload("a", "除法")}, "木", {{"a", "0"}}, PriceStatus::DivisionByZero, "", ""},
      {"a workload that is not a number", {workload("a", "乘法")}, "木", {{"a", "1.2.3"}},
       PriceStatus::WorkloadNotANumber, "", ""},
  };
  for (const PricingCase& c : cases) {
    // Each case replaces the floor definition's workloads before pricing.
    ASSERT_TRUE(world().saveFloor(c.workloads)) << c.what;
    PricedItem priced = bean().priceItem(tilingParams(c.material, "10", c.entered), line(world().tiling),
                                         BudgetWorld::kClass);
    EXPECT_EQ(priced.status, c.status) << c.what;
    // Refused cases check the status only.
    if (c.status != PriceStatus::Priced) continue;
    EXPECT_EQ(priced.fy(), c.fy) << c.what;
    // dj is the material's unit price rounded to two places.
    EXPECT_EQ(priced.dj(), std::string(c.material) == "石" ? "12.35" : "100.00") << c.what;
    // gzlcs ends with the last workload as entered, with four decimals; with no workloads it ends
    // with the area input as given.
    EXPECT_TRUE(priced.gzlcs.ends_with(c.gzlcsEnd)) << c.what << ": " << priced.gzlcs;
  }
}

TEST_F(YsFyTest, TheConfirmationFormShowsThePriceOrTheErrorRow) {
  ASSERT_TRUE(world().saveFloor({workload("房间数", "乘法")}));
  FieldMap session = BudgetWorld::session();
  session["GCDM"] = world().tiling;
  // getInsMenu prices the entered parameters and shows the price and fee as single-option selects,
  // with revision 1 and the code in a hidden field.
  std::string html = bean().getInsMenu(tilingParams("石", "10", {{"房间数", "10"}}), session);
  EXPECT_NE(html.find("<select size='1' name='DJ'><option value='12.35'>12.35</option></select>"), std::string::npos);
  EXPECT_NE(html.find("<select size='1' name='FY'><option value='123.46'>123.46</option></select>"), std::string::npos);
  EXPECT_NE(html.find("<input type=text value='1' name=YSCS size=10>"), std::string::npos);
  EXPECT_NE(html.find("<input type='hidden' name='GCDM' value='" + world().tiling + "'>"), std::string::npos);

  // A room count of x cannot be priced, so the form shows the error row and offers no fee.
  std::string refused = bean().getInsMenu(tilingParams("石", "10", {{"房间数", "x"}}), session);
  EXPECT_NE(refused.find("<font color=red>错误：</font>"), std::string::npos);
  EXPECT_EQ(refused.find("name='FY'"), std::string::npos);
}

TEST_F(YsFyTest, TheAdjustedFeeFollowsAdjustmentAndCoefficient) {
  struct Case {
    // ys_fy = (fy + tz_fy) × tz_xs, with an empty or zero coefficient taken as 1: (100 + 20) × 1.1
    // = 132 and (0.1 + 0.2) × 3 = 0.9.
    const char *fy, *tzFy, *tzXs, *ysFy;
  } cases[] = {{"100", "20", "1.1", "132.000000"},
               {"100", "20", "", "120.000000"},
               {"100", "20", "0", "120.000000"},
               {"100", "", "", "100.000000"},
               {"0.1", "0.2", "3", "0.900000"}};
  // Each case inserts the next revision, so no key repeats.
  int revision = 0;
  for (const Case& c : cases) {
    FieldMap form = itemForm(world().wall, std::to_string(++revision), c.fy);
    form["TZ_FY"] = c.tzFy;
    form["TZ_XS"] = c.tzXs;
    ASSERT_TRUE(bean().insert(form, {}));
    EXPECT_EQ(world().storedFee(world().wall, revision), c.ysFy) << c.fy << " " << c.tzFy << " " << c.tzXs;
  }
  // A coefficient that is not a number refuses the insert, and no row is stored for revision 9.
  FieldMap typo = itemForm(world().wall, "9", "100");
  typo["TZ_XS"] = "1.2.3";
  EXPECT_FALSE(bean().insert(typo, {}));
  EXPECT_EQ(world().storedFee(world().wall, 9), "");
}

TEST_F(YsFyTest, StoredTextsLoseTheirLeadingCommaAndAnEmptySupplyIsABlank) {
  FieldMap form = itemForm(world().wall, "1", "10");
  // Leading commas are stripped from gzlcs and gccs; an empty GYLB is stored as one blank, and an
  // inserted item is marked input.
  form["GZLCS"] = ",a=1.0000";
  form["GCCS"] = ",b=2";
  ASSERT_TRUE(bean().insert(form, {}));
  EXPECT_EQ(value("select gzlcs from b_ys_fyb where gcdm='" + world().wall + "'"), "a=1.0000");
  EXPECT_EQ(value("select gccs from b_ys_fyb where gcdm='" + world().wall + "'"), "b=2");
  EXPECT_EQ(value("select gylb from b_ys_fyb where gcdm='" + world().wall + "'"), " ");
  EXPECT_EQ(value("select tree_type from b_ys_fyb where gcdm='" + world().wall + "'"), "input");
  // Every item of the budget carries the register's units and categories.
  EXPECT_EQ(value("select jfdw1||yfdw3||lb4 from b_ys_fyb where gcdm='" + world().wall + "'"), "甲一乙三类四");
}

// A store copies the register's units and categories into every row of the
// budget that lacks them, in its class and in others, whether or not the
// class has rate fees to recompute; a refused store copies nothing.
TEST_F(YsFyTest, AStoreBringsEveryRowOfTheBudgetInLineWithTheRegister) {
  // Rows that still lack the register's jfdw1.
  const std::string stale = " and jfdw1 is null";
  // Runs once without and once with a management rate item on the floor group.
  for (bool withRates : {false, true}) {
    // Resets b_ys_fyb to a tiling row for run 1 and a row of class 安装工程, neither of which carries
    // the register fields.
    ASSERT_TRUE(budget().executeBatch({"delete from b_ys_fyb", world().itemRow(world().tiling, 1, "10"),
                                       "insert into b_ys_fyb (ysnf,yslb,ysmc,gcdm,yscs,gc1,ys_fy) values "
                                       "('2026','预算','样板预算','其他类项',1,'安装工程',5)"}));
    if (withRates)
      ASSERT_TRUE(world().saveRate(world().management, world().floorGroup, "", {}, "1"));
    // Tiling run 1 already exists, so this insert is refused and both rows stay stale.
    EXPECT_FALSE(bean().insert(itemForm(world().tiling, "1", "99"), {})) << withRates;
    EXPECT_EQ(count(stale), 2) << withRates;
    // An accepted wall insert fills the register fields of both rows, including the row of the
    // other class.
    ASSERT_TRUE(bean().insert(itemForm(world().wall, "1", "20"), {})) << withRates;
    EXPECT_EQ(count(stale), 0) << withRates;
    EXPECT_EQ(value("select jfdw1||yfdw3||lb4 from b_ys_fyb where gcdm='其他类项'"), "甲一乙三类四") << withRates;
    // An update must also fill a field that was cleared after the insert.
    ASSERT_TRUE(budget().execute("update b_ys_fyb set lb4=null where gcdm='" + world().tiling + "'"));
    ASSERT_TRUE(bean().update(itemForm(world().wall, "1", "30"))) << withRates;
    EXPECT_EQ(value("select lb4 from b_ys_fyb where gcdm='" + world().tiling + "'"), "类四") << withRates;
  }
}

TEST_F(YsFyTest, RevisionsCountOnAndOneKeyHoldsOneRow) {
  // The offered revision is one above the highest stored: 1 on an empty line and 4 after revisions
  // 1 and 3, not the gap at 2.
  auto offered = [&] { return bean().getInsMenu3(world().wall, BudgetWorld::kBudget, BudgetWorld::kCategory, BudgetWorld::kYear); };
  EXPECT_NE(offered().find("<input type=text value='1' name=YSCS size=10>"), std::string::npos);
  ASSERT_TRUE(bean().insert(itemForm(world().wall, "1", "10"), {}));
  ASSERT_TRUE(bean().insert(itemForm(world().wall, "3", "30"), {}));
  EXPECT_NE(offered().find("<input type=text value='4' name=YSCS size=10>"), std::string::npos);

  // Revision 3 exists, so the insert is refused and the old fee of 30 stays.
  EXPECT_FALSE(bean().insert(itemForm(world().wall, "3", "99"), {}));
  EXPECT_EQ(count(" and gcdm='" + world().wall + "' and yscs=3"), 1);
  EXPECT_EQ(world().storedFee(world().wall, 3), "30.000000");

  // Revisions that are not positive integers, including one that carries SQL, are refused by
  // insert and update alike.
  for (const char* revision : {"1.5", "abc", "0", "-1", "", "2 or 1=1"}) {
    EXPECT_FALSE(bean().insert(itemForm(world().wall, revision, "5"), {})) << revision;
    EXPECT_FALSE(bean().update(itemForm(world().wall, revision, "5"))) << revision;
  }
  // Only revisions 1 and 3 remain.
  EXPECT_EQ(count(" and gcdm='" + world().wall + "'"), 2);
}

TEST_F(YsFyTest, TheClassificationPathFillsTheLevels) {
  std::string html = bean().getInsMenu3(world().tiling, BudgetWorld::kBudget, BudgetWorld::kCategory, BudgetWorld::kYear);
  // The insert form fills the level selects along the item's classification path and gives the
  // later levels, up to 9, a blank option.
  EXPECT_NE(html.find("<tr height=25><td>工程一级</td><td><select size=1 name=GC1><option value='装饰工程'>装饰工程"),
            std::string::npos);
  EXPECT_NE(html.find("name=GC2><option value='地面'>地面</option>"), std::string::npos);
  EXPECT_NE(html.find("name=GC3><option value='铺贴'>铺贴</option>"), std::string::npos);
  EXPECT_NE(html.find("<td>工程九级</td><td><select size=1 name=GC9><option value=' '> </option>"), std::string::npos);

  // path writes each level as its number, a dot, its name and a bar; an unknown code gives nine
  // blank levels.
  ItemBook items(kFeeItems, world().quota(), budget());
  EXPECT_EQ(items.path(world().tiling), "1.装饰工程|2.地面|3.铺贴|");
  EXPECT_EQ(items.levels("DM3nothing"), TextList(9, " "));
}

TEST_F(YsFyTest, AChangeKeepsSupplyAndMaterialCategory) {
  FieldMap form = itemForm(world().wall, "1", "10");
  form["GYLB"] = "甲供";
  form["LB5"] = "瓷砖";
  ASSERT_TRUE(bean().insert(form, {}));
  // The change form is keyed by year, category, budget, code and revision joined by bars, and it
  // shows the stored supply, material category and fee.
  std::string shown = bean().getUpdMenu3("2026|预算|样板预算|" + world().wall + "|1");
  EXPECT_NE(shown.find("<option value='甲供' selected>甲供</option>"), std::string::npos);
  EXPECT_NE(shown.find("<input type='text' name='LB5' size='20' value='瓷砖'>"), std::string::npos);
  EXPECT_NE(shown.find("<input type=text name=FY value='10.000000'>"), std::string::npos);

  FieldMap changed = itemForm(world().wall, "1", "12");
  changed["GYLB"] = "甲供";
  changed["LB5"] = "瓷砖";
  // An update with the same key keeps one row and stores the new fee 12 with the kept GYLB and
  // LB5.
  ASSERT_TRUE(bean().update(changed));
  EXPECT_EQ(value("select gylb||lb5||ys_fy from b_ys_fyb where gcdm='" + world().wall + "'"), "甲供瓷砖12.000000");
  EXPECT_EQ(count(" and gcdm='" + world().wall + "'"), 1);
}

TEST_F(YsFyTest, AFailedChangeLeavesTheOldItemWhole) {
  // Seeds the wall item, a component row coded wall + "1", and one b_gzl booking for run 1.
  ASSERT_TRUE(budget().executeBatch({world().itemRow(world().wall, 1, "10"),
                                     world().itemRow(world().wall + "1", 1, "4"),
                                     "insert into b_gzl (ysnf,yslb,ysmc,yscs,gcdm,gzl_mc,gzl) values "
                                     "('2026','预算','样板预算',1,'" + world().wall + "','面积',3)"}));
  // A fee too large to store must fail the whole update.
  FieldMap tooLarge = itemForm(world().wall, "1", "99999999999999");
  EXPECT_FALSE(bean().update(tooLarge));
  // The item, its component and its ledger row are all as before.
  EXPECT_EQ(world().storedFee(world().wall), "10.000000");
  EXPECT_EQ(world().storedFee(world().wall + "1"), "4.000000");
  EXPECT_EQ(value("select count(*) from b_gzl where gcdm='" + world().wall + "'"), "1");
}

TEST_F(YsFyTest, DeletingARevisionRemovesItsComponentsAndLedgerOnly) {
  // Runs 1 to 3 of the wall item, component rows wall + "2" and wall + "1", and a b_gzl booking
  // for run 2.
  ASSERT_TRUE(budget().executeBatch({world().itemRow(world().wall, 1, "10"), world().itemRow(world().wall, 2, "20"),
                                     world().itemRow(world().wall, 3, "30"), world().itemRow(world().wall + "2", 1, "5"),
                                     world().itemRow(world().wall + "1", 1, "6"),
                                     "insert into b_gzl (ysnf,yslb,ysmc,yscs,gcdm,gzl_mc,gzl) values "
                                     "('2026','预算','样板预算',2,'" + world().wall + "','面积',3)"}));
  // Deleting run 2 removes its row, the component wall + "2" and its booking; runs 1 and 3 and the
  // component wall + "1" stay.
  ASSERT_TRUE(bean().del(itemForm(world().wall, "2", "")));
  EXPECT_EQ(world().storedFee(world().wall, 1), "10.000000");
  EXPECT_EQ(world().storedFee(world().wall, 2), "");
  EXPECT_EQ(world().storedFee(world().wall, 3), "30.000000");
  EXPECT_EQ(world().storedFee(world().wall + "2"), "");
  EXPECT_EQ(world().storedFee(world().wall + "1"), "6.000000");
  EXPECT_EQ(value("select count(*) from b_gzl"), "0");
}

TEST_F(YsFyTest, PricingBooksTheWorkloadsWithTheRevision) {
  ASSERT_TRUE(world().saveFloor({workload("房间数", "乘法")}));
  // After pricing 石 with 3 rooms, the insert of revision 2 at 37.04, which is 12.3456 × 3 rounded,
  // books the 3 rooms.
  bean().priceItem(tilingParams("石", "10", {{"房间数", "3"}}), line(world().tiling), BudgetWorld::kClass);
  FieldMap form = itemForm(world().tiling, "2", "37.04");
  ASSERT_TRUE(bean().insert(form, {}));
  // The booking goes under the inserted revision 2 and is marked 定额费用, and the priced item is
  // stored as base rather than input.
  EXPECT_EQ(value("select gzl from b_gzl where gcdm='" + world().tiling + "' and yscs=2 and gzl_mc='房间数'"),
            "3.000000");
  EXPECT_EQ(value("select delb from b_gzl where gcdm='" + world().tiling + "' and gzl_mc='房间数'"), "定额费用");
  EXPECT_EQ(value("select tree_type from b_ys_fyb where gcdm='" + world().tiling + "'"), "base");
}

// The inlay item is priced by a composite unit price of three components.
class CompositeTest : public BudgetTest {
 protected:
  void SetUp() override {
    BudgetTest::SetUp();
    // The inlay's price table has one row per cost class for 木, each with a unit price, quantity,
    // quota code and unit.
    ASSERT_TRUE(createQuotaTable(world().quota(), definitionCode("DJ", world().inlay),
                                 {{"材质", "char"}, {"费用类别", "char"}, {"单价", "num"}, {"数量", "num"},
                                  {"定额编号", "char"}, {"定额单位", "char"}, {"说明", "char"}},
                                 {{"木", "人工费", "10", "1", "C-1", "工日", ""},
                                  {"木", "机械费", "5", "1", "C-2", "台班", ""},
                                  {"木", "主材", "3.333", "3", "C-3", "平方米", ""}}));
    // The definition takes 材质 as its one select input, matches table rows on it, and yields 综合单价
    // from 数量 under formula type 1.
    Definition d;
    d.description = "拼花";
    d.inputs = {{"char", "材质", "select-one"}};
    d.outputs = {{"num", "综合单价"}};
    d.tableFields = {{"char", "材质", "Yes"},    {"char", "费用类别", ""}, {"num", "单价", ""}, {"num", "数量", ""},
                     {"char", "定额编号", ""}, {"char", "定额单位", ""}, {"char", "说明", ""}};
    d.query.conditions = {{"", "等于", "材质"}, {"", "外链取值", "费用类别"}, {"", "取值来源表", "单价"}};
    d.query.results = {{"", "数量", "综合单价"}};
    d.rule.parms = {{"select", "数量", "1"}};
    d.rule.countResult = {"", "综合单价"};
    d.rule.formulaType = "1";
    ASSERT_TRUE(world().saveDefinition(world().inlay, d));
  }
};

TEST_F(CompositeTest, TheComponentsAddUpExactlyToTheAdjustedFee) {
  // Pricing 木 gives the composite price of the three components as 25.0000.
  PricedItem priced = bean().priceItem({{"HD1", "材质"}, {"IN1", "木"}}, line(world().inlay), BudgetWorld::kClass);
  ASSERT_EQ(priced.status, PriceStatus::Priced);
  EXPECT_EQ(priced.priceText, "25.0000");

  FieldMap form = itemForm(world().inlay, "1", "75.00");
  form["DJ"] = priced.priceText;
  form["TZ_FY"] = "1";
  form["GCCS"] = priced.engineeringParams;
  ASSERT_TRUE(bean().insert(form, {}));
  // With TZ_FY of 1 the adjusted fee is 75 + 1 = 76; the item's own fy is stored as 0 and the fee
  // moves into component rows under code + "1".
  EXPECT_EQ(value("select fy||'/'||ys_fy from b_ys_fyb where gcdm='" + world().inlay + "'"), "0.000000/76.000000");
  ResultTable parts = budget().query("select yscs,fy,dj,lb5,gc4,djdw,ys_fy from b_ys_fyb where gcdm='" + world().inlay +
                                     "1' order by yscs");
  // Four rows under the component code; the first is not checked.
  ASSERT_EQ(parts.size(), 4u);
  // Each component takes its dj share of 76: 10 / 25 × 76 = 30.4 and 5 / 25 × 76 = 15.2. The 主材
  // row stores dj 10, 材料 in lb5 and its own class in gc4.
  EXPECT_EQ(parts[1], (TextList{"1", "30.400000", "10.000000", "人工费", "人工费", "工日", "0.000000"}));
  EXPECT_EQ(parts[2], (TextList{"2", "15.200000", "5.000000", "机械费", "机械费", "台班", "0.000000"}));
  EXPECT_EQ(parts[3], (TextList{"3", "30.400000", "10.000000", "材料", "主材", "平方米", "0.000000"}));
  // The component fees add up to exactly 76.
  EXPECT_EQ(value("select sum(fy) from b_ys_fyb where gcdm='" + world().inlay + "1'"), "76.000000");
}

TEST_F(CompositeTest, AZeroCompositePriceIsRefused) {
  // A composite item priced at 0 is refused and stores nothing; pricing 铁, which has no table
  // rows, reports ZeroCompositePrice.
  FieldMap form = itemForm(world().inlay, "1", "0");
  form["DJ"] = "0";
  form["GCCS"] = "材质=木";
  EXPECT_FALSE(bean().insert(form, {}));
  EXPECT_EQ(count(""), 0);
  PricedItem priced = bean().priceItem({{"HD1", "材质"}, {"IN1", "铁"}}, line(world().inlay), BudgetWorld::kClass);
  EXPECT_EQ(priced.status, PriceStatus::ZeroCompositePrice);
}

TEST_F(YsFyTest, ListsAndSumsWriteOnlyTheConditionsGiven) {
  // One tiling row, and one wall row supplied as 甲供.
  ASSERT_TRUE(budget().executeBatch({world().itemRow(world().tiling, 1, "10"), world().itemRow(world().wall, 1, "20", "甲供")}));
  std::string sql;
  // With no conditions the statement has no where clause, and the list shows the total of 30.
  std::string all = bean().select({}, sql);
  EXPECT_EQ(sql.find("where"), std::string::npos) << sql;
  EXPECT_TRUE(sql.ends_with("from B_YS_FYB order by ysnf,yslb,ysmc,gc1,gc2,gc3,gc4,gc5,yscs")) << sql;
  EXPECT_NE(all.find("30.0000"), std::string::npos);

  // GYLB 乙方 becomes not-equal to 甲供; a quote in GC2 is doubled, and LIST is matched on YSMC.
  bean().select({{"GYLB", "乙方"}}, sql);
  EXPECT_NE(sql.find(" where GYLB!='甲供' order by"), std::string::npos) << sql;
  bean().select({{"GC2", "地'面"}, {"LIST", "样板预算"}}, sql);
  EXPECT_NE(sql.find(" where GC2='地''面' and YSMC='样板预算' order by"), std::string::npos) << sql;

  // The empty HZTJ2 is skipped, and the chosen fields form the select, group and order lists.
  std::string sums = bean().sum({{"HZTJ", "GC2"}, {"HZTJ2", ""}, {"HZTJ3", "YSLB"}}, sql);
  EXPECT_EQ(sql, "select GC2,YSLB,sum(fy),sum(tz_fy),sum(ys_fy),sum(ys_fy2)  from B_YS_FYB group by GC2,YSLB "
                 "order by GC2,YSLB");
  EXPECT_NE(sums.find("&nbsp;墙面"), std::string::npos);
  // A field carrying SQL, an empty first field and the same field given twice in another case are
  // each refused with an empty statement.
  for (FieldMap hostile : {FieldMap{{"HZTJ", "GC1 from b_djb;--"}}, FieldMap{{"HZTJ", ""}},
                           FieldMap{{"HZTJ", "GC1"}, {"HZTJ2", "gc1"}}}) {
    std::string refused = bean().sum(hostile, sql);
    EXPECT_TRUE(sql.empty());
    EXPECT_NE(refused.find("不是可选的汇总字段"), std::string::npos);
  }
}

TEST_F(YsFyTest, TheLeafListShowsTheItemsOfTheClass) {
  ASSERT_TRUE(budget().executeBatch({world().itemRow(world().tiling, 1, "10"), world().itemRow(world().tiling, 2, "5"),
                                     world().itemRow(world().wall, 1, "20")}));
  // Each leaf shows its run count, including 0 for 找平.
  std::string html = bean().getLeafList(BudgetWorld::session());
  EXPECT_NE(html.find("铺贴&nbsp;(2)"), std::string::npos);
  EXPECT_NE(html.find("墙面&nbsp;(1)"), std::string::npos);
  EXPECT_NE(html.find("找平&nbsp;(0)"), std::string::npos);
  // Link values are percent-encoded.
  const std::string category = urlEncode("预算"), name = urlEncode("样板预算");
  EXPECT_NE(html.find("ys_mx.htm?ysnf=2026&yslb=" + category + "&ysmc=" + name + "&gcdm=" + world().tiling +
                      "&yscs=2'>"),
            std::string::npos);
  // The priced tiling item links to ys_insert.htm and the typed wall item to ys3_insert.htm.
  EXPECT_NE(html.find("ys_insert.htm?ysmc=" + name + "&leaf=" + world().tiling), std::string::npos);
  EXPECT_NE(html.find("ys3_insert.htm?ysmc=" + name + "&leaf=" + world().wall), std::string::npos);
  // The class total is 10 + 5 + 20 = 35.00.
  EXPECT_NE(html.find("nowrap bgcolor='#FFFFFF'>35.00</td>"), std::string::npos);
}

TEST_F(YsFyTest, TheParameterFormOffersWhatTheLineUsedBefore) {
  ASSERT_TRUE(world().saveFloor({workload("房间数", "乘法")}));
  // Pricing 石 with 3 rooms leaves these as the line's last used values.
  bean().priceItem(tilingParams("石", "10", {{"房间数", "3"}}), line(world().tiling), BudgetWorld::kClass);
  // The form preselects 石, area 10 and 3 rooms, in IN/HD pairs numbered in input order.
  std::string html = bean().getInsParams(world().tiling, BudgetWorld::kClass, BudgetWorld::kBudget,
                                         BudgetWorld::kCategory, BudgetWorld::kYear);
  EXPECT_NE(html.find("<tr height='25'><td colspan=2>1.装饰工程|2.地面|3.铺贴|</td></tr>"), std::string::npos);
  EXPECT_NE(html.find("<select size='1' name='IN1'><option value='木' >木</option><option value='石' selected>石"),
            std::string::npos) << html;
  EXPECT_NE(html.find("<input type='text' name='IN2' size='20' value='10'><input type='hidden' name='HD2' value='面积'>"),
            std::string::npos);
  EXPECT_NE(html.find("<input type='text' name='IN3' size='20' value='3'><input type='hidden' name='HD3' value='房间数'>"),
            std::string::npos);

  FieldMap form = itemForm(world().tiling, "1", "37.04");
  form["GCCS"] = "材质=木";
  form["GZLCS"] = "面积=20,房间数=7.0000";
  ASSERT_TRUE(bean().insert(form, {}));
  // The change form reads the stored run's gccs and gzlcs instead: 木, area 20 and 7.0000 rooms.
  std::string change = bean().getUpdParams("2026|预算|样板预算|" + world().tiling + "|1|装饰工程");
  EXPECT_NE(change.find("<option value='木' selected>木"), std::string::npos);
  EXPECT_NE(change.find("name='IN2' size='20' value='20'>"), std::string::npos);
  EXPECT_NE(change.find("name='IN3' size='20' value='7.0000'>"), std::string::npos);
}

}  // namespace
}  // namespace qw::test
