/*
 * Tests how YsFy recomputes rate fees, which are rows of tree_type rate whose amount comes from
 * other fee rows of the class 装饰工程. A rate is saved through the world with its codes, an optional
 * condition in the condition grammar, its workload factors and a number. recompute, or insert,
 * update and del on the bean, then rewrites the rate rows. The tests check the sums, scaling by
 * factors, a later rate seeing an earlier one, removal when nothing is left, refusal of
 * unrecognised conditions, and agreement with a sum computed in the database.
 */
#include "tests/budget/BudgetTest.h"

namespace qw::test {
namespace {

Workload factor(const char* name, const char* jsff, const char* attribute, const char* value) {
  // Places the arguments into Workload in its own field order: the attribute first, then name and
  // value, with the method jsff fifth.
  return {attribute, name, value, "", jsff, ""};
}

// Rate fees of the class 装饰工程, recomputed after each change of a fee item.
class RateFeesTest : public BudgetTest {
 protected:
  void recompute() {
    // The tiling code is passed as the changed item for each recompute.
    bean().recomputeRateFees(BudgetWorld::kYear, BudgetWorld::kCategory, BudgetWorld::kBudget, world().tiling);
  }
  // The stored fee of the code, or empty when the code has no row.
  std::string rate(const std::string& code) { return world().storedFee(code); }
  void store(TextList rows) { ASSERT_TRUE(budget().executeBatch(rows)); }
};

TEST_F(RateFeesTest, CodesAreSummedAndScaledByARate) {
  // Management covers the floor group and the wall: (100 + 50 + 30) × 0.1 = 18.
  ASSERT_TRUE(world().saveRate(world().management, world().floorGroup + "," + world().wall, "",
                               {factor("管理", "乘法", "rate", "0.1")}, "1", "管理费按10%"));
  store({world().itemRow(world().tiling, 1, "100"), world().itemRow(world().levelling, 1, "50"),
         world().itemRow(world().wall, 1, "30")});
  recompute();
  EXPECT_EQ(rate(world().management), "18.000000");
  // jsgs holds the description passed to saveRate, next to the row's class path, supply and unit
  // fields.
  EXPECT_EQ(value("select yscs||tree_type||jsgs||gc1||gc2||gc3||gc4||gylb||jfdw1||lb4 from b_ys_fyb where gcdm='" +
                  world().management + "'"),
            "1rate管理费按10%装饰工程费率管理费  甲一类四");
  // A second recompute updates the same row, so the code still has one row.
  recompute();
  EXPECT_EQ(count(" and gcdm='" + world().management + "'"), 1);
}

TEST_F(RateFeesTest, AConditionSelectsRowsAndNeverCountsItsOwnRow) {
  // Only tiling's 100 qualifies, because the wall row is 甲供; the levy row itself also matches the
  // condition but is excluded from its own sum.
  ASSERT_TRUE(world().saveRate(world().levy, "", "工程一级等于[装饰工程]并且供应类别不等于[甲供]", {}, "1"));
  store({world().itemRow(world().tiling, 1, "100"), world().itemRow(world().wall, 1, "30", "甲供")});
  recompute();
  EXPECT_EQ(rate(world().levy), "100.000000");
  // The levy matches its own condition; recomputing must not make it grow.
  recompute();
  recompute();
  EXPECT_EQ(rate(world().levy), "100.000000");
}

TEST_F(RateFeesTest, ConditionsOutsideTheGrammarWriteNothing) {
  store({world().itemRow(world().tiling, 1, "100")});
  const char* hostile[] = {"工程一级等于[装饰工程' or '1'='1]", "gc1='装饰工程' or 1=1",
                           "工程一级等于[装饰工程]); delete from b_ys_fyb where (1=1"};
  for (const char* condition : hostile) {
    // Each condition fails to parse, so the levy writes no row, the tiling fee is untouched, and
    // the log gets the unrecognised-condition message.
    ASSERT_TRUE(world().saveRate(world().levy, "", condition, {}, "1"));
    recompute();
    EXPECT_EQ(rate(world().levy), "") << condition;
    EXPECT_EQ(world().storedFee(world().tiling), "100.000000") << condition;
  }
  EXPECT_NE(readTextFile(dir_.path() + "/" + Log::fileName()).find("费率费用的高级条件无法识别"), std::string::npos);
}

TEST_F(RateFeesTest, AWorkloadFactorScalesTheRateAndAZeroDivisorWritesNothing) {
  // count-gzl with 乘法 scales the floor group's 100 by the area workload 2.5, giving 250.
  ASSERT_TRUE(world().saveRate(world().management, world().floorGroup, "", {factor("面积量", "乘法", "count-gzl", "")}, "1"));
  // The tax's 除法 factor sum-gzl2 gives a zero divisor here, so no tax row is written.
  ASSERT_TRUE(world().saveRate(world().tax, world().floorGroup, "", {factor("面积量", "除法", "sum-gzl2", "")}, "2"));
  store({world().itemRow(world().tiling, 1, "100"),
         "insert into b_ys_gzlb (ysnf,yslb,ysmc,gcdm,yscs,gzl1,gzl2,gzl3,ys_gzl) values "
         "('2026','预算','样板预算','" + world().areaWorkload + "',1,'装饰工程','面积量',' ',2.5)"});
  recompute();
  EXPECT_EQ(rate(world().management), "250.000000");
  EXPECT_EQ(rate(world().tax), "");
}

TEST_F(RateFeesTest, ALaterRateSeesTheNewValueOfAnEarlierOne) {
  ASSERT_TRUE(world().saveRate(world().management, world().floorGroup, "", {factor("管理", "乘法", "rate", "0.1")}, "1"));
  ASSERT_TRUE(world().saveRate(world().tax, world().floorGroup + "," + world().management, "",
                               {factor("税", "乘法", "rate", "0.05")}, "2"));
  ASSERT_TRUE(bean().insert(itemForm(world().tiling, "1", "100"), {}));
  EXPECT_EQ(rate(world().management), "10.000000");
  EXPECT_EQ(rate(world().tax), "5.500000");
  ASSERT_TRUE(bean().insert(itemForm(world().tiling, "2", "100"), {}));
  EXPECT_EQ(rate(world().management), "20.000000");
  EXPECT_EQ(rate(world().tax), "11.000000");
  FieldMap changed = itemForm(world().tiling, "2", "300");
  ASSERT_TRUE(bean().update(changed));
  EXPECT_EQ(rate(world().management), "40.000000");
  EXPECT_EQ(rate(world().tax), "22.000000");
}

TEST_F(RateFeesTest, DeletingTheLastItemRemovesTheRateFee) {
  ASSERT_TRUE(world().saveRate(world().management, world().wall, "", {factor("管理", "乘法", "rate", "0.1")}, "1"));
  ASSERT_TRUE(bean().insert(itemForm(world().wall, "1", "80"), {}));
  EXPECT_EQ(rate(world().management), "8.000000");
  // Removing the only wall item leaves nothing to sum, so the management row is deleted as well
  // and the budget has no rows.
  ASSERT_TRUE(bean().del(itemForm(world().wall, "1", "")));
  EXPECT_EQ(rate(world().management), "");
  EXPECT_EQ(count(""), 0);
}

// Missing sums are not a class without fees: its rate fees stay as they are.
TEST_F(RateFeesTest, RateFeesStayWhenTheFeeSumsCannotBeRead) {
  ASSERT_TRUE(world().saveRate(world().management, world().wall, "", {factor("管理", "乘法", "rate", "0.1")}, "1"));
  ASSERT_TRUE(bean().insert(itemForm(world().wall, "1", "80"), {}));
  // Dropping the sums trigger and b_ys_fysum makes the fee sums unreadable before the delete runs.
  ASSERT_TRUE(budget().executeBatch({"drop trigger b_ys_fyb_sums", "drop table b_ys_fysum"}));
  ASSERT_TRUE(bean().del(itemForm(world().wall, "1", "")));
  EXPECT_EQ(rate(world().management), "8.000000");
  EXPECT_NE(readTextFile(dir_.path() + "/" + Log::fileName()).find("费率费用无法计算"), std::string::npos);
}

TEST_F(RateFeesTest, ARateWhoseClassPathNamesTheClientSupplyIsClientSupplied) {
  // No factors, so the fee is the plain sum of 40; the row gets supply 甲供 because its class path
  // names it.
  ASSERT_TRUE(world().saveRate(world().otherFee, world().floorGroup, "", {}, "1"));
  ASSERT_TRUE(bean().insert(itemForm(world().tiling, "1", "40"), {}));
  EXPECT_EQ(value("select gylb||ys_fy from b_ys_fyb where gcdm='" + world().otherFee + "'"), "甲供40.000000");
}

// A rate fee equals the database's sum of the rows it selects, over values
// that differ only by trailing blanks, NULLs and empty texts (which count as
// NULLs); a row under two listed codes counts twice.
TEST_F(RateFeesTest, RateFeesEqualTheDatabaseSumOfTheirSelection) {
  // Rows differ by trailing blanks, a NULL gylb and an empty lb5, so the rate's matching has to
  // agree with SQL comparison.
  store({world().itemRow(world().tiling, 1, "100.10", "甲供", "木材"), world().itemRow(world().tiling, 2, "20.02", "甲供 ", "木材 "),
         world().itemRow(world().levelling, 1, "3.30", "乙供"), world().itemRow(world().inlay, 1, "0.45", " ", "石材"),
         world().itemRow(world().wall, 1, "7000.07", "乙供 ", "木材"), world().itemRow(world().wall, 2, "12.34"),
         world().itemRow(world().wall, 3, "600.06", "", ""),
         "update b_ys_fyb set gc3=gc3||'  ' where gcdm='" + world().tiling + "' and yscs=2",
         "update b_ys_fyb set gylb=null where gcdm='" + world().wall + "' and yscs=2",
         "update b_ys_fyb set lb5='' where gcdm='" + world().wall + "' and yscs=3"});
  struct Case {
    std::string codes;
    const char* condition;
    // For the 不等于 cases the expected SQL adds char_length>0, so NULL and empty values do not count
    // as different.
    const char* counted;  // the amount each row adds, in SQL
  } cases[] = {
      {"", "供应类别等于[甲供]", "case when gylb='甲供' then ys_fy end"},
      {"", "供应类别不等于[甲供]", "case when char_length(gylb)>0 and gylb<>'甲供' then ys_fy end"},
      {"", "材料类别不等于[石材]", "case when char_length(lb5)>0 and lb5<>'石材' then ys_fy end"},
      {"", "材料类别等于[木材]或者工程三级等于[找平]", "case when lb5='木材' or gc3='找平' then ys_fy end"},
      {"", "(工程二级等于[地面]并且材料类别不等于[石材])或者供应类别等于[乙供]",
       "case when (gc2='地面' and char_length(lb5)>0 and lb5<>'石材') or gylb='乙供' then ys_fy end"},
      {"", "工程三级等于[铺贴]", "case when gc3='铺贴' then ys_fy end"},
      {world().floorGroup, "", "case when gc2='地面' then ys_fy end"},
      {world().floorGroup + "," + world().tiling, "",
       "case when gc2='地面' then ys_fy else 0 end + case when gc3='铺贴' then ys_fy else 0 end"},
  };
  // For each definition the levy is recomputed and compared, as normalised number text, with the
  // database sum over non-rate rows of the class; that sum must be nonzero for the compare to mean
  // anything.
  for (const Case& c : cases) {
    ASSERT_TRUE(world().saveRate(world().levy, c.codes, c.condition, {}, "1"));
    recompute();
    std::string expected = value("select sum(" + std::string(c.counted) +
                                 ") from b_ys_fyb where gc1='装饰工程' and tree_type<>'rate'");
    EXPECT_EQ(toNumber(rate(world().levy)).text(), toNumber(expected).text()) << c.counted;
    EXPECT_FALSE(toNumber(expected).isZero()) << c.counted;
  }
}

TEST_F(RateFeesTest, RatesWithoutCodesOrConditionWriteNothing) {
  // Neither codes nor a condition select any rows, so no management row is written even after an
  // item is inserted.
  ASSERT_TRUE(world().saveRate(world().management, "", "", {factor("管理", "乘法", "rate", "0.1")}, "1"));
  ASSERT_TRUE(bean().insert(itemForm(world().tiling, "1", "40"), {}));
  EXPECT_EQ(rate(world().management), "");
}

}  // namespace
}  // namespace qw::test
