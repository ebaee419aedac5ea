/*
 * Tests the workload bean of a budget against a shared budget world: quantifying an item through
 * its factor table, rendering the insert and change forms, storing, replacing and deleting
 * revisions with their b_gzl ledger rows, the quick-entry paths and their messages, recomputing
 * rate fees after a workload change, and building the query SQL. Several tests first replace the
 * area workload's definition through world().saveAreaWorkload and then call the bean, so each call
 * sees the definition saved last. Quantified amounts are compared at four decimals through
 * format4. Stored amounts are read back from b_ys_gzlb, b_gzl and the stored fees as text with six
 * decimals.
 */
#include "tests/budget/BudgetTest.h"

namespace qw::test {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Builds an entered workload of type input-gzl with the given calculation method. When minValue is
// given, a smaller entry is raised to it: the 'raised to its minimum' case turns 2 into 5, then
// multiplies by 2 to get 10. The other fields stay empty.
Workload workload(const char* name, const char* jsff, const char* minValue = "") {
  return {"input-gzl", name, "", minValue, jsff, ""};
}

// Same shape as workload(), but the caller gives the type, such as count-gzl for the rate fee
// test, and there is no minimum.
Workload factor(const char* name, const char* jsff, const char* attribute) { return {attribute, name, "", "", jsff, ""}; }

// Workload items of the area workload 装饰工程 > 面积量, whose factor table
// gives 2 for 木, 0 for 石 and 4 (without a quota number) for 砖.
class YsGzlTest : public BudgetTest {
 protected:
  // Request fields for the tiling item with the given material and entered workload values. The
  // material picks the factor row the bean multiplies or divides by.
  static FieldMap params(const std::string& material, const Entries& workloads = {}) {
    return tilingParams(material, "10", workloads);
  }
  // Item key of the area workload at the given YSCS. It defaults to 1, the revision the forms
  // below store.
  ItemKey areaLine(const std::string& yscs = "1") const { return line(world_->areaWorkload, yscs); }

  // The confirmation form of a workload item of this budget.
  FieldMap workloadForm(const std::string& yscs, const std::string& deGzl, const std::string& tz = "",
                        const std::string& xs = "") {
    // Carries the full key (year, category, budget, area code, YSCS) plus the amounts. GZL3 and
    // GZL4 are single spaces, so the two lower class levels are present but blank.
    return {{"YSNF", BudgetWorld::kYear}, {"YSLB", BudgetWorld::kCategory}, {"YSMC", BudgetWorld::kBudget},
            {"GCDM", world_->areaWorkload}, {"YSCS", yscs},  {"DE_GZL", deGzl}, {"GZL_TZ", tz}, {"GZL_XS", xs},
            {"GZL1", BudgetWorld::kClass}, {"GZL2", "面积量"}, {"GZL3", " "},   {"GZL4", " "}};
  }
  // The shared session narrowed to the workload class and the area workload. getInsMenu and
  // getUpdMenu read it alongside the request.
  FieldMap session() const {
    FieldMap session = BudgetWorld::session();
    session["GZL1"] = BudgetWorld::kClass;
    session["GCDM"] = world_->areaWorkload;
    return session;
  }
  // Counts workload rows of the sample budget. where is appended verbatim, so it must begin with '
  // and'.
  int workloadCount(const std::string& where = "") {
    return std::stoi(value("select count(*) from b_ys_gzlb where ysmc='样板预算'" + where));
  }
};

// Each case saves its own workload definition before quantifying, so the cases don't depend on
// order. With 木 (factor 2): 10 times gives 20, 10 as dividend gives 10 / 2 = 5, 除法 gives 2 / 8 =
// 0.25, and the sum 3 + 4 gives 14. With 砖 (factor 4): (10 − 4) × 4 = 24, and with no workloads
// the result is 4 itself.
TEST_F(YsGzlTest, QuantifyingAppliesEachMethodToTheFactor) {
  struct Case {
    const char* what;
    std::vector<Workload> workloads;
    const char* material;
    Entries entered;
    PriceStatus status;
    const char* deGzl;
  } cases[] = {
      {"times", {workload("数量", "乘法")}, "木", {{"数量", "10"}}, PriceStatus::Priced, "20.0000"},
      {"dividend: the entered value divided by the factor", {workload("数量", "被除数")}, "木", {{"数量", "10"}},
       PriceStatus::Priced, "5.0000"},
      {"divided by the entered value", {workload("数量", "除法")}, "木", {{"数量", "8"}}, PriceStatus::Priced, "0.2500"},
      {"raised to its minimum", {workload("数量", "乘法", "5")}, "木", {{"数量", "2"}}, PriceStatus::Priced, "10.0000"},
      {"sums times the factor", {workload("a", "工作量相加"), workload("b", "工作量相加乘单价")}, "木",
       {{"a", "3"}, {"b", "4"}}, PriceStatus::Priced, "14.0000"},
      {"subtracted times the factor", {workload("a", "工作量相加"), workload("b", "工作量相减乘单价")}, "砖",
       {{"a", "10"}, {"b", "4"}}, PriceStatus::Priced, "24.0000"},
      {"no workloads: the factor itself", {}, "砖", {}, PriceStatus::Priced, "4.0000"},
      {"dividend of a zero factor", {workload("数量", "被除数")}, "石", {{"数量", "10"}}, PriceStatus::DivisionByZero, ""},
      {"division by a zero workload", {workload("数量", "除法")}, "木", {{"数量", "0"}}, PriceStatus::DivisionByZero, ""},
      {"a workload that is not a number", {workload("数量", "乘法")}, "木", {{"数量", "1.2.3"}},
       PriceStatus::WorkloadNotANumber, ""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(world().saveAreaWorkload(c.workloads)) << c.what;
    PricedItem quantified = workloadBean().quantifyItem(params(c.material, c.entered), areaLine(), BudgetWorld::kClass);
    EXPECT_EQ(quantified.status, c.status) << c.what;
    // Amounts are compared only for priced cases; the refused statuses carry no amount to check.
    if (c.status == PriceStatus::Priced) {
      EXPECT_EQ(format4(quantified.amount), c.deGzl) << c.what;
    }
  }
}

TEST_F(YsGzlTest, TheConfirmationFormShowsTheWorkloadOrTheErrorRow) {
  // With 被除数 the form's DE_GZL is 10 / 2 = 5 for 木. It appears below next to the unit price 2.0000
  // and quota number G-10.
  ASSERT_TRUE(world().saveAreaWorkload({workload("面积", "被除数")}));
  std::string html = workloadBean().getInsMenu(params("木", {{"面积", "10"}}), session());
  for (const std::string& expected :
       {std::string("<tr height=25><td>工作量一级</td><td><select size=1 name=GZL1><option value='装饰工程'>装饰工程</option>"),
        std::string("<tr height=25><td>单价</td><td><select size='1' name='DJ'><option>2.0000</option></select></td></tr>"),
        std::string("<select size='1' name='DEBH'><option value='G-10'>G-10</option></select>"),
        std::string("<select size='1' name='DE_GZL'><option value='5.0000'>5.0000</option></select>"),
        std::string("<input type='text' name='GZL_TZ' size='10'>"), std::string("<input type=text value='1' name=YSCS size=10>")})
    EXPECT_NE(html.find(expected), std::string::npos) << expected;
  EXPECT_EQ(html.find("name=GC1"), std::string::npos);

  std::string withoutNumber = workloadBean().getInsMenu(params("砖", {{"面积", "10"}}), session());
  // 砖 has a factor but no quota number, so the quota-number choice offers 无定额.
  EXPECT_NE(withoutNumber.find("<option value='无定额'>无定额</option>"), std::string::npos);

  // A zero factor cannot be divided by: the error row, no workload to store.
  std::string refused = workloadBean().getInsMenu(params("石", {{"面积", "10"}}), session());
  EXPECT_NE(refused.find("<font color=red>错误：</font>"), std::string::npos);
  EXPECT_EQ(refused.find("name='DE_GZL'"), std::string::npos);
  // The change form reads YSCS2 from the session: the bar-joined key of the stored revision 1.
  // With the zero factor it answers with the error table instead of fields.
  FieldMap changeSession = session();
  changeSession["YSCS2"] = "2026|预算|样板预算|" + world().areaWorkload + "|1";
  std::string refusedChange = workloadBean().getUpdMenu(params("石", {{"面积", "10"}}), changeSession);
  EXPECT_TRUE(refusedChange.starts_with("<table border=1 cellspacing=0 cellpadding=0 align=center "
                                        "bordercolordark=#ffffff bordercolor=#9DB6E3 width=80%><tr height=25><td>"
                                        "<font color=red>错误：</font>"));
}

TEST_F(YsGzlTest, RevisionsAreStoredWithTheirLedgerRowsAndReplacedWhole) {
  ASSERT_TRUE(world().saveAreaWorkload({workload("面积", "乘法")}));
  // The insert's form has no 面积, yet the b_gzl row checked below carries the 10 entered here. This
  // quantification must therefore run on the bean before the insert.
  workloadBean().quantifyItem(params("木", {{"面积", "10"}}), areaLine(), BudgetWorld::kClass);
  ASSERT_TRUE(workloadBean().insert(workloadForm("1", "10", "2", "0.5"), {}));
  // 6 matches (10 + 2) × 0.5 from DE_GZL, GZL_TZ and GZL_XS. The later update gives 7 × 2 = 14
  // with GZL_TZ empty.
  EXPECT_EQ(world().storedWorkload(world().areaWorkload), "6.000000");
  EXPECT_EQ(value("select delb||'/'||gzl_mc||'/'||gzl from b_gzl where gcdm='" + world().areaWorkload + "' and yscs=1"),
            "定额工作量/面积/10.000000");
  // The class columns of the stored row come from the workload class and the budget. They are
  // compared as one concatenated string.
  EXPECT_EQ(value("select gzl1||gzl2||jfdw1||lb4||tree_type from b_ys_gzlb where gcdm='" + world().areaWorkload + "'"),
            "装饰工程面积量甲一类四base");

  // One item key, one row; revisions must be whole; typed amounts numbers.
  EXPECT_FALSE(workloadBean().insert(workloadForm("1", "3"), {}));
  EXPECT_FALSE(workloadBean().insert(workloadForm("0", "3"), {}));
  EXPECT_FALSE(workloadBean().insert(workloadForm("2", "3", "", "x"), {}));
  // A new YSCS of 2 is accepted next to revision 1, so the budget now has two rows.
  ASSERT_TRUE(workloadBean().insert(workloadForm("2", "3"), {}));
  EXPECT_EQ(workloadCount(), 2);

  ASSERT_TRUE(workloadBean().update(workloadForm("1", "7", "", "2")));
  EXPECT_EQ(world().storedWorkload(world().areaWorkload), "14.000000");
  // A change the database refuses leaves the stored row as it was.
  FieldMap tooLong = workloadForm("1", "99");
  // A 300-character DEBH is what the database refuses here. The amount and the single ledger row
  // of revision 1 must survive.
  tooLong["DEBH"] = std::string(300, 'x');
  EXPECT_FALSE(workloadBean().update(tooLong));
  EXPECT_EQ(world().storedWorkload(world().areaWorkload), "14.000000");
  EXPECT_EQ(value("select count(*) from b_gzl where gcdm='" + world().areaWorkload + "' and yscs=1"), "1");

  // Deleting by key with DE_GZL empty removes the amount and its ledger rows. Revision 2 stays, so
  // one row remains.
  ASSERT_TRUE(workloadBean().del(workloadForm("1", "")));
  EXPECT_EQ(world().storedWorkload(world().areaWorkload), "");
  EXPECT_EQ(value("select count(*) from b_gzl where gcdm='" + world().areaWorkload + "' and yscs=1"), "0");
  EXPECT_EQ(workloadCount(), 1);
}

TEST_F(YsGzlTest, EachQuickEntryOutcomeHasItsMessage) {
  // These lambdas fix every argument except the form or typed text and the message out-parameter.
  // Each returns whether a row was stored.
  auto countGzl = [&](const FieldMap& form, std::string& m) {
    return workloadBean().countGzl(form, "0", BudgetWorld::kClass, world().areaWorkload, BudgetWorld::kCategory,
                                   BudgetWorld::kBudget, BudgetWorld::kYear, {}, m);
  };
  // The typed amount travels as MYINPUT. With revision 0 the bean picks the revision itself, while
  // an already stored revision such as 1 is refused.
  auto countGzl3 = [&](const std::string& typed, std::string& m, const std::string& revision = "0") {
    return workloadBean().countGzl3({{"MYINPUT", typed}}, revision, BudgetWorld::kClass, world().areaWorkload,
                                    BudgetWorld::kCategory, BudgetWorld::kBudget, BudgetWorld::kYear, {}, m);
  };
  auto fromValues = [&](const FieldMap& values, std::string& m) {
    return workloadBean().addWorkloadFromValues(values, world().areaWorkload, BudgetWorld::kCategory,
                                                BudgetWorld::kBudget, BudgetWorld::kYear, {}, m);
  };
  // The cases run in order against one world and their effects add up. The third leaves the area
  // workload on 被除数, and the rows checked after the loop come from the three cases that store.
  struct Case {
    const char* what;
    std::function<bool(std::string&)> run;
    bool stored;
    const char* message;
  } cases[] = {
      {"quantified", [&](std::string& m) { return countGzl(params("木", {{"面积", "10"}}), m); }, true, "增加成功： 20.0000"},
      {"no quota row", [&](std::string& m) { return countGzl(params("铁", {{"面积", "10"}}), m); }, false, "无定额 !"},
      {"dividend of a zero factor",
       [&](std::string& m) {
         world().saveAreaWorkload({workload("面积", "被除数")});
         return countGzl(params("石", {{"面积", "10"}}), m);
       },
       false, "工作量错误：作除数的工作量为零，不能计算!"},
      {"typed", [&](std::string& m) { return countGzl3("7.5", m); }, true, "增加成功： 7.5000"},
      {"typed zero", [&](std::string& m) { return countGzl3("0", m); }, false, "零工作量 !"},
      {"typed text", [&](std::string& m) { return countGzl3("abc", m); }, false, "工作量错误：abc!"},
      {"typed onto a stored revision", [&](std::string& m) { return countGzl3("5", m, "1"); }, false, "数据增加出错 !"},
      {"ready values", [&](std::string& m) { return fromValues({{"DJ", "3.5"}, {"GZL", "2"}, {"DJDW", "米"}}, m); },
       true, "增加成功： 7.0000"},
      {"ready values of zero", [&](std::string& m) { return fromValues({{"DJ", "3.5"}, {"GZL", ""}}, m); }, false,
       "零工作量 !"},
  };
  for (Case& c : cases) {
    std::string message;
    // Both the stored flag and the exact message are checked. A message is set even when nothing
    // is stored.
    EXPECT_EQ(c.run(message), c.stored) << c.what;
    EXPECT_EQ(message, c.message) << c.what;
  }
  // Revision 1 holds the quantified 10 × 2 = 20 with the quota's unit and number.
  EXPECT_EQ(value("select de_gzl||'/'||gzl_dw||'/'||debh||'/'||ys_gzl from b_ys_gzlb where gcdm='" +
                  world().areaWorkload + "' and yscs=1"),
            "20.000000/平方米/G-10/20.000000");
  // The ready values land on revision 3, behind the typed 7.5, with their own unit 米 and 3.5 × 2 =
  // 7.
  EXPECT_EQ(value("select gzl_dw||ys_gzl from b_ys_gzlb where gcdm='" + world().areaWorkload + "' and yscs=3"),
            "米7.000000");
  EXPECT_EQ(workloadCount(), 3);
}

TEST_F(YsGzlTest, AWorkloadChangeRecomputesTheRateFeesOfItsClass) {
  // A management rate on the floor group whose factor multiplies by the 面积量 workload (count-gzl),
  // so the fee follows the stored workload.
  ASSERT_TRUE(world().saveRate(world().management, world().floorGroup, "", {factor("面积量", "乘法", "count-gzl")}, "1"));
  // A tiling item of 100 gives the rate its base.
  ASSERT_TRUE(budget().execute(world().itemRow(world().tiling, 1, "100")));
  ASSERT_TRUE(workloadBean().insert(workloadForm("1", "2.5"), {}));
  // 100 × 2.5 = 250 after the insert alone; the update below gives 100 × 4 = 400.
  EXPECT_EQ(world().storedFee(world().management), "250.000000");
  ASSERT_TRUE(workloadBean().update(workloadForm("1", "4")));
  EXPECT_EQ(world().storedFee(world().management), "400.000000");
  // Without the workload the rate has no base and goes.
  ASSERT_TRUE(workloadBean().del(workloadForm("1", "")));
  EXPECT_EQ(world().storedFee(world().management), "");
  // Only the fee goes; the item keeps its 100.
  EXPECT_EQ(world().storedFee(world().tiling), "100.000000");
}

TEST_F(YsGzlTest, TheQueryPageSelectsByTheFilledConditionsOnly) {
  ASSERT_TRUE(workloadBean().insert(workloadForm("1", "2"), {}));
  std::string sql;
  // Only filled conditions enter the where clause. LIST carries the budget name and becomes YSMC.
  workloadBean().select({{"GZL2", "面积量"}, {"LIST", BudgetWorld::kBudget}}, sql);
  EXPECT_NE(sql.find("where GZL2='面积量' and YSMC='样板预算' order by gzl1"), std::string::npos) << sql;
  EXPECT_EQ(budget().query(sql).size(), 2u);
  // The quoted GZL3 value has to stay one literal compared against GZL3, so the result is a single
  // row.
  workloadBean().select({{"GZL3", "x' or '1'='1"}}, sql);
  EXPECT_EQ(budget().query(sql).size(), 1u) << sql;
  // selectRow renders revision 1 of the area workload from its key parts.
  std::string record = workloadBean().selectRow("1", world().areaWorkload, BudgetWorld::kBudget, BudgetWorld::kCategory,
                                                BudgetWorld::kYear);
  EXPECT_NE(record.find("预算工作量"), std::string::npos);
}

}  // namespace
}  // namespace qw::test
