/*
 * Exercises YsCopy against the shared budget fixture: copying one class of a budget to another
 * year, name or category, deleting a class, listing the parameter values its items were priced
 * with, and repricing the runs that used one value. Each case first prices items through bean()
 * and workloadBean(), so that b_ys_fyb, b_ys_gzlb, b_gzl and b_ys_pb hold rows. It then calls a
 * fresh YsCopy built on the quota and budget connections and checks the tables with counting
 * queries. Refusals are checked by comparing snapshots taken before and after, so a refused
 * operation must leave all five tables untouched.
 */
#include "budget/YsCopy.h"
#include "tests/budget/BudgetTest.h"

namespace qw::test {
namespace {

// Target name used by the refused-copy and delete cases; copying to it under year 2026 and
// category 预算 gives a target whose class already has items.
constexpr const char* kCopyName = "复制预算";

// Copy, deletion and parameter repricing of the class 装饰工程 of the shared
// budget 2026 / 预算 / 样板预算.
class YsCopyTest : public BudgetTest {
 protected:
  // A new YsCopy for each call, so no state carries from one call of a case to the next.
  YsCopy copyBean() { return YsCopy(world().quota(), budget()); }

  // Prices one tiling run from a material and an area through countFy; with 木 at 100 per unit, an
  // area of 10 stores a fee of 1000. The message is printed only when the call fails.
  void priceTiling(const std::string& material, const std::string& area) {
    std::string message;
    ASSERT_TRUE(bean().countFy(tilingParams(material, area), "0", BudgetWorld::kClass, world().tiling,
                               BudgetWorld::kCategory, BudgetWorld::kBudget, BudgetWorld::kYear, {}, message))
        << message;
  }
  // Books the tiling parameters against the area workload item through countGzl, which gives the
  // class a b_ys_gzlb row that copies and deletes must carry.
  void quantifyArea(const std::string& material, const std::string& area) {
    std::string message;
    ASSERT_TRUE(workloadBean().countGzl(tilingParams(material, area), "0", BudgetWorld::kClass, world().areaWorkload,
                                        BudgetWorld::kCategory, BudgetWorld::kBudget, BudgetWorld::kYear, {}, message))
        << message;
  }
  // Saves the management rate item on the floor group as one multiplying factor, so its stored fee
  // is the rate times its base; 0.1 over a base of 1000 gives 100.
  void managementAtRate(const std::string& rate) {
    ASSERT_TRUE(world().saveRate(world().management, world().floorGroup, "",
                                 {{"rate", "费率", rate, "", "乘法", ""}}, "1"));
  }

  // Form keys that select the source: year, budget name, category and the first-level class.
  static FieldMap sourceFields() {
    return {{"YSNF", BudgetWorld::kYear}, {"LIST", BudgetWorld::kBudget}, {"YSLB", BudgetWorld::kCategory},
            {"GC1", BudgetWorld::kClass}};
  }
  // Adds the target's year, name and category under the keys ending in 2; the category defaults to
  // 结算, which the copy writes into every copied row.
  static FieldMap copyForm(const std::string& year, const std::string& name, const std::string& type = "结算") {
    FieldMap form = sourceFields();
    form["YSNF2"] = year;
    form["YSMC2"] = name;
    form["YSLB2"] = type;
    return form;
  }

  // Rows of a table in one budget (all classes).
  int rows(const std::string& table, const std::string& ysmc, const std::string& extra = "") {
    // extra is appended as raw SQL, so callers pass text that begins with " and".
    return std::stoi(value("select count(*) from " + table + " where ysmc=" + sqlQuote(ysmc) + extra));
  }
  // A budget's whole content, to see that a refused change changed nothing.
  std::string snapshot() {
    // The counts cover every row of each table, not just one budget, and the two sums catch a
    // changed amount even when no row count moves.
    std::string all;
    for (const char* table : {"b_djb", "b_ys_fyb", "b_ys_gzlb", "b_gzl", "b_ys_pb"})
      all += table + std::string(":") + value("select count(*) from " + std::string(table)) + ";";
    return all + value("select sum(ys_fy) from b_ys_fyb") + ";" + value("select sum(ys_gzl) from b_ys_gzlb");
  }

  // Session for the repricing and parameter pages: the source keys plus gcdms, a comma-separated
  // list of item codes that limits which items are touched.
  FieldMap parmSession(const std::string& codes) {
    FieldMap session = sourceFields();
    session["gcdms"] = codes;
    return session;
  }
};

TEST_F(YsCopyTest, RefusedCopiesChangeNothing) {
  priceTiling("木", "10");
  ASSERT_EQ(copyBean().DataCopy(copyForm("2026", kCopyName, "预算")), CopyStatus::Copied);
  // A fee row for budget 无登记, which has no register row, so the case "neither budget registered"
  // finds source items and reaches the register check instead of stopping as SourceEmpty.
  ASSERT_TRUE(budget().execute("insert into b_ys_fyb (ysnf,yslb,ysmc,gcdm,yscs,gc1,fy,ys_fy) values "
                               "('2026','预算','无登记','x',1,'装饰工程',5,5)"));
  struct Case {
    const char* what;
    FieldMap form;
    CopyStatus status;
  } cases[] = {
      {"no target name", copyForm("2027", ""), CopyStatus::MissingChoice},
      {"no class", [] {
         FieldMap form = copyForm("2027", kCopyName);
         form["GC1"] = "";
         return form;
       }(), CopyStatus::MissingChoice},
      {"a class without items", [] {
         FieldMap form = copyForm("2027", kCopyName);
         form["GC1"] = "其他工程";
         return form;
       }(), CopyStatus::SourceEmpty},
      // Copying twice would double every total of the class.
      {"a target class with items", copyForm("2026", kCopyName, "预算"), CopyStatus::TargetHasItems},
      {"onto itself", copyForm(BudgetWorld::kYear, BudgetWorld::kBudget, BudgetWorld::kCategory),
       CopyStatus::TargetHasItems},
      {"neither budget registered", [] {
         FieldMap form = copyForm("2027", "新预算");
         form["LIST"] = "无登记";
         return form;
       }(), CopyStatus::NotRegistered},
  };
  // The snapshot is taken again for each case, so a failure names the case that wrote rows.
  for (const Case& c : cases) {
    std::string before = snapshot();
    EXPECT_EQ(copyBean().DataCopy(c.form), c.status) << c.what;
    EXPECT_EQ(snapshot(), before) << c.what;
  }
  // copyMessage maps a status to the text shown to the user; only the TargetHasItems text is
  // pinned.
  EXPECT_EQ(copyMessage(CopyStatus::TargetHasItems),
            "目标预算的该工程一级已有明细，不能重复拷贝；请先删除目标预算的这部分明细。");
}

TEST_F(YsCopyTest, ACopyCreatesTheTargetRegisterRowAndRecomputesItsRateFees) {
  // A rate of 0.1 over the tiling fee of 1000 gives the stored management fee of 100.
  managementAtRate("0.1");
  priceTiling("木", "10");
  quantifyArea("木", "10");
  ASSERT_EQ(world().storedFee(world().management), "100.000000");
  // The source's stored rate fee is out of date; the copy's is computed anew.
  managementAtRate("0.2");
  // The quote, ampersand and angle brackets check that the name reaches SQL quoted and is stored
  // as written.
  std::string target = "复制 O'Brien & <b>";

  // Year 2027 has no register row for this name, so the copy creates one.
  ASSERT_EQ(copyBean().DataCopy(copyForm("2027", target)), CopyStatus::Copied);

  // The new register row takes year 2027 and carries the source's units 甲一 and 类四.
  EXPECT_EQ(value("select ysnf||'|'||jfdw1||'|'||lb4 from b_djb where ysmc=" + sqlQuote(target)), "2027|甲一|类四");
  // Both rows of the class are copied, the tiling item and the management rate item, under the
  // category 结算 that copyForm sets by default.
  EXPECT_EQ(rows("b_ys_fyb", target, " and ysnf='2027' and yslb='结算' and gc1='装饰工程'"), 2);
  EXPECT_EQ(value("select ys_fy from b_ys_fyb where ysmc=" + sqlQuote(target) + " and gcdm=" + sqlQuote(world().tiling)),
            "1000.000000");
  // Computed at the current rate, 0.2 × 1000 = 200, while the source keeps its 100.
  EXPECT_EQ(value("select ys_fy||jfdw1 from b_ys_fyb where ysmc=" + sqlQuote(target) + " and gcdm=" +
                  sqlQuote(world().management)),
            "200.000000甲一");
  EXPECT_EQ(rows("b_ys_gzlb", target, " and ysnf='2027' and yslb='结算'"), 1);
  // b_gzl and b_ys_pb rows are copied one for one; EXPECT_GT stops the case passing with zero rows
  // on both sides.
  for (const char* table : {"b_gzl", "b_ys_pb"}) {
    EXPECT_GT(rows(table, BudgetWorld::kBudget), 0) << table;
    EXPECT_EQ(rows(table, target, " and ysnf='2027'"), rows(table, BudgetWorld::kBudget)) << table;
  }
  // The source is left as it was.
  EXPECT_EQ(world().storedFee(world().management), "100.000000");
  EXPECT_EQ(rows("b_ys_fyb", BudgetWorld::kBudget), 2);
}

TEST_F(YsCopyTest, TheTargetIsFoundByYearAndNameAndKeepsItsOwnRegister) {
  priceTiling("木", "10");
  // The same name registered in another year is another budget.
  ASSERT_TRUE(budget().execute("insert into b_djb (ysnf,ysmc,jfdw1,lb4) values ('2025','其他预算','丙方','丙类')"));
  // 2024 has no register row, so the copy makes one and the items take the source's unit 甲一.
  ASSERT_EQ(copyBean().DataCopy(copyForm("2024", "其他预算")), CopyStatus::Copied);
  EXPECT_EQ(value("select ysnf||jfdw1 from b_ys_fyb where ysmc='其他预算'"), "2024甲一");
  // Two register rows now carry the name: the 2025 one inserted above and the new 2024 one.
  EXPECT_EQ(value("select count(*) from b_djb where ysmc='其他预算'"), "2");
  // A registered target's own units and categories go into the copied items.
  ASSERT_EQ(copyBean().DataCopy(copyForm("2025", "其他预算")), CopyStatus::Copied);
  EXPECT_EQ(value("select ysnf||jfdw1||lb4 from b_ys_fyb where ysmc='其他预算' and ysnf='2025'"), "2025丙方丙类");
  EXPECT_EQ(value("select count(*) from b_djb where ysmc='其他预算'"), "2");
}

TEST_F(YsCopyTest, DeleteRemovesOneClassOfOneBudgetWhole) {
  managementAtRate("0.1");
  priceTiling("木", "10");
  quantifyArea("木", "10");
  // The copy leaves a second budget with the same class, which the delete must not touch.
  ASSERT_EQ(copyBean().DataCopy(copyForm("2026", kCopyName, "预算")), CopyStatus::Copied);
  // Inserts a wall row and rewrites its class from 装饰工程 to 其他工程 by replacing the quoted class
  // literal in itemRow's SQL, so the source keeps one row outside the deleted class.
  ASSERT_TRUE(budget().execute(world().itemRow(world().wall, 1, "30").replace(
      world().itemRow(world().wall, 1, "30").find("'装饰工程'"), std::string("'装饰工程'").size(), "'其他工程'")));

  EXPECT_EQ(copyBean().del(sourceFields()), CopyStatus::Deleted);

  // Ledger, workload and pb rows of the budget all go; b_ys_fyb keeps only the row of the other
  // class, and the register row stays.
  for (const char* table : {"b_ys_gzlb", "b_gzl", "b_ys_pb"}) EXPECT_EQ(rows(table, BudgetWorld::kBudget), 0) << table;
  EXPECT_EQ(rows("b_ys_fyb", BudgetWorld::kBudget), 1);
  EXPECT_EQ(value("select gc1 from b_ys_fyb where ysmc='样板预算'"), "其他工程");
  EXPECT_EQ(value("select count(*) from b_djb where ysmc='样板预算'"), "1");
  EXPECT_EQ(rows("b_ys_fyb", kCopyName), 2);
  EXPECT_EQ(rows("b_ys_gzlb", kCopyName), 1);
  // A second delete finds nothing left in the class.
  EXPECT_EQ(copyBean().del(sourceFields()), CopyStatus::SourceEmpty);
  FieldMap hostile = sourceFields();
  // A class value carrying SQL is matched as plain text, so it matches no class and deletes
  // nothing, including the copy's rows.
  hostile["GC1"] = "装饰工程' or '1'='1";
  EXPECT_EQ(copyBean().del(hostile), CopyStatus::SourceEmpty);
  EXPECT_EQ(rows("b_ys_fyb", kCopyName), 2);
}

TEST_F(YsCopyTest, TheParameterListCountsEqualNumbersAsOneValue) {
  // Inserts one b_ys_fyb row with gccs and gzlcs given as SQL literals, so NULL and empty text can
  // be passed.
  auto item = [&](const std::string& code, int yscs, const std::string& gccs, const std::string& gzlcs) {
    ASSERT_TRUE(budget().execute("insert into b_ys_fyb (ysnf,yslb,ysmc,gcdm,yscs,gc1,fy,ys_fy,gccs,gzlcs) values "
                                 "('2026','预算','样板预算'," + sqlQuote(code) + "," + std::to_string(yscs) +
                                 ",'装饰工程',1,1," + gccs + "," + gzlcs + ")"));
  };
  // Both gccs and gzlcs are read. T=10 appears in the two tiling runs and as 10.0 in the levelling
  // run, while " =x" with a blank name and 无等号 with no equals sign must give no entry.
  item(world().tiling, 1, "'T=10,材质=a'", "NULL");
  item(world().tiling, 2, "'T=10, =x,无等号'", "''");
  item(world().levelling, 1, "NULL", "'T=10.0,材质=A'");

  std::vector<ParmEntry> entries = copyBean().parmEntries(BudgetWorld::session());
  // Three entries: one for T covering 10 and 10.0, and two for 材质, because a and A differ as text.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "T");
  // The value is kept as 10, not 10.0.
  EXPECT_EQ(entries[0].value, "10");
  // count is one per occurrence, two tiling runs and one levelling run; codes and names list each
  // item once, tiling before levelling.
  EXPECT_EQ(entries[0].count, 3);
  EXPECT_EQ(entries[0].codes, (TextList{world().tiling, world().levelling}));
  EXPECT_EQ(entries[0].names, (TextList{"铺贴", "找平"}));
  EXPECT_EQ(entries[1].value, "a");
  EXPECT_EQ(entries[2].value, "A");
}

TEST_F(YsCopyTest, ParameterLinksAreEncodedAndEscaped) {
  // The gccs value holds <, >, a quote doubled for SQL, &, = and #, each of which must be encoded
  // in a link and escaped in a cell.
  ASSERT_TRUE(budget().execute("insert into b_ys_fyb (ysnf,yslb,ysmc,gcdm,yscs,gc1,fy,ys_fy,gccs) values "
                               "('2026','预算','样板预算'," + sqlQuote(world().tiling) +
                               ",1,'装饰工程',1,1,'材质=<b>''x&y=1#')"));
  std::string html = copyBean().parmTab(BudgetWorld::session());
  // In the link, the parameter name and value are percent-encoded as UTF-8 and the separators are
  // written as &amp; inside the attribute.
  EXPECT_NE(html.find("href='ys_parm2.htm?parm=%E6%9D%90%E8%B4%A8&amp;value=%3Cb%3E%27x%26y%3D1%23&amp;gcdms=" +
                      world().tiling + "&amp;mcs=%E9%93%BA%E8%B4%B4'"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<td>&lt;b&gt;&#39;x&amp;y=1#</td>"), std::string::npos) << html;
  // The raw value must appear nowhere in the page.
  EXPECT_EQ(html.find("<b>'x"), std::string::npos);

  // For 面积 the old value goes into an escaped value attribute; for 材质 the menu offers 木 and 石 as a
  // select named IN.
  std::string menu = copyBean().getParmMenu({{"parm", "面积"}, {"value", "1'><b>"}, {"gcdms", world().tiling}});
  EXPECT_NE(menu.find("value='1&#39;&gt;&lt;b&gt;'"), std::string::npos) << menu;
  std::string choices = copyBean().getParmMenu({{"parm", "材质"}, {"value", "木"}, {"gcdms", world().tiling}});
  EXPECT_NE(choices.find("<select size='1' name='IN' id='IN'><option value='木'>木</option><option value='石'>石</option>"),
            std::string::npos)
      << choices;
}

TEST_F(YsCopyTest, ARunThatCannotBePricedLeavesEveryRunAsItWas) {
  priceTiling("木", "10");
  priceTiling("木", "20");
  quantifyArea("木", "10");
  // The engine keeps the values it was given as the budget's parameter
  // history; the items, their ledger and the register are what must not move.
  auto items = [&] {
    // Keeps the counts of b_djb, b_ys_fyb, b_ys_gzlb and b_gzl by cutting the snapshot at b_ys_pb,
    // which drops the pb count and the sums, then adds each item's code, run, parameter texts and
    // fee.
    std::string all = snapshot();
    return all.substr(0, all.find("b_ys_pb")) + value("select list(gcdm||yscs||gccs||gzlcs||ys_fy) from b_ys_fyb");
  };
  std::string before = items();
  // The tiling table has no 砖, the area table has: still nothing may change.
  std::string html = copyBean().update({{"HD", "材质"}, {"OLD", "木"}, {"IN", "砖"}},
                                       parmSession(world().tiling + "," + world().areaWorkload));
  EXPECT_NE(html.find("有明细不能重新计价，全部明细未作修改。"), std::string::npos) << html;
  // The area workload is also reported as not changed.
  EXPECT_NE(html.find("面积量,未修改"), std::string::npos) << html;
  EXPECT_EQ(items(), before);
  // Run 2 keeps its fee and the area workload keeps its total of 20.
  EXPECT_EQ(world().storedFee(world().tiling, 2), "3000.000000");
  EXPECT_EQ(world().storedWorkload(world().areaWorkload), "20.000000");
}

TEST_F(YsCopyTest, RepricingChangesExactlyTheRunsThatUseTheValue) {
  managementAtRate("0.1");
  priceTiling("木", "10");  // run 1: 100 × 10
  priceTiling("石", "10");  // run 2: 12.3456 × 10, another value
  quantifyArea("木", "10");
  std::string message;
  // A wall item priced by countFy3 from a typed amount of 30; it uses no material, so repricing
  // must leave it alone.
  ASSERT_TRUE(bean().countFy3({{"MYINPUT", "30"}}, "0", BudgetWorld::kClass, world().wall, BudgetWorld::kCategory,
                              BudgetWorld::kBudget, BudgetWorld::kYear, {}, message));
  // 0.1 × (1000 + 123.46) = 112.346, stored as 112.35; the wall's 30 is not part of this base.
  ASSERT_EQ(world().storedFee(world().management), "112.350000");
  // Reads the fields a reprice rewrites: gccs, dj, debh and ys_fy.
  auto stored = [&](int yscs) {
    return value("select gccs||'|'||dj||'|'||debh||'|'||ys_fy from b_ys_fyb where yscs=" + std::to_string(yscs) +
                 " and gcdm=" + sqlQuote(world().tiling));
  };
  std::string run2 = stored(2);

  // gcdms lists the tiling code twice and holds an empty entry, yet exactly one run is repriced:
  // the one priced with 木.
  RepriceOutcome outcome =
      copyBean().reprice({{"HD", "材质"}, {"OLD", "木"}, {"IN", "石"}}, parmSession(world().tiling + ",," + world().tiling));
  EXPECT_EQ(outcome.status, RepriceStatus::Repriced);
  ASSERT_EQ(outcome.runs.size(), 1u);
  EXPECT_EQ(outcome.runs[0].itemName, "铺贴");
  // The new fee is 12.3456 × 10 = 123.456, shown rounded to two places.
  EXPECT_EQ(outcome.runs[0].message, "增加成功： 123.46");
  EXPECT_EQ(world().storedFee(world().tiling, 1), "123.460000");
  // Run 1 now matches run 2 field for field, because both are 石 at area 10.
  EXPECT_EQ(stored(1), run2);
  // The repriced run keeps the register's units and books its workload again.
  EXPECT_EQ(value("select jfdw1||lb4 from b_ys_fyb where yscs=1 and gcdm=" + sqlQuote(world().tiling)), "甲一类四");
  // Each run books area 10 in b_gzl again under its own run number.
  EXPECT_EQ(value("select list(yscs||gzl_mc||cast(gzl as integer), ';') from (select yscs,gzl_mc,gzl from b_gzl "
                  "where gcdm=" + sqlQuote(world().tiling) + " order by yscs)"),
            "1面积10;2面积10");
  EXPECT_EQ(world().storedFee(world().tiling, 2), "123.460000");
  EXPECT_EQ(world().storedFee(world().wall), "30.000000");
  EXPECT_EQ(world().storedWorkload(world().areaWorkload), "20.000000");
  // 0.1 × (123.46 + 123.46) = 24.692, stored as 24.69.
  EXPECT_EQ(world().storedFee(world().management), "24.690000");

  // The area workload is repriced with 砖, and its stored total goes from 20 to 40.
  outcome = copyBean().reprice({{"HD", "材质"}, {"OLD", "木"}, {"IN", "砖"}}, parmSession(world().areaWorkload));
  EXPECT_EQ(outcome.status, RepriceStatus::Repriced);
  EXPECT_EQ(world().storedWorkload(world().areaWorkload), "40.000000");
  // No run used 铁, so nothing is repriced.
  EXPECT_EQ(copyBean().reprice({{"HD", "材质"}, {"OLD", "铁"}, {"IN", "石"}}, parmSession(world().tiling)).status,
            RepriceStatus::NothingToReprice);
}

TEST_F(YsCopyTest, RepricingRemovesTheComponentsOfTheRepricedRunsOnly) {
  priceTiling("木", "10");  // run 1, repriced
  priceTiling("石", "10");  // run 2, kept
  // Composite price components are stored under the item's code followed by
  // the run; codes that merely begin alike belong to other rows.
  const std::string& code = world().tiling;
  TextList components;
  // All five rows are inserted as run 7. Suffix 1 marks the components of the repriced run 1; 2,
  // 1,2, 12 and the bare code only begin the same way.
  for (const std::string& suffix : {"1", "2", "1,2", "12", ""})
    components.push_back("insert into b_ys_fyb (ysnf,yslb,ysmc,gc1,gcdm,yscs,fy,ys_fy) values (" +
                         sqlQuote(BudgetWorld::kYear) + "," + sqlQuote(BudgetWorld::kCategory) + "," +
                         sqlQuote(BudgetWorld::kBudget) + "," + sqlQuote(BudgetWorld::kClass) + "," +
                         sqlQuote(code + suffix) + ",7,1,1)");
  ASSERT_TRUE(budget().executeBatch(components));

  RepriceOutcome outcome = copyBean().reprice({{"HD", "材质"}, {"OLD", "木"}, {"IN", "石"}}, parmSession(code));
  ASSERT_EQ(outcome.status, RepriceStatus::Repriced);
  ASSERT_EQ(outcome.runs.size(), 1u);
  // The list keeps code/1, code/2 and code/7 and the rows suffixed 1,2, 12 and 2, so only the row
  // suffixed 1 is gone.
  EXPECT_EQ(value("select list(gcdm||'/'||yscs, ';') from (select gcdm,yscs from b_ys_fyb where gcdm starting with " +
                  sqlQuote(code) + " order by gcdm,yscs)"),
            code + "/1;" + code + "/2;" + code + "/7;" + code + "1,2/7;" + code + "12/7;" + code + "2/7");
  EXPECT_EQ(world().storedFee(code, 1), "123.460000");
}

}  // namespace
}  // namespace qw::test
