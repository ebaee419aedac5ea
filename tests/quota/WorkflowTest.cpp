/*
 * Tests how XmlWorkFlow evaluates saved quota definitions: query conditions against quota tables,
 * range lookup and interpolation, special conditions and their gate, formula types, error
 * statuses, clones and composite prices, and how parameters and workloads are recorded in budget
 * tables. Each test saves a definition for a fixture code, builds an engine over quota() and
 * budget(), calls evaluate or countQuota, and checks the returned string together with accessors
 * such as message(), status() and quotaNumber(). These accessors report on the engine's last
 * evaluation. evaluate returns six decimals, or an empty string on a calculation error, and
 * countQuota returns four decimals.
 */
#include <gtest/gtest.h>

#include "tests/quota/EngineFixture.h"

namespace qw::test {
namespace {

class Workflow : public EngineFixture {
 protected:
  // A new engine per call, so nothing from an earlier evaluation carries into this one.
  std::string evaluate(const std::string& code, const FieldMap& inputs) {
    XmlWorkFlow engine(quota(), budget());
    return engine.evaluate(code, inputs);
  }

  // The query values of a row query with the two result rows 面积 and 单价:
  // lo, hi, y(lo), y(hi), x2, slope. Position j (up to 3) is read as p3 of
  // formula type 5 behind 3 - j empty input parameters.
  std::string queryValue(const std::string& area, int j) {
    // For j = 0 three empty parameters come first, so p3 receives lo. For j = 3 there is no
    // padding, so p3 receives y(hi).
    std::vector<FormulaParm> padding(3 - j, FormulaParm{"input", "-", ""});
    // Overwrites the floor definition on every call, with both 面积 and 单价 as type-2 result rows.
    EXPECT_TRUE(saveFee(floor_, floorDefinition("区间取值", {{"", "面积", "2"}, {"", "单价", "2"}}, padding, "5")));
    return evaluate(floorCode(), {{"材质", "木"}, {"面积", area}});
  }

  // An equality query with no price result, whose type-1 formula reads the input 基数. The value is
  // therefore 基数 as adjusted by the given special conditions, so a 基数 of 100 gives 100 when no
  // condition applies.
  Definition baseWithConditions(std::vector<SpecialCondition> conditions) {
    Definition definition = floorDefinition("等于", {{"", "单价", "none"}}, {{"input", "基数", ""}}, "1");
    definition.specialConditions = std::move(conditions);
    return definition;
  }
};

// Only HD<k> names are kept, each with the value of its own IN<k>, or an empty value when IN<k> is
// missing, as for 面积. A bare HD, an IN3 without an HD3 and any other field are dropped.
TEST(WorkflowInputs, CollectInputsPairsHiddenNamesWithEnteredValues) {
  FieldMap form{{"HD1", "材质"}, {"IN1", "木"}, {"HD2", "面积"}, {"HD", "x"}, {"IN3", "9"}, {"title", "t"}};
  EXPECT_EQ(XmlWorkFlow::collectInputs(form), (FieldMap{{"材质", "木"}, {"面积", ""}}));
}

TEST_F(Workflow, RowQueryTakesTheNeighbouringRangeValues) {
  struct Case {
    const char* x;
    const char* lo;
    const char* priceLo;
    const char* priceHi;
    const char* interpolated;  // formula type 2 over x, lo, hi, y(lo), y(hi), x2, slope
  };
  // At 15 the result interpolates between rows 10 and 20: 100 + (15 − 10) × (150 − 100) / 10 =
  // 125. Above the last row the last slope, (220 − 150) / 10 = 7, continues, so 45 gives 220 + 15
  // × 7 = 325 and 31 gives 227. Below the first row, 5 stays at 100.
  for (const Case& c : {Case{"5", "10.000000", "100.000000", "100.000000", "100.000000"},
                        Case{"15", "10.000000", "100.000000", "150.000000", "125.000000"},
                        Case{"20", "20.000000", "150.000000", "220.000000", "150.000000"},
                        Case{"30", "30.000000", "220.000000", "220.000000", "220.000000"},
                        Case{"45", "30.000000", "220.000000", "220.000000", "325.000000"},
                        Case{"31", "30.000000", "220.000000", "220.000000", "227.000000"}}) {
    EXPECT_EQ(queryValue(c.x, 0), c.lo) << c.x;
    EXPECT_EQ(queryValue(c.x, 2), c.priceLo) << c.x;
    EXPECT_EQ(queryValue(c.x, 3), c.priceHi) << c.x;
    ASSERT_TRUE(saveFee(floor_, floorDefinition("区间取值", {{"", "面积", "2"}, {"", "单价", "2"}},
                                                {{"input", "面积", ""}}, "2")));
    EXPECT_EQ(evaluate(floorCode(), {{"材质", "木"}, {"面积", c.x}}), c.interpolated) << c.x;
  }
}

TEST_F(Workflow, RowQueryReadsTheOutputsOfTheLowerRow) {
  // 石 at 25 reads its outputs from the lower row of the range holding 25. That row supplies the
  // price, number, unit and winter surcharge, and leaves the night surcharge empty.
  ASSERT_TRUE(saveFee(floor_, floorDefinition("区间取值", {{"", "单价", "2"}}, {{"select", "单价", ""}}, "1")));
  XmlWorkFlow engine(quota(), budget());
  EXPECT_EQ(engine.evaluate(floorCode(), {{"材质", "石"}, {"面积", "25"}}), "20.000000");
  EXPECT_EQ(engine.quotaNumber(), "B-20");
  EXPECT_EQ(engine.quotaUnit(), "米");
  EXPECT_EQ(engine.winterSurcharge(), "1.300000");
  EXPECT_EQ(engine.nightSurcharge(), "");
  EXPECT_EQ(engine.message(), kCalculationCorrect);
}

TEST_F(Workflow, RowQueryWithoutRowsSaysSoAndStillComputes) {
  // No 铁 rows exist, yet the formula still runs and returns 0, with kNoMatchingRow and no quota
  // number.
  ASSERT_TRUE(saveFee(floor_, floorDefinition("区间取值", {{"", "单价", "2"}}, {{"select", "单价", ""}}, "1")));
  XmlWorkFlow engine(quota(), budget());
  EXPECT_EQ(engine.evaluate(floorCode(), {{"材质", "铁"}, {"面积", "25"}}), "0.000000");
  EXPECT_EQ(engine.message(), kNoMatchingRow);
  EXPECT_EQ(engine.quotaNumber(), "");
}

TEST_F(Workflow, RangeConditionFragmentsInBothModes) {
  XmlWorkFlow engine(quota(), budget());
  std::string f = importColumn("面积");
  struct Case {
    const char* x;
    const char* mode;
    std::string fragment;
  };
  // "dn" makes ranges include the lower end and "up" the upper end, so 10 opens [10,20) under dn
  // but, as the first value, becomes =10 under up. Values outside the rows snap to equality with
  // the nearest end, as with 5 giving =10 and 45 giving =30. Each fragment ends in " and " so it
  // can be joined to further conditions.
  for (const Case& c : {Case{"15", "dn", f + ">=10.000000 and " + f + "<20.000000 and "},
                        Case{"10", "dn", f + ">=10.000000 and " + f + "<20.000000 and "},
                        Case{"5", "dn", f + "=10.000000 and "},
                        Case{"30", "dn", f + "=30.000000 and "},
                        Case{"45", "dn", f + "=30.000000 and "},
                        Case{"15", "up", f + ">10.000000 and " + f + "<=20.000000 and "},
                        Case{"20", "up", f + ">10.000000 and " + f + "<=20.000000 and "},
                        Case{"10", "up", f + "=10.000000 and "},
                        Case{"5", "up", f + "=10.000000 and "},
                        Case{"30", "up", f + "=30.000000 and "}}) {
    EXPECT_EQ(engine.rangeCondition(floorCode(), f, c.x, c.mode, ""), c.fragment) << c.x << " " << c.mode;
  }
  std::string stone = importColumn("材质") + "='石' and ";
  // The last argument narrows the rows taken into account, so with the 石 filter 25 falls in
  // [20,30).
  EXPECT_EQ(engine.rangeCondition(floorCode(), f, "25", "dn", stone), f + ">=20.000000 and " + f + "<30.000000 and ");
  EXPECT_EQ(engine.message(), kCalculationCorrect);
}

TEST_F(Workflow, RangeConditionWithoutValuesMatchesNothing) {
  XmlWorkFlow engine(quota(), budget());
  std::string none = importColumn("材质") + "='铁' and ";
  // With no values to compare, the fragment is the always-false clause "1=0 and ", which makes the
  // query return nothing. An unknown table gets the same clause.
  EXPECT_EQ(engine.rangeCondition(floorCode(), importColumn("面积"), "25", "dn", none), "1=0 and ");
  EXPECT_EQ(engine.message(), kNoMatchingRow);
  EXPECT_EQ(engine.rangeCondition("no table", importColumn("面积"), "25", "dn", ""), "1=0 and ");
}

TEST_F(Workflow, SingleValueQueryWithRangeConditions) {
  struct Case {
    const char* x;
    const char* withLower;  // 区间含下限
    const char* withUpper;  // 区间含上限
  };
  // At 15, lower-inclusive ranges pick the 10 row (100) and upper-inclusive ranges pick the 20 row
  // (150). At 20 both pick 150, and values outside the rows give the end prices.
  for (const Case& c : {Case{"5", "100.000000", "100.000000"}, Case{"10", "100.000000", "100.000000"},
                        Case{"15", "100.000000", "150.000000"}, Case{"20", "150.000000", "150.000000"},
                        Case{"30", "220.000000", "220.000000"}, Case{"45", "220.000000", "220.000000"}}) {
    for (auto [comparison, expected] : {std::pair{"区间含下限", c.withLower}, std::pair{"区间含上限", c.withUpper}}) {
      ASSERT_TRUE(saveFee(floor_, floorDefinition(comparison, {{"", "单价", "1"}}, {{"select", "单价", ""}}, "1")));
      EXPECT_EQ(evaluate(floorCode(), {{"材质", "木"}, {"面积", c.x}}), expected) << c.x << " " << comparison;
    }
  }
}

TEST_F(Workflow, SingleValueQueryReadsOutputsAndSummarisesInputs) {
  Definition definition = floorDefinition("区间含下限", {{"", "单价", "1"}}, {{"select", "单价", ""}}, "1");
  definition.specialConditions = {{"乘法", "冬季", "", "1.5", "是"}};
  ASSERT_TRUE(saveFee(floor_, definition));
  XmlWorkFlow engine(quota(), budget());
  // The 100 price of the 10 row times the matched 1.5 winter multiplier gives 150.
  EXPECT_EQ(engine.evaluate(floorCode(), {{"材质", "木"}, {"面积", "15"}, {"冬季", "是"}, {"其他", "1"}}),
            "150.000000");
  EXPECT_EQ(engine.quotaNumber(), "A-10");
  EXPECT_EQ(engine.quotaUnit(), "平方米");
  EXPECT_EQ(engine.winterSurcharge(), "1.100000");
  EXPECT_EQ(engine.description(), "地面铺装");
  EXPECT_EQ(engine.formulaDescription(), "类型1");
  // 面积 is reported as a workload parameter and is kept out of the engineering parameters. 其他 is
  // not part of the definition and appears in neither.
  EXPECT_EQ(engine.workloadParams(), "面积=15");
  // The matched condition stands twice: from the inputs and from the condition.
  EXPECT_EQ(engine.engineeringParams(), "材质=木,冬季=是,冬季=是");
}

TEST_F(Workflow, SpecialConditionsAndTheirGate) {
  struct Case {
    const char* label;
    std::vector<SpecialCondition> conditions;
    FieldMap inputs;
    const char* expected;
  };
  SpecialCondition winter{"乘法", "冬季", "", "1.2", "是"};
  SpecialCondition andA{"与", "A", "", "", "是"};
  SpecialCondition andC{"与", "C", "", "", "是"};
  SpecialCondition timesB{"乘法", "B", "", "2", "是"};
  // Worked values on a 基数 of 100: × 1.2 = 120, ÷ 4 = 25, + 7.5 = 107.5. A multi-value input gives
  // the multiplier itself, 1.5, not its label. An empty multi-value input leaves 100.
  const Case cases[] = {
      {"matching multiplier", {winter}, {{"冬季", "是"}}, "120.000000"},
      {"other input", {winter}, {{"冬季", "否"}}, "100.000000"},
      {"divide", {{"除法", "夜间", "", "4", "是"}}, {{"夜间", "是"}}, "25.000000"},
      {"add", {{"加法", "干扰", "", "7.5", "有"}}, {{"干扰", "有"}}, "107.500000"},
      {"multi-value", {{"多值乘法", "等级", "A|1.5|B|2", "", ""}}, {{"等级", "1.5"}}, "150.000000"},
      {"multi-value empty", {{"多值乘法", "等级", "A|1.5|B|2", "", ""}}, {}, "100.000000"},
      {"gate open after every and matched", {andA, timesB}, {{"A", "是"}, {"B", "是"}}, "200.000000"},
      {"gate closed when and unmatched", {andA, timesB}, {{"B", "是"}}, "100.000000"},
      {"later and blocks", {andA, timesB, andC}, {{"A", "是"}, {"B", "是"}, {"C", "是"}}, "100.000000"},
      {"first condition is never gated", {timesB, andA}, {{"B", "是"}}, "200.000000"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(saveFee(floor_, baseWithConditions(c.conditions)));
    FieldMap inputs = c.inputs;
    inputs["基数"] = "100";
    EXPECT_EQ(evaluate(floorCode(), inputs), c.expected) << c.label;
  }
}

TEST_F(Workflow, CalculationErrorsGiveNoValueAndSayWhy) {
  struct Case {
    const char* label;
    Definition definition;
    FieldMap inputs;
    EvaluationStatus status;
    std::string message;
  };
  Definition byZero = baseWithConditions({{"除法", "夜间", "", "0", "是"}});
  Definition zeroBase = floorDefinition("等于", {{"", "单价", "none"}}, {{"input", "基数", ""}}, "4");
  // 100000000000 × 1000000000000000 = 1e26, which evaluate reports as Overflow.
  Definition huge = baseWithConditions({{"乘法", "夜间", "", "1000000000000000", "是"}});
  Definition multiValue = baseWithConditions({{"多值乘法", "等级", "A|1.5|B|2", "", ""}});
  Definition area = floorDefinition("区间含下限", {{"", "单价", "1"}}, {{"select", "单价", ""}}, "1");
  const std::vector<Case> cases = {
      {"division by zero", byZero, {{"基数", "100"}, {"夜间", "是"}}, EvaluationStatus::DivisionByZero,
       kDivisionByZeroMessage},
      {"type 4 over a base of zero", zeroBase, {{"基数", "5"}}, EvaluationStatus::DivisionByZero,
       kDivisionByZeroMessage},
      {"overflow", huge, {{"基数", "100000000000"}, {"夜间", "是"}}, EvaluationStatus::Overflow, kOverflowMessage},
      {"formula input", byZero, {{"基数", "abc"}}, EvaluationStatus::NotANumber,
       std::string(kNotANumberMessage) + "基数=abc"},
      {"two points", byZero, {{"基数", "1.2.3"}}, EvaluationStatus::NotANumber,
       std::string(kNotANumberMessage) + "基数=1.2.3"},
      {"number field of the table", area, {{"材质", "木"}, {"面积", "12-5"}}, EvaluationStatus::NotANumber,
       std::string(kNotANumberMessage) + "面积=12-5"},
      {"multi-value choice", multiValue, {{"基数", "100"}, {"等级", "x"}}, EvaluationStatus::NotANumber,
       std::string(kNotANumberMessage) + "等级=x"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(saveFee(floor_, c.definition));
    XmlWorkFlow engine(quota(), budget());
    EXPECT_EQ(engine.evaluate(floorCode(), c.inputs), "") << c.label;
    EXPECT_EQ(engine.status(), c.status) << c.label;
    EXPECT_EQ(engine.message(), c.message) << c.label;
  }
}

TEST_F(Workflow, TypedNumbersStillReadAsBefore) {
  ASSERT_TRUE(saveFee(floor_, baseWithConditions({})));
  for (const auto& [typed, result] : std::vector<std::pair<std::string, std::string>>{
           {" 1,234.5 ", "1234.500000"}, {"", "0.000000"}, {"-0.25", "-0.250000"}, {"1.0000005", "1.000001"}}) {
    XmlWorkFlow engine(quota(), budget());
    EXPECT_EQ(engine.evaluate(floorCode(), {{"基数", typed}}), result) << "'" << typed << "'";
    EXPECT_FALSE(engine.failed()) << "'" << typed << "'";
  }
}

TEST_F(Workflow, CountQuotaOfACalculationErrorGivesNoPrice) {
  ASSERT_TRUE(saveFee(floor_, baseWithConditions({{"除法", "夜间", "", "0", "是"}})));
  XmlWorkFlow engine(quota(), budget());
  FieldMap form{{"HD1", "基数"}, {"IN1", "100"}, {"HD2", "夜间"}, {"IN2", "是"}};
  // A calculation error makes countQuota return an empty price and sets the status.
  EXPECT_EQ(engine.countQuota(form, floorCode(), floor_, "1.装饰工程", "王家", "预算", "2026"), "");
  EXPECT_EQ(engine.status(), EvaluationStatus::DivisionByZero);
  form["IN2"] = "";
  // With 夜间 empty, the division no longer matches and the same engine prices 100. failed() is
  // false again afterwards, which shows that each evaluation clears the previous error.
  EXPECT_EQ(engine.countQuota(form, floorCode(), floor_, "1.装饰工程", "王家", "预算", "2026"), "100.0000");
  EXPECT_FALSE(engine.failed()) << "each evaluation starts without an error";
}

TEST_F(Workflow, CloneUsesTheReferencedDefinition) {
  ASSERT_TRUE(saveFee(floor_, floorDefinition("区间含下限", {{"", "单价", "1"}}, {{"select", "单价", ""}}, "1")));
  Definition clone;
  clone.treeType = kTreeClone;
  clone.clone = floor_;
  clone.description = "墙面同地面";
  ASSERT_TRUE(saveFee(wall_, clone));
  // Evaluating the clone's code runs floor_'s definition, so 石 at 面积 20 prices 20.
  EXPECT_EQ(evaluate(definitionCode("DJ", wall_), {{"材质", "石"}, {"面积", "20"}}), "20.000000");
}

TEST_F(Workflow, CloneOfAWorkloadCategoryUsesItsWorkloadDefinition) {
  std::string workloadTable = definitionCode("GZ", area_);
  ASSERT_TRUE(createQuotaTable(quota(), workloadTable, floorColumns(),
                               {{"木", "10", "3.5", "G-1", "平方米", "0", ""}}));
  Definition base = floorDefinition("等于", {{"", "单价", "1"}}, {{"select", "单价", ""}}, "1");
  ASSERT_TRUE(save("GZ", area_, base, zt_));
  Definition clone;
  clone.treeType = kTreeClone;
  clone.clone = area_;
  ASSERT_TRUE(saveFee(wall_, clone));
  // Cloning a GZ workload code reads the GZ table, whose 木 row gives 3.5.
  EXPECT_EQ(evaluate(definitionCode("DJ", wall_), {{"材质", "木"}, {"面积", "10"}}), "3.500000");
}

TEST_F(Workflow, CompositeUnitPriceAddsPricesTimesQuantities) {
  std::string tileTable = definitionCode("DJ", tile_);
  ASSERT_TRUE(createQuotaTable(quota(), tileTable,
                               {{"序号", "char"}, {"项目", "num"}, {"定额编号", "char"}, {"定额单位", "char"},
                                {"冬季施工", "num"}, {"说明", "char"}},
                               {{"2", "30.456", "T-2", "块", "0", ""}}));
  std::string packageTable = definitionCode("DJ", package_);
  // A 项目 entry is either a price or, as with "2.瓷砖", a reference to the row with that 序号 in the
  // tile table. That is how package A picks up 30.456.
  ASSERT_TRUE(createQuotaTable(quota(), packageTable,
                               {{"套餐", "char"}, {"序号", "char"}, {"项目", "char"}, {"数量", "num"},
                                {"定额编号", "char"}, {"定额单位", "char"}, {"说明", "char"}},
                               {{"A", "1", "12.5", "2", "P-1", "套", ""},
                                {"A", "2", "2.瓷砖", "3", "P-2", "套", ""},
                                {"B", "1", "99", "1", "P-3", "套", ""},
                                {"C", "1", "0.375", "1", "P-4", "套", ""},
                                {"C", "2", "1.005", "1", "P-5", "套", ""}}));
  Definition definition;
  definition.description = "套餐价";
  definition.inputs = {{"char", "套餐", "select-one"}};
  definition.outputs = {{"num", "数量"}};
  definition.tableFields = {{"char", "套餐", ""}, {"char", "序号", ""}, {"char", "项目", ""}, {"num", "数量", ""}};
  definition.query.conditions = {{"", "等于", "套餐"}, {"", "外链取值", "序号"}, {"", "取值来源表", "项目"}};
  definition.query.results = {{"", "数量", "综合单价"}};
  definition.rule.parms = {{"select", "数量", ""}};
  definition.rule.formulaType = "1";
  ASSERT_TRUE(saveFee(package_, definition));
  // 12.5 x 2 = 25.00, 30.456 x 3 = 91.368 -> 91.37
  EXPECT_EQ(evaluate(packageTable, {{"套餐", "A"}}), "116.370000");
  // Each line in cents, half away from zero on the decimal value: 0.38 + 1.01.
  EXPECT_EQ(evaluate(packageTable, {{"套餐", "C"}}), "1.390000");
  // Package B has one line: 99 × 1.
  EXPECT_EQ(evaluate(packageTable, {{"套餐", "B"}}), "99.000000");
}

TEST_F(Workflow, CountQuotaRecordsParametersAndWorkloadInputs) {
  ASSERT_TRUE(saveFee(floor_, floorDefinition("区间含下限", {{"", "单价", "1"}}, {{"select", "单价", ""}}, "1")));
  // Each call uses a new engine, so only the budget tables link the three pricings.
  auto count = [&](const std::string& area) {
    XmlWorkFlow engine(quota(), budget());
    FieldMap form{{"HD1", "材质"}, {"IN1", "木"}, {"HD2", "面积"}, {"IN2", area}, {"HD3", "备注"}};
    return engine.countQuota(form, floorCode(), floor_, "1.装饰工程", "王家", "预算", "2026");
  };
  EXPECT_EQ(count("15"), "100.0000");
  EXPECT_EQ(count("25"), "150.0000");
  EXPECT_EQ(count("15"), "100.0000");
  std::string line = " where ysmc='王家' and gc1='1.装饰工程' and yslb='预算' and ysnf='2026'";
  // b_ys_pb keeps one row per distinct parameter value, so pricing 15 a second time adds nothing.
  // b_gzl_tmp holds one workload row for the line, which reads 15 after the final call.
  EXPECT_EQ(budget().getValue("select count(*) from b_ys_pb" + line), "3");  // 木, 15, 25; empty 备注 skipped
  EXPECT_EQ(budget().getValue("select count(*) from b_ys_pb" + line + " and p_mc='面积'"), "2");
  EXPECT_EQ(budget().getValue("select count(*) from b_gzl_tmp" + line + " and gcdm='" + floor_ + "'"), "1");
  EXPECT_EQ(budget().getValue("select gzl from b_gzl_tmp" + line + " and gzl_mc='面积'"), "15.000000");
}

// What a pricing has just recorded is not read again; anything else is.
TEST_F(Workflow, WorkloadsSavedAfterAPricingAreRecordedWhenTheyDiffer) {
  // The four cases: saving the values just recorded changes nothing; 16 replaces 15; a new input
  // 房间数 adds its own row; a save for another line leaves the priced line's 15 and records 17 under
  // that other line.
  ASSERT_TRUE(saveFee(floor_, floorDefinition("区间含下限", {{"", "单价", "1"}}, {{"select", "单价", ""}}, "1")));
  std::string line = " where ysmc='王家' and gc1='1.装饰工程' and yslb='预算' and ysnf='2026' and gzl_mc=";
  struct Case {
    const char* what;
    FieldMap saved;
    const char* gcdm;  // empty: the priced line
    const char* area, *rooms;
  } cases[] = {
      {"the values just recorded", {{"面积", "15"}}, "", "15.000000", ""},
      {"another value", {{"面积", "16"}}, "", "16.000000", ""},
      {"a further input", {{"面积", "15"}, {"房间数", "3"}}, "", "15.000000", "3.000000"},
      {"another line", {{"面积", "17"}}, "DM其他", "15.000000", ""},
  };
  for (const Case& c : cases) {
    // The table is emptied so that each case starts from the pricing alone.
    ASSERT_TRUE(budget().executeBatch({"delete from b_gzl_tmp"}));
    XmlWorkFlow engine(quota(), budget());
    FieldMap form{{"HD1", "材质"}, {"IN1", "木"}, {"HD2", "面积"}, {"IN2", "15"}};
    ASSERT_EQ(engine.countQuota(form, floorCode(), floor_, "1.装饰工程", "王家", "预算", "2026"), "100.0000");
    std::string gcdm = *c.gcdm ? c.gcdm : floor_;
    engine.saveWorkloadInputs(c.saved, "2026", "预算", "王家", "1.装饰工程", gcdm);
    std::string priced = " and gcdm='" + floor_ + "'";
    EXPECT_EQ(budget().getValue("select gzl from b_gzl_tmp" + line + "'面积'" + priced), c.area) << c.what;
    EXPECT_EQ(budget().getValue("select list(gzl) from b_gzl_tmp" + line + "'房间数'" + priced), c.rooms) << c.what;
    if (*c.gcdm)
      EXPECT_EQ(budget().getValue("select gzl from b_gzl_tmp" + line + "'面积' and gcdm='" + gcdm + "'"), "17.000000");
  }
}

TEST_F(Workflow, RecordingCalledDirectly) {
  XmlWorkFlow engine(quota(), budget());
  std::string line = " where ysmc='m' and gc1='g' and yslb='l' and ysnf='n'";
  // " 1,200 " is stored as 1200. The text and empty values store nothing, and repeating 1200 adds
  // no row, so the count stays 1.
  engine.saveWorkloadInputs({{"长度", " 1,200 "}, {"名称", "abc"}, {"空", ""}}, "n", "l", "m", "g", "d");
  engine.saveWorkloadInputs({{"长度", "1200"}}, "n", "l", "m", "g", "d");
  EXPECT_EQ(budget().getValue("select count(*) from b_gzl_tmp" + line), "1");
  EXPECT_EQ(budget().getValue("select gzl from b_gzl_tmp" + line), "1200.000000");
  // A value too long to store costs only its own row.
  engine.saveParams({{"长", std::string(1200, 'x')}, {"短", "y"}}, "m", "g", "l", "n");
  engine.saveParams({{"短", "y"}}, "m", "g", "l", "n");
  EXPECT_EQ(budget().getValue("select count(*) from b_ys_pb" + line), "1");
  // The overlong 长 value is left out while 短 is stored, and the repeated 短 adds no second row.
  EXPECT_EQ(budget().getValue("select pv from b_ys_pb" + line + " and p_mc='短'"), "y");
}

TEST_F(Workflow, QuotesInInputValuesAreDataNotSql) {
  ASSERT_TRUE(createQuotaTable(quota(), definitionCode("DJ", wall_), floorColumns(),
                               {{"O'Brien", "10", "42", "Q-1", "米", "0", ""}}));
  Definition definition = floorDefinition("区间含下限", {{"", "单价", "1"}}, {{"select", "单价", ""}}, "1");
  definition.description = "It's";
  ASSERT_TRUE(saveFee(wall_, definition));
  XmlWorkFlow engine(quota(), budget());
  FieldMap form{{"HD1", "材质"}, {"IN1", "O'Brien"}, {"HD2", "面积"}, {"IN2", "10"}, {"HD3", "x' or '1'='1"},
                {"IN3", "1,5"}};
  // Quotes in the material, the budget keys and a parameter name are all matched and stored as
  // literal text. The 1,5 workload reads as 15.
  EXPECT_EQ(engine.countQuota(form, definitionCode("DJ", wall_), wall_, "g'1", "y'", "l'", "n'"), "42.0000");
  EXPECT_EQ(engine.description(), "It's");
  EXPECT_EQ(budget().getValue("select pv from b_ys_pb where p_mc='材质'"), "O'Brien");
  // The stored workload name is matched with each quote doubled, the SQL form of a literal quote.
  EXPECT_EQ(budget().getValue("select gzl from b_gzl_tmp where gzl_mc='x'' or ''1''=''1'"), "15.000000");
}

TEST_F(Workflow, OrderlyEndsOfIncompleteDefinitions) {
  struct Case {
    const char* label;
    Definition definition;
    FieldMap inputs;
    const char* result;
    const char* message;
  };
  Definition tooFew = floorDefinition("等于", {{"", "单价", "none"}}, {{"input", "面积", ""}}, "3");
  Definition zeroStep = floorDefinition("等于", {{"", "单价", "none"}}, {{"input", "面积", ""}}, "8");
  zeroStep.rule.supplementary = {{"0", "b", ""}, {"0", "c", ""}, {"0", "d", ""}, {"40", "v", ""},
                                 {"0", "e", ""}, {"0", "f", ""}, {"0", "g", ""}, {"0", "step", ""}, {"3", "s", ""}};
  zeroStep.rule.parms = {};
  Definition noSelectLeft = floorDefinition("等于", {{"", "单价", "1"}}, {{"select", "单价", ""}, {"select", "x", ""}}, "1");
  Definition oneResultRow = floorDefinition("区间取值", {{"", "单价", "2"}}, {{"select", "单价", ""}}, "1");
  Definition rangeWithoutValues = floorDefinition("区间含下限", {{"", "单价", "1"}}, {{"select", "单价", ""}}, "1");
  Definition noRowsAndTooFew = floorDefinition("区间取值", {{"", "单价", "2"}}, {{"select", "单价", ""}}, "2");
  // A type-3 formula with one parameter yields 0. A zero step still returns v = 40. An unfilled
  // select parameter keeps the 150 price. A single result row of a row query computes normally.
  // When rows are missing and parameters are short, kNoMatchingRow is the message reported.
  Case cases[] = {
      {"too few parameters", tooFew, {{"面积", "12"}}, "0.000000", kShortParameterList},
      {"zero step size", zeroStep, {}, "40.000000", kZeroStepSize},
      {"select parameter without a value", noSelectLeft, {{"材质", "木"}, {"面积", "20"}}, "150.000000",
       kNoValueForParameter},
      {"row query with one result row", oneResultRow, {{"材质", "木"}, {"面积", "20"}}, "150.000000",
       kCalculationCorrect},
      {"range without values", rangeWithoutValues, {{"材质", "铁"}, {"面积", "20"}}, "0.000000", kNoMatchingRow},
      {"no rows and too few parameters", noRowsAndTooFew, {{"材质", "铁"}, {"面积", "20"}}, "0.000000",
       kNoMatchingRow},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(saveFee(floor_, c.definition));
    XmlWorkFlow engine(quota(), budget());
    EXPECT_EQ(engine.evaluate(floorCode(), c.inputs), c.result) << c.label;
    EXPECT_EQ(engine.message(), c.message) << c.label;
  }
}

TEST_F(Workflow, UnreadableDefinitionsAreMissingQuotas) {
  XmlWorkFlow engine(quota(), budget());
  // For an unknown code, evaluate returns the kMissingQuota text itself and countQuota returns
  // "0".
  EXPECT_EQ(engine.evaluate("DJNOTHING", {}), kMissingQuota);
  EXPECT_EQ(engine.message(), kMissingQuota);
  EXPECT_EQ(engine.countQuota({}, "DJNOTHING", "", "", "", "", ""), "0");
  ASSERT_TRUE(quota().execute("insert into b_xml (filename) values ('DJBROKEN')"));
  ASSERT_TRUE(quota().setXml("b_xml", "DJBROKEN", "<tree><node type='content'"));
  // Malformed XML and a tree with no nodes are both treated as a missing quota.
  EXPECT_EQ(engine.evaluate("DJBROKEN", {}), kMissingQuota);
  ASSERT_TRUE(quota().setXml("b_xml", "DJBROKEN", "<tree tree-type='base'></tree>"));
  EXPECT_EQ(engine.evaluate("DJBROKEN", {}), kMissingQuota);
}

TEST_F(Workflow, BrokenRuleStepStartsTheConditionsFromZero) {
  for (const char* missing : {"formula-parm", "formula-type"}) {
    ASSERT_TRUE(saveFee(floor_, baseWithConditions({{"加法", "干扰", "", "7.5", "有"}})));
    XMLTools xml;
    ASSERT_TRUE(xml.loadXml(quota().getXml("b_xml", floorCode())));
    XmlNode element = XMLTools::findNode(xml.root(), "node", "type", missing);
    element.parent().remove_child(element);
    ASSERT_TRUE(quota().setXml("b_xml", floorCode(), xml.serialise()));
    XmlWorkFlow engine(quota(), budget());
    // With either rule node removed, the conditions start from zero, so only the + 7.5 applies.
    // The description is still read.
    EXPECT_EQ(engine.evaluate(floorCode(), {{"基数", "100"}, {"干扰", "有"}}), "7.500000") << missing;
    EXPECT_EQ(engine.description(), "地面铺装") << missing;
  }
}

TEST_F(Workflow, QueriesAreLoggedWithTheirInputs) {
  ASSERT_TRUE(saveFee(floor_, floorDefinition("区间含下限", {{"", "单价", "1"}}, {{"select", "单价", ""}}, "1")));
  XmlWorkFlow engine(quota(), budget());
  engine.evaluate(floorCode(), {{"材质", "木"}, {"面积", "15"}});
  XMLTools xml;
  ASSERT_TRUE(xml.loadXml(quota().getXml("b_xml", floorCode())));
  XmlNode conditions = XMLTools::findNode(xml.root(), "node", "type", "tj");
  conditions.parent().remove_child(conditions);
  ASSERT_TRUE(quota().setXml("b_xml", floorCode(), xml.serialise()));
  // Removing the tj node makes the query fail and the result 0. The log records the earlier inputs
  // and the failed query.
  EXPECT_EQ(engine.evaluate(floorCode(), {{"材质", "木"}}), "0.000000");
  std::string log = readTextFile(dir() + "/" + Log::fileName());
  EXPECT_NE(log.find("信息： 参数值。输出内容： 材质=木,  面积=15,  "), std::string::npos) << log;
  EXPECT_NE(log.find("信息： getSelect err ....."), std::string::npos) << log;
}

TEST_F(Workflow, ColumnValuesAreSorted) {
  XmlWorkFlow engine(quota(), budget());
  // All of the column's values are returned in sorted order, repeats included. An invalid table
  // name gives an empty list.
  EXPECT_EQ(engine.columnValues(floorCode(), "材质"), (TextList{"木", "木", "木", "石", "石", "石"}));
  EXPECT_TRUE(engine.columnValues("x;drop", "材质").empty());
}

}  // namespace
}  // namespace qw::test
