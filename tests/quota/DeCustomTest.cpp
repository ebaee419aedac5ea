#include <gtest/gtest.h>

#include "quota/DeCustom.h"
#include "tests/quota/EngineFixture.h"

namespace qw::test {
namespace {

// The quota bean over the engine fixture: the floor definition (地面) saved
// as the pages save it, its table keyed by 材质, 面积 and 单价.
class DeCustomTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Definition floor = floorDefinition("区间取值", {{"", "单价", "1"}}, {{"select", "单价", ""}}, "1");
    floor.workloads = {{"input-gzl", "房间数", "1", "1", "乘法", "Yes"}};
    ASSERT_TRUE(saveFee(floor_, floor));
  }

  DeCustom bean() { return DeCustom(quota(), budget()); }

  std::string row(const std::string& code) {
    return quota().getFirstRowText("select filename,gc_all,bz,sum_fields,gcdm,tree_type,menu_type from b_xml "
                                   "where filename='" + code + "'");
  }
  std::string floorRows() {
    return quota().getFirstRowText("select count(*), sum(" + quotaColumn("单价") + ") from " + floorCode());
  }
  // A grid row as deEdit shows it: the entered and the read values of the
  // floor table's seven columns.
  static FieldMap gridRow(const std::string& table, const std::string& row, const TextList& entered,
                          const TextList& read) {
    FieldMap form{{"tableName", table}};
    for (std::size_t c = 0; c < entered.size(); ++c) form["V" + std::to_string(c) + "_" + row] = entered[c];
    for (std::size_t c = 0; c < read.size(); ++c) form["H" + std::to_string(c) + "_" + row] = read[c];
    return form;
  }
  static TextList woodTen() {
    return {"木", "10.000000", "100.000000", "A-10", "平方米", "1.100000", ""};
  }
};

// --- clone and rate definitions ------------------------------------------

TEST_F(DeCustomTest, CloneKeepsEveryFilledWorkloadRowAroundABlankOne) {
  std::string message;
  FieldMap form{{"gc", wall_},   {"ck", floor_}, {"debz", "墙面同地面"}, {"menuType", "multi"},
                {"zt1", "长度"}, {"gzl1", "input-gzl"}, {"jsff1", "乘法"}, {"sum1", "Yes"},
                {"zt2", " "},    {"gzl2", "rate"},
                {"zt3", "宽度"}, {"gzl3", "input-gzl"}, {"jsff3", "乘法"}, {"sum3", "Yes"}, {"default_v3", "2"}};
  ASSERT_TRUE(bean().customDj2(form, message)) << message;
  EXPECT_EQ(message, kCustomSaved);
  std::string code = definitionCode("DJ", wall_);
  EXPECT_EQ(row(code), code + "|1.装饰工程|2.墙面||墙面同地面|长度|宽度||" + wall_ + "|clone|multi");
  XMLTools xml;
  ASSERT_TRUE(xml.loadTree(quota().getXml("b_xml", code)));
  DefinitionReader reader(xml.root());
  EXPECT_EQ(reader.clone(), floor_);
  ASSERT_EQ(reader.workloads()->size(), 2u);
  EXPECT_EQ(reader.workloads()->at(1).defaultValue, "2");
}

TEST_F(DeCustomTest, CloneOfSummedWorkloadsForAWorkloadCategory) {
  std::string message;
  FieldMap form{{"gc", area_}, {"ck", area_}, {"base_type", "sum_gzl"}, {"zt1", "面积"}, {"gzl1", "input-gzl"}};
  ASSERT_TRUE(bean().customGzl2(form, message)) << message;
  std::string code = definitionCode("GZ", area_);
  EXPECT_EQ(quota().getValue("select gc_all from b_xml where filename='" + code + "'"), "1.工作量|2.面积量|");
  XMLTools xml;
  ASSERT_TRUE(xml.loadTree(quota().getXml("b_xml", code)));
  EXPECT_TRUE(XMLTools::findNode(xml.root(), "node", "type", "get_sum"));
}

struct Refusal {
  const char* name;
  FieldMap form;
  const char* message;
};

class DeCustomRefusals : public DeCustomTest, public ::testing::WithParamInterface<Refusal> {};

// A refused definition writes nothing: the stored clone of the wall stays.
TEST_P(DeCustomRefusals, LeaveTheStoredDefinitionAsItWas) {
  std::string message;
  ASSERT_TRUE(bean().customDj2({{"gc", wall_}, {"ck", floor_}, {"debz", "旧"}}, message));
  std::string code = definitionCode("DJ", wall_);
  std::string before = row(code);
  std::string document = quota().getXml("b_xml", code);

  // The table of cases cannot know the fixture's codes: "WALL" and "AREA"
  // stand for them.
  FieldMap form = GetParam().form;
  if (form["gc"] == "WALL") form["gc"] = wall_;
  if (form["gc"] == "AREA") form["gc"] = area_;
  bool rate = form.count("FList") > 0;
  bool done = rate ? bean().customDj3(form, message) : bean().customDj2(form, message);
  EXPECT_FALSE(done);
  EXPECT_EQ(message, GetParam().message);
  EXPECT_EQ(row(code), before);
  EXPECT_EQ(quota().getXml("b_xml", code), document);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DeCustomRefusals,
    ::testing::Values(
        Refusal{"NoItem", {{"gc", ""}, {"ck", "x"}}, kNoItemChosen},
        Refusal{"UnknownItem", {{"gc", "DM2NOSUCHITEM"}, {"ck", "x"}}, kNoItemChosen},
        Refusal{"NoReference", {{"gc", "WALL"}, {"ck", " "}}, kNoReferenceChosen},
        Refusal{"BarInWorkloadName", {{"gc", "WALL"}, {"ck", "x"}, {"zt1", "长|宽"}}, kSeparatorInText},
        Refusal{"AtInWorkloadName", {{"gc", "WALL"}, {"ck", "x"}, {"zt4", "a@b"}}, kSeparatorInText},
        Refusal{"CaretInFeeList", {{"gc", "WALL"}, {"FList", "a^b"}}, kSeparatorInText},
        Refusal{"CaretInRateDefault", {{"gc", "WALL"}, {"FList", "a"}, {"zt1", "费率"}, {"default_v1", "0.5^"}},
                kSeparatorInText},
        Refusal{"BarInCondition", {{"gc", "WALL"}, {"FList", "a"}, {"SQL_WHERE", "工程一级等于[a|b]"}},
                kSeparatorInText},
        Refusal{"SqlAsCondition", {{"gc", "WALL"}, {"FList", "a"}, {"SQL_WHERE", "gc1='x' or 1=1"}},
                kRateConditionFaulty},
        Refusal{"RateOfAWorkloadCategory", {{"gc", "AREA"}, {"FList", "a"}}, kNoItemChosen}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qw::test
