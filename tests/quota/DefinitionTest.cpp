/*
 * Round-trips quota definitions through DefinitionWriter::buildDocument and DefinitionReader. It
 * also checks which documents isReadableDefinition accepts, the sum_fields text that
 * DefinitionWriter::sumFields builds, and, on the EngineFixture databases, the b_xml and b_de_dic
 * rows a save writes. fullBase fills every part of a base definition. read loads its document into
 * an XMLTools owned by the caller and then wraps the root.
 */
#include <gtest/gtest.h>

#include "quota/Definition.h"
#include "tests/quota/EngineFixture.h"

namespace qw::test {
namespace {

// Two of the three workloads end in "Yes", so sumFields gives "A|B|" and the reader adds one
// summed workload. The two special conditions use different operators, so the muti-value test can
// tell them apart. Query conditions and results leave their type empty, to be filled from the
// matching tableFields entry.
Definition fullBase() {
  Definition definition;
  definition.workloads = {{"input-gzl", "A", "1", "0.5", "乘法", "Yes"}, {"rate", "B", "", "", "", "Yes"},
                          {"input-gzl", "C", "", "", "除法", ""}};
  definition.description = "说明";
  definition.inputs = {{"char", "材质", "select-one", true}, {"num", "面积", "text"}};
  definition.outputs = {{"num", "单价"}};
  definition.specialConditions = {{"乘法", "冬季", "ignored", "1.2", "是"}, {"多值乘法", "等级", "", "", ""}};
  definition.tableFields = {{"char", " 材质 ", "Yes"}, {"num", "面积", ""}, {"num", "单价", ""}};
  definition.query.conditions = {{"", "等于", "材质"}, {"", "区间取值", "面积"}};
  definition.query.results = {{"", "面积", "2"}, {"", "单价", "2"}};
  definition.rule.parms = {{"input", "面积", "1"}};
  definition.rule.supplementary = {{"7", "s", "1"}};
  definition.rule.countResult = {"", "单价"};
  definition.rule.formulaType = "2";
  definition.rule.formulaDescription = "插入";
  return definition;
}

// The document lives in the caller's XMLTools, which each test declares before this call and keeps
// for its whole body. A failed load is reported, but the reader is still returned.
DefinitionReader read(XMLTools& xml, const Definition& definition) {
  EXPECT_TRUE(xml.loadXml(DefinitionWriter::buildDocument(definition)));
  return DefinitionReader(xml.root());
}

TEST(DefinitionDocument, BaseReadsBackElementByElement) {
  XMLTools xml;
  DefinitionReader reader = read(xml, fullBase());
  EXPECT_EQ(reader.treeType(), "base");
  EXPECT_EQ(reader.description(), "说明");
  EXPECT_EQ(reader.formulaDescription(), "插入");
  auto workloads = reader.workloads();
  ASSERT_TRUE(workloads);
  ASSERT_EQ(workloads->size(), 4u);  // three rows and the summed input's copy
  EXPECT_EQ((*workloads)[0].minValue, "0.5");
  EXPECT_EQ((*workloads)[2].jsff, "除法");
  EXPECT_EQ((*workloads)[3].type, "get_sum");
  EXPECT_EQ((*workloads)[3].name, "汇总工作量");
  EXPECT_EQ(reader.inputs()->at(0).menu, "select-one");
  EXPECT_EQ(reader.outputs()->at(0).name, "单价");
  EXPECT_EQ(reader.tableFields()->at(0).name, "材质");  // blanks removed
  EXPECT_EQ(reader.tableFields()->at(0).isList, "Yes");

  // Step 1 of the formula holds the query and step 2 the rule. fullBase defines only these two
  // steps, so stepBody of step 3 comes back empty.
  auto query = DefinitionReader::queryStep(DefinitionReader::stepBody(reader.formula(), 1));
  ASSERT_TRUE(query);
  EXPECT_EQ(query->conditions[0].type, "char");  // copied from the table field
  EXPECT_EQ(query->conditions[1].comparison, "区间取值");
  EXPECT_EQ(query->results[1].type, "num");
  auto rule = DefinitionReader::ruleStep(DefinitionReader::stepBody(reader.formula(), 2));
  ASSERT_TRUE(rule);
  EXPECT_EQ(rule->parms[0].source, "input");
  EXPECT_EQ(rule->supplementary[0].value, "7");
  EXPECT_EQ(rule->countResult.type, "num");
  EXPECT_EQ(rule->formulaType, "2");
  EXPECT_FALSE(DefinitionReader::stepBody(reader.formula(), 3));
}

TEST(DefinitionDocument, MultiValueTextOnlyForTheMultiValueOperator) {
  XMLTools xml;
  read(xml, fullBase());
  // Only the 多值乘法 operator gives its node a muti-value attribute; 冬季 uses 乘法 and so has none.
  XmlNode plain = XMLTools::findNode(xml.root(), "node", "name", "冬季");
  XmlNode multi = XMLTools::findNode(xml.root(), "node", "name", "等级");
  EXPECT_FALSE(plain.attribute("muti-value"));
  EXPECT_TRUE(multi.attribute("muti-value"));
}

TEST(DefinitionDocument, MissingElementsReadAsNothing) {
  XMLTools xml;
  // The tree holds nothing but its type. Every optional accessor, and ruleStep on a node without a
  // rule, returns empty instead of failing.
  ASSERT_TRUE(xml.loadXml("<tree tree-type=\"base\"></tree>"));
  DefinitionReader reader(xml.root());
  EXPECT_FALSE(reader.description());
  EXPECT_FALSE(reader.workloads());
  EXPECT_FALSE(reader.formula());
  EXPECT_FALSE(DefinitionReader::ruleStep(xml.root()));
}

TEST(DefinitionDocument, CloneOfSummedWorkloadsKeepsThemApart) {
  Definition clone;
  clone.treeType = kTreeClone;
  clone.clone = "DM2ABC";
  // With sumWorkloads set on a clone, the workload appears only as a child of the get_sum node, so
  // the reader's workload list is empty. The document has no formula, and its serialised text
  // contains no self-closing element.
  clone.sumWorkloads = true;
  clone.workloads = {{"input-gzl", "A", "", "", "", "Yes"}};
  clone.description = "d";
  XMLTools xml;
  DefinitionReader reader = read(xml, clone);
  EXPECT_EQ(reader.clone(), "DM2ABC");
  EXPECT_TRUE(reader.workloads()->empty());
  XmlNode summed = XMLTools::findNode(xml.root(), "node", "type", "get_sum");
  EXPECT_EQ(XMLTools::childAttrs(summed, "node", "name"), TextList{"A"});
  EXPECT_FALSE(reader.formula());
  EXPECT_EQ(xml.serialise().find("/>"), std::string::npos);
}

TEST(DefinitionDocument, OnlyDocumentsTheEngineCanReadPassTheCheck) {
  Definition clone;
  clone.treeType = kTreeClone;
  clone.clone = "DM2ABC";
  Definition rate;
  rate.treeType = kTreeRate;
  rate.gcdms = "DM1,DM2";
  std::string base = DefinitionWriter::buildDocument(fullBase());
  // Cuts the base document just before step 2 and closes the step list and the tree. The result is
  // well-formed XML whose formula lacks its rule step.
  std::string noRule = base.substr(0, base.find("<node type=\"step\" step=\"2\"")) + "</node></tree>";
  // Builds a rate tree with the given depth of nested node elements. Seven levels pass, while
  // eight and a hundred thousand are both refused.
  auto nested = [](int levels) {
    std::string text = "<tree tree-type=\"rate\">";
    for (int i = 0; i < levels; ++i) text += "<node>";
    for (int i = 0; i < levels; ++i) text += "</node>";
    return text + "</tree>";
  };
  struct Case {
    std::string text;
    bool readable;
  };
  // A clone tree without its clone code is refused. So are trees with an unknown or missing type
  // and a root other than tree.
  const Case cases[] = {
      {base, true},
      {DefinitionWriter::buildDocument(clone), true},
      {DefinitionWriter::buildDocument(rate), true},
      {noRule, false},
      {"<tree tree-type=\"clone\"></tree>", false},
      {"<tree tree-type=\"other\"></tree>", false},
      {"<tree></tree>", false},
      {"<foo tree-type=\"rate\"></foo>", false},
      {nested(7), true},
      {nested(8), false},
      {nested(100000), false},
      {"not xml", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isReadableDefinition(c.text), c.readable) << c.text.substr(0, 200);
}

TEST(DefinitionDocument, SumFieldsOfBaseAndRate) {
  // For a base definition, the field lists the names of the workloads marked "Yes", each followed
  // by "|". A rate definition instead starts with "^" plus gcdms, then "@^" plus sqlWhere, then
  // "@^". After that come the workload's fields, each with "^", joined by "|": name, jsff, type
  // and the third field, giving "^费率|^乘法|^rate|^0.3".
  EXPECT_EQ(DefinitionWriter::sumFields(fullBase()), "A|B|");
  Definition rate;
  rate.treeType = kTreeRate;
  rate.gcdms = "DM2A,DM2B";
  rate.sqlWhere = "x";
  rate.workloads = {{"rate", "费率", "0.3", "", "乘法", ""}};
  EXPECT_EQ(DefinitionWriter::sumFields(rate), "^DM2A,DM2B@^x@^费率|^乘法|^rate|^0.3");
}

class DefinitionRows : public EngineFixture {};

// Saves the floor definition twice under the same code, and the second save replaces the row. The
// count stays 1, and bz and the stored document show the new description. sum_fields is empty
// because the second definition has no workloads. getFirstRowText joins columns with "|", and
// gc_all already ends in "|" from the tree path, hence the "||".
TEST_F(DefinitionRows, SavingAgainReplacesTheRow) {
  Definition first = fullBase();
  ASSERT_TRUE(saveFee(floor_, first));
  Definition second = fullBase();
  second.description = "新的";
  second.workloads = {};
  ASSERT_TRUE(saveFee(floor_, second));
  std::string where = " where filename='" + floorCode() + "'";
  EXPECT_EQ(quota().getValue("select count(*) from b_xml" + where), "1");
  EXPECT_EQ(quota().getFirstRowText("select gc_all,bz,sum_fields,gcdm,tree_type,menu_type from b_xml" + where),
            "1.装饰工程|2.地面||新的||" + floor_ + "|base|singe");
  XMLTools xml;
  ASSERT_TRUE(xml.loadXml(quota().getXml("b_xml", floorCode())));
  EXPECT_EQ(DefinitionReader(xml.root()).description(), "新的");
  // The list flags of the fields are recorded once.
  EXPECT_EQ(quota().getValue("select count(*) from b_de_dic where name='材质'"), "1");
  EXPECT_EQ(quota().getValue("select list from b_de_dic where name='材质'"), "Yes");
}

TEST_F(DefinitionRows, RateRowCarriesItsFeeLayout) {
  Definition rate;
  rate.treeType = kTreeRate;
  rate.gcdms = floor_;
  rate.description = "管理费";
  // The rate definition for the wall item is stored under "DJ" plus the wall code from its fourth
  // character. Its sum_fields begins with "^" and the gcdms code, and its document reads back the
  // same gcdms.
  ASSERT_TRUE(saveFee(wall_, rate));
  std::string code = definitionCode("DJ", wall_);
  EXPECT_EQ(quota().getFirstRowText("select tree_type,sum_fields,menu_type from b_xml where filename='" + code + "'"),
            "rate|^" + floor_ + "@^|");
  XMLTools xml;
  ASSERT_TRUE(xml.loadXml(quota().getXml("b_xml", code)));
  EXPECT_EQ(DefinitionReader(xml.root()).gcdms(), floor_);
}

}  // namespace
}  // namespace qw::test
