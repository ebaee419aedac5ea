/*
 * Tests the HTML fragments that XmlWorkFlow and DeCustom build from saved quota definitions: the
 * input form table, the result table and the option lists of definitions. Each test saves or
 * reuses a definition through the fixture, builds a fresh engine over the fixture's quota() and
 * budget() connections, and compares the markup with strings put together by the static row
 * builders. Form fields pair a hidden HD<k> that carries a parameter label with an IN<k> that
 * carries the entered value, and the result page reads them back by that shared number. Failing
 * cases check that the value row stays empty or shows zero and that message() names the cause.
 */
#include <gtest/gtest.h>

#include "quota/DeCustom.h"
#include "tests/quota/EngineFixture.h"

namespace qw::test {
namespace {

class TestPage : public EngineFixture {
 protected:
  // Every test in this fixture starts from this floor definition: a lower-bound-inclusive range
  // query with one result row, one single multiplier, one multi-value condition and six workloads.
  // The ASSERT ends the test if saving fails, so no test runs against a stale definition.
  void SetUp() override {
    EngineFixture::SetUp();
    Definition definition = floorDefinition("区间含下限", {{"", "单价", "1"}}, {{"select", "单价", ""}}, "1");
    // The multi-value choices are label|value pairs, so "A|1|B|2" renders as options showing A and
    // B whose submitted values are 1 and 2.
    definition.specialConditions = {{"乘法", "冬季", "", "1.2", "是"}, {"多值乘法", "等级", "A|1|B|2", "", ""}};
    // The show_list entry gets no input row in the expected table, and a default such as 2.5
    // becomes the value attribute of its text box.
    definition.workloads = {{"input-gzl", "面积", "", "", "乘法", ""},
                            {"input-gzl", "墙高", "2.5", "1", "乘法", ""},
                            {"show_list", "列表", "", "", "", ""},
                            {"input-gzl", "块A", "abc", "", "工作量相加", ""},
                            {"input-gzl", "块B", "", "", "工作量相加", ""},
                            {"input-gzl", "件数", "", "", "工作量相加乘单价", ""}};
    ASSERT_TRUE(saveFee(floor_, definition));
  }

  // Each input row ends in a hidden HD<k> that repeats the label, which is how the result page
  // learns which name goes with IN<k>.
  static std::string row(const std::string& label, const std::string& field, int k) {
    return "<tr><td bgcolor=#eff3ff>" + label + "</td><td bgcolor=#f8f7e2>" + field + "<input type='hidden' name='HD" +
           std::to_string(k) + "' value='" + label + "'></td></tr>";
  }
  // withValue tells a box with no value attribute apart from one with value=''. The expected base
  // inputs have no attribute, while workloads always carry one, even when it is empty.
  static std::string text(int k, const std::string& value = "", bool withValue = false) {
    return "<input type='text' name='IN" + std::to_string(k) + "' size='20'" +
           (withValue ? " value='" + value + "'" : "") + ">";
  }
  static std::string resultRow(const std::string& name, const std::string& value) {
    return "<tr height=25><td bgcolor=#eff3ff>" + name + "</td><td bgcolor=#f8f7e2>" + value + "</td></tr>";
  }
  // The value cell pads the quota value with &nbsp; on both sides, so an empty value still
  // produces the row.
  static std::string valueRow(const std::string& value) {
    return "<tr height=25><td width='50%' bgcolor=#eff3ff>定额值</td><td align='center' bgcolor=#f8f7e2>&nbsp;" +
           value + "&nbsp;</td></tr>";
  }
};

// The expected order is the header with the definition name, then the table inputs, the special
// conditions with a leading empty option, and last the workloads, numbered straight on from 1 to
// 8. The 材质 select repeats each table row's value, three 木 and three 石, with no deduplication.
TEST_F(TestPage, InputTableOfABaseDefinition) {
  XmlWorkFlow engine(quota(), budget());
  std::string wood = "<option value='木'>木</option>", stone = "<option value='石'>石</option>";
  std::string expected =
      "<tr><td width='50%' height='25' bgcolor=#eff3ff>地面</td><td bgcolor=#f8f7e2>&nbsp;</td></tr>" +
      row("材质", "<select size='1' name='IN1'>" + wood + wood + wood + stone + stone + stone + "</select>", 1) +
      row("面积", text(2), 2) +
      row("冬季", "<select size='1' name='IN3'><option></option><option value='是'>是</option></select>", 3) +
      row("等级",
          "<select size='1' name='IN4'><option></option><option value='1'>A</option><option value='2'>B</option>"
          "</select>",
          4) +
      row("墙高", text(5, "2.5", true), 5) + row("块A", text(6, "", true), 6) + row("块B", text(7, "", true), 7) +
      row("件数", text(8, "", true), 8);
  EXPECT_EQ(engine.getInputTab({{"tableName", floorCode()}}), expected);
}

TEST_F(TestPage, ResultTableAppliesTheWorkloads) {
  XmlWorkFlow engine(quota(), budget());
  // 备注 is not part of the definition and its value contains markup. The expected result escapes it
  // as &lt;b&gt;.
  FieldMap form{{"tableName", floorCode()}, {"HD1", "材质"}, {"IN1", "木"}, {"HD2", "面积"}, {"IN2", "15"},
                {"HD3", "墙高"}, {"IN3", "0.5"}, {"HD4", "块A"},  {"IN4", "2"},  {"HD5", "块B"},  {"IN5", "3"},
                {"HD6", "件数"}, {"IN6", "1"},   {"HD7", "备注"}, {"IN7", "<b>"}};
  // 100 for 15 (lower row 10); x 15 (面积); 墙高 0.5 raised to its minimum 1;
  // (1 + 2 + 3) x 1500 by the summed workloads.
  std::string expected =
      "<tr height=25><td width='50%' bgcolor=#eff3ff>单价</td><td align='center' bgcolor=#f8f7e2>&nbsp;</td></tr>" +
      valueRow("9000.00") + resultRow("件数", "1") + resultRow("块A", "2") + resultRow("块B", "3") +
      resultRow("墙高", "0.5") + resultRow("备注", "&lt;b&gt;") + resultRow("材质", "木") + resultRow("面积", "15");
  // The result rows run 件数, 块A, 块B, 墙高, 备注, 材质, 面积 rather than in HD order. Each input shows as
  // entered, so 墙高 shows 0.5 even though the calculation raises it to 1.
  EXPECT_EQ(engine.getResultTab(form), expected);
  EXPECT_EQ(engine.message(), kCalculationCorrect);
}

// A rate definition lists fee codes in gcdms, joined by commas. The input table gets one text box
// per listed fee, named after that fee's definition.
TEST_F(TestPage, RateDefinitionAddsTheListedFees) {
  Definition rate;
  rate.treeType = kTreeRate;
  rate.gcdms = floor_ + "," + tile_;
  ASSERT_TRUE(saveFee(wall_, rate));
  std::string code = definitionCode("DJ", wall_);
  XmlWorkFlow engine(quota(), budget());
  EXPECT_EQ(engine.getInputTab({{"tableName", code}}),
            "<tr><td width='50%' height='25' bgcolor=#eff3ff>墙面</td><td bgcolor=#f8f7e2>&nbsp;</td></tr>" +
                row("地面", text(1), 1) + row("瓷砖", text(2), 2));
  std::string result = engine.getResultTab(
      {{"tableName", code}, {"HD1", "地面"}, {"IN1", "10.5"}, {"HD2", "瓷砖"}, {"IN2", "2"}});
  // The value is the sum of the entered fees, 10.5 + 2 = 12.50, shown with two decimals. Unlike a
  // base definition, there is no header row.
  EXPECT_EQ(result, valueRow("12.50") + resultRow("地面", "10.5") + resultRow("瓷砖", "2"));
}

// The clone shows its reference's inputs but only its own workloads: 墙数 sits at IN5 after four
// inherited rows, and the inherited 墙高 is gone.
TEST_F(TestPage, CloneTakesInputsFromItsReferenceAndKeepsItsOwnWorkloads) {
  Definition clone;
  clone.treeType = kTreeClone;
  clone.clone = floor_;
  clone.workloads = {{"input-gzl", "墙数", "2", "", "乘法", ""}};
  ASSERT_TRUE(saveFee(wall_, clone));
  std::string code = definitionCode("DJ", wall_);
  XmlWorkFlow engine(quota(), budget());
  std::string rows = engine.getInputTab({{"tableName", code}});
  EXPECT_EQ(rows.find("<tr><td width='50%' height='25' bgcolor=#eff3ff>墙面</td>"), 0u);
  EXPECT_NE(rows.find(row("面积", text(2), 2)), std::string::npos);
  EXPECT_NE(rows.find(row("墙数", text(5, "2", true), 5)), std::string::npos);
  EXPECT_EQ(rows.find("墙高"), std::string::npos);
  FieldMap form{{"tableName", code}, {"HD1", "材质"}, {"IN1", "石"}, {"HD2", "面积"}, {"IN2", "20"},
                {"HD3", "墙数"}, {"IN3", "2"}};
  // The 石 row at 面积 20 prices 20, as CloneUsesTheReferencedDefinition shows, and the 墙数 of 2 gives
  // 40.00. The referenced 面积 workload does not multiply the result here.
  EXPECT_NE(engine.getResultTab(form).find(valueRow("40.00")), std::string::npos);
}

// An unknown code still yields a value row of "0" and an input header with an empty name, while
// message() reports kMissingQuota.
TEST_F(TestPage, UnknownDefinitionShowsZeroAndSaysWhy) {
  XmlWorkFlow engine(quota(), budget());
  EXPECT_EQ(engine.getResultTab({{"tableName", "DJNONE"}}), valueRow("0"));
  EXPECT_EQ(engine.message(), kMissingQuota);
  EXPECT_EQ(engine.getInputTab({{"tableName", "DJNONE"}}),
            "<tr><td width='50%' height='25' bgcolor=#eff3ff></td><td bgcolor=#f8f7e2>&nbsp;</td></tr>");
}

// A GZ workload definition whose only workload divides the quota value by 间距. The table's single 木
// row prices 3.5.
TEST_F(TestPage, ZeroDivisorOrANonNumberShowsNoValueAndSaysWhy) {
  Definition definition = floorDefinition("区间含下限", {{"", "单价", "1"}}, {{"select", "单价", ""}}, "1");
  definition.workloads = {{"input-gzl", "间距", "", "", "除法", ""}};
  ASSERT_TRUE(save("GZ", area_, definition, zt_));
  ASSERT_TRUE(createQuotaTable(quota(), definitionCode("GZ", area_), floorColumns(),
                               {{"木", "10", "3.5", "G-1", "平方米", "0", ""}}));
  FieldMap form{{"tableName", definitionCode("GZ", area_)}, {"HD1", "材质"}, {"IN1", "木"}, {"HD2", "面积"},
                {"IN2", "10"}, {"HD3", "间距"}};
  struct Case {
    std::string spacing;
    std::string shown;
    std::string message;
  };
  // For 2 the value is 3.5 / 2 = 1.7500. For " 1,000 " the blanks and thousands comma are dropped,
  // giving 3.5 / 1000 = 0.0035. A zero or a non-number leaves the value cell empty, and the
  // not-a-number message ends with name=value.
  const std::vector<Case> cases = {
      {"0", "", kDivisionByZeroMessage},
      {"abc", "", std::string(kNotANumberMessage) + "间距=abc"},
      {"2", "1.7500", kCalculationCorrect},
      {" 1,000 ", "0.0035", kCalculationCorrect},
  };
  for (const Case& c : cases) {
    XmlWorkFlow engine(quota(), budget());
    form["IN3"] = c.spacing;
    EXPECT_NE(engine.getResultTab(form).find(valueRow(c.shown)), std::string::npos) << c.spacing;
    EXPECT_EQ(engine.message(), c.message) << c.spacing;
  }
}

// optionALL lists every definition, the wall clone included. optionBase leaves the clone out. Each
// option's text is its category path, with each level followed by "|".
TEST_F(TestPage, DefinitionSelects) {
  Definition clone;
  clone.treeType = kTreeClone;
  clone.clone = floor_;
  ASSERT_TRUE(saveFee(wall_, clone));
  ASSERT_TRUE(save("GZ", area_, floorDefinition("等于", {}, {}, "1"), zt_));
  DeCustom bean(quota(), budget());
  std::string start = "<select name=tableName size=10 onchange=change() ><option></option>";
  std::string floorOption = "<option value='" + floorCode() + "'>1.装饰工程|2.地面|</option>";
  std::string wallOption = "<option value='" + definitionCode("DJ", wall_) + "'>1.装饰工程|2.墙面|</option>";
  std::string areaOption = "<option value='" + definitionCode("GZ", area_) + "'>1.工作量|2.面积量|</option>";
  EXPECT_EQ(bean.optionALL(), start + floorOption + wallOption + areaOption + "</select>");
  EXPECT_EQ(bean.optionBase(), start + floorOption + areaOption + "</select>");
}

}  // namespace
}  // namespace qw::test
