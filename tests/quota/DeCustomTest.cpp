/*
 * Tests DeCustom, the quota bean, over the engine fixture with its floor, wall, tile, area and
 * package items. SetUp saves a floor definition whose table the grid tests edit and query. The
 * base tests upload a CSV workbook under dir()/uploads and let customDj or customGzl rebuild the
 * definition and its table; XmlWorkFlow then evaluates against the new rows. Clone and rate
 * definitions are saved through customDj2, customGzl2 and customDj3, and both refusal suites check
 * that the b_xml row, its XML document and the table are left untouched. The remaining tests cover
 * the HTML rule summary, the query form and result, key-based edits, and dropping a definition.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "quota/DeCustom.h"
#include "tests/quota/EngineFixture.h"
#include "tests/support/WorkbookFixture.h"

namespace qw::test {
namespace {

// The quota bean over the engine fixture: the floor definition (地面) saved
// as the pages save it, its table keyed by 材质, 面积 and 单价.
class DeCustomTest : public EngineFixture {
 protected:
  // Saves the floor definition every test starts from, with one summed workload 房间数 (method 乘法,
  // default 1). A failed save stops the test here.
  void SetUp() override {
    EngineFixture::SetUp();
    Definition floor = floorDefinition("区间取值", {{"", "单价", "1"}}, {{"select", "单价", ""}}, "1");
    floor.workloads = {{"input-gzl", "房间数", "1", "1", "乘法", "Yes"}};
    ASSERT_TRUE(saveFee(floor_, floor));
  }

  // A fresh bean over the fixture's quota and budget connections on each call, so no bean state
  // carries over between calls; only the databases do.
  DeCustom bean() { return DeCustom(quota(), budget()); }

  // Returns the b_xml columns of one definition joined by bars. Values that contain bars
  // themselves, such as gc_all '1.装饰工程|2.地面|', run into the separators in the expected strings.
  std::string row(const std::string& code) {
    return quota().getFirstRowText("select filename,gc_all,bz,sum_fields,gcdm,tree_type,menu_type from b_xml "
                                   "where filename='" + code + "'");
  }
  // Row count and sum of the 单价 column as a fingerprint of the table. The fixture table gives 6
  // rows summing 530, the uploaded sheet 3 rows summing 100 + 150 + 80 = 330.
  std::string floorRows() {
    return quota().getFirstRowText("select count(*), sum(" + quotaColumn("单价") + ") from " + floorCode());
  }
  // A grid row as deEdit shows it: the entered and the read values of the
  // floor table's seven columns.
  static FieldMap gridRow(const std::string& table, const std::string& row, const TextList& entered,
                          const TextList& read) {
    // V<column>_<row> holds a value as entered. H<column>_<row> holds the value read from the
    // table, which identifies the old row. Either list may be empty.
    FieldMap form{{"tableName", table}};
    for (std::size_t c = 0; c < entered.size(); ++c) form["V" + std::to_string(c) + "_" + row] = entered[c];
    for (std::size_t c = 0; c < read.size(); ++c) form["H" + std::to_string(c) + "_" + row] = read[c];
    return form;
  }
  static TextList woodTen() {
    // The read values of the fixture row 木/10, with numbers in the six-decimal form the table
    // returns. Its 单价 is 100.
    return {"木", "10.000000", "100.000000", "A-10", "平方米", "1.100000", ""};
  }
};

// --- base definitions --------------------------------------------------------

constexpr const char* kFloorSheet =
    "材质,面积,单价,定额编号,定额单位,冬季施工,说明\n"
    "木,10,100,A-10,平方米,1.1,\n"
    "木,20,150,A-20,平方米,1.1,\n"
    "石,10,80,B-10,米,1.3,新\n";

// Adds workbook upload and the base form, so every test here rebuilds the floor definition from a
// CSV sheet.
class BaseCustomisation : public DeCustomTest {
 protected:
  // A workbook uploaded in this run.
  std::string upload(const std::string& name, const std::string& bytes) {
    // The bean receives this relative path together with exePath = dir(), so the file must exist
    // under dir()/uploads. The refusal cases reject paths outside it.
    std::filesystem::create_directories(dir() + "/uploads");
    writeBytes(dir() + "/uploads/" + name, bytes);
    return "uploads/" + name;
  }
  // The form of the base page for the floor sheet: 材质 and 面积 as inputs,
  // 单价 as output, a range condition and formula type 3 (the row query gives
  // p1 … p6, so the step p7 is the first supplementary parameter).
  FieldMap baseForm(const std::string& workbook) {
    FieldMap form{{"gc", floor_}, {"exePath", dir()}, {"EFile_Path", workbook}, {"debz", "地面新"},
                  {"menuType", "singe"}, {"sel_tj1", "材质"}, {"bool_1", "等于"}, {"sel_tj2", "面积"},
                  {"bool_2", "区间取值"}, {"result_field1", "面积"}, {"result_num1", "2"},
                  {"result_field2", "单价"}, {"result_num2", "2"}, {"parm1", "面积"}, {"source1", "input"},
                  {"parm_bu1", "步长"}, {"value_bu1", "5"}, {"count_result", "单价"}, {"f_sel", "3"},
                  {"f_bz", "区段"}, {"where_key1", "冬季"}, {"sign1", "乘法"}, {"sign_v1", "1.2"},
                  {"where_value1", "是"}, {"zt1", "房间数"}, {"gzl1", "input-gzl"}, {"jsff1", "乘法"},
                  {"default_v1", "1"}, {"sum1", "Yes"}};
    // Field descriptions follow the sheet's column order, numbered from 1. Only the first, 材质, is
    // marked as an enumeration with 是.
    const TextList names = {"材质", "面积", "单价", "定额编号", "定额单位", "冬季施工", "说明"};
    const TextList types = {"char", "num", "num", "char", "char", "num", "char"};
    const TextList inOut = {"input", "input", "output", "", "", "", ""};
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::string n = std::to_string(i + 1);
      form["field_name" + n] = names[i];
      form["field_type" + n] = types[i];
      form["in_out" + n] = inOut[i];
      form["enum" + n] = i == 0 ? "是" : "";
    }
    return form;
  }
  // The stored XML of the floor definition, compared before and after refusals.
  std::string floorDocument() { return quota().getXml("b_xml", floorCode()); }
};

TEST_F(BaseCustomisation, SavesTheDefinitionAndRebuildsItsTable) {
  std::string message;
  FieldMap form = baseForm(upload("floor.csv", kFloorSheet));
  form["sel_tj2"] = "";  // a blank condition row between two filled ones
  // The third condition row must still be read past the blank second one; the two conditions
  // checked below confirm it.
  form["sel_tj3"] = "面积";
  form["bool_3"] = "区间取值";
  ASSERT_TRUE(bean().customDj(form, message)) << message;
  EXPECT_EQ(message, kCustomSaved);
  // The old fixture table is replaced by the three sheet rows, 100 + 150 + 80 = 330.
  EXPECT_EQ(floorRows(), "3|330.000000");
  // The row shows bz 地面新, the summed workload 房间数 followed by a bar, tree type base and menu type
  // singe.
  EXPECT_EQ(row(floorCode()), floorCode() + "|1.装饰工程|2.地面||地面新|房间数||" + floor_ + "|base|singe");
  XMLTools xml;
  ASSERT_TRUE(xml.loadTree(floorDocument()));
  // Step 1 of the formula is the query step. Its conditions come from the filled sel_tj/bool rows
  // in order.
  auto query = DefinitionReader::queryStep(DefinitionReader::stepBody(DefinitionReader(xml.root()).formula(), 1));
  ASSERT_TRUE(query);
  ASSERT_EQ(query->conditions.size(), 2u);
  EXPECT_EQ(query->conditions[1].name, "面积");
  EXPECT_EQ(query->conditions[1].type, "num");

  XmlWorkFlow engine(quota(), budget());
  // 面积 12 falls in the range starting at 10, so 木's price 100 is returned.
  EXPECT_EQ(engine.evaluate(floorCode(), {{"材质", "木"}, {"面积", "12"}}), "100.000000");
  // Beyond the last range start, 20, the step 5 from value_bu1 applies to each unit above it.
  EXPECT_EQ(engine.evaluate(floorCode(), {{"材质", "木"}, {"面积", "24"}}), "170.000000") << "150 + 5 × (24 − 20)";
}

TEST_F(BaseCustomisation, WorkloadDefinitionGetsATableOfItsOwn) {
  std::string message;
  FieldMap form = baseForm(upload("area.csv", kFloorSheet));
  // The same form for the area item goes through customGzl. It names its table with the GZ prefix
  // and files it under the workload path.
  form["gc"] = area_;
  ASSERT_TRUE(bean().customGzl(form, message)) << message;
  std::string code = definitionCode("GZ", area_);
  // The GZ table receives the three sheet rows.
  EXPECT_EQ(quota().getValue("select count(*) from " + code), "3");
  EXPECT_EQ(quota().getValue("select gc_all from b_xml where filename='" + code + "'"), "1.工作量|2.面积量|");
}

// One refused base form. name labels the test instance, and message is matched as a prefix of the
// bean's answer.
struct BaseRefusal {
  const char* name;
  const char* fields;  // changed in the base form, joined by ","; "sheet": the workbook's bytes
  const char* value;
  const char* message;  // the message starts with it
};

class BaseRefusals : public BaseCustomisation, public ::testing::WithParamInterface<BaseRefusal> {};

// Every check comes before the table is rebuilt: the old table, row and
// document stay as they were.
TEST_P(BaseRefusals, LeaveTableRowAndDocumentAsTheyWere) {
  // Snapshot of row, document and table before the refused save.
  std::string before = row(floorCode()), document = floorDocument(), rows = floorRows();
  FieldMap form = baseForm(upload("floor.csv", kFloorSheet));
  // 'sheet' swaps in another uploaded workbook. Otherwise each listed field is overwritten with
  // the value.
  if (std::string(GetParam().fields) == "sheet")
    form["EFile_Path"] = upload("other.csv", GetParam().value);
  else
    for (const std::string& field : split(GetParam().fields, ',')) form[field] = GetParam().value;
  std::string message;
  EXPECT_FALSE(bean().customDj(form, message));
  EXPECT_TRUE(startsWith(message, GetParam().message)) << message;
  EXPECT_EQ(row(floorCode()), before);
  EXPECT_EQ(floorDocument(), document);
  EXPECT_EQ(floorRows(), rows);
}

// Every workbook problem answers kWorkbookFaulty: an empty path, an absolute path, a path leaving
// uploads, a missing file, a changed title (价格 for 单价) and text in a num column. NoResult uses a
// single space to show that blanks count as empty. An f_sel of 11 is refused like an empty one.
INSTANTIATE_TEST_SUITE_P(
    Forms, BaseRefusals,
    ::testing::Values(
        BaseRefusal{"NoOutput", "in_out3", "", kNoOutputField},
        BaseRefusal{"NoWorkbook", "EFile_Path", "", kWorkbookFaulty},
        BaseRefusal{"PathNotAnUpload", "EFile_Path", "/etc/passwd", kWorkbookFaulty},
        BaseRefusal{"PathOutOfUploads", "EFile_Path", "uploads/../DE.FDB", kWorkbookFaulty},
        BaseRefusal{"MissingUpload", "EFile_Path", "uploads/nothing.csv", kWorkbookFaulty},
        BaseRefusal{"OtherTitles", "sheet", "材质,面积,价格,定额编号,定额单位,冬季施工,说明\n木,1,2,a,b,1,\n",
                    kWorkbookFaulty},
        BaseRefusal{"TextInANumberColumn", "sheet",
                    "材质,面积,单价,定额编号,定额单位,冬季施工,说明\n木,十,2,a,b,1,\n", kWorkbookFaulty},
        BaseRefusal{"SeparatorInAField", "field_name7", "说|明", kSeparatorInText},
        BaseRefusal{"NoCondition", "sel_tj1,sel_tj2", "", kNoQueryCondition},
        BaseRefusal{"NoResult", "result_field1,result_field2", " ", kNoQueryResult},
        BaseRefusal{"NoParameter", "parm1", "", kNoFormulaParm},
        BaseRefusal{"NoCountResult", "count_result", "", kNoCountResult},
        BaseRefusal{"NoFormulaType", "f_sel", "", kNoFormulaType},
        BaseRefusal{"UnknownFormulaType", "f_sel", "11", kNoFormulaType}),
    [](const ::testing::TestParamInfo<BaseRefusal>& info) { return std::string(info.param.name); });

TEST_F(BaseCustomisation, ReloadReplacesTheRowsOrKeepsThemWithTheReason) {
  std::string message;
  // A base definition comes first, so the reload has a real table to replace.
  ASSERT_TRUE(bean().customDj(baseForm(upload("floor.csv", kFloorSheet)), message)) << message;
  // The reload repeats the sheet plus 石/20/90 and replaces all rows: 4 rows summing 330 + 90 =
  // 420.
  FieldMap reload{{"tableName", floorCode()},
                  {"EFile_Path", upload("more.csv", std::string(kFloorSheet) + "石,20,90,B-20,米,1.3,\n")}};
  ASSERT_TRUE(bean().insertPL(reload, dir(), message)) << message;
  EXPECT_EQ(floorRows(), "4|420.000000");

  reload["EFile_Path"] = upload("bad.csv", std::string(kFloorSheet) + "石,二十,90,B-20,米,1.3,\n");
  EXPECT_FALSE(bean().insertPL(reload, dir(), message));
  EXPECT_NE(message.find("第 5 行第 2 列"), std::string::npos) << "the reason names the cell: " << message;
  EXPECT_EQ(floorRows(), "4|420.000000");

  // A path outside uploads is refused as well.
  reload["EFile_Path"] = "/etc/passwd";
  EXPECT_FALSE(bean().insertPL(reload, dir(), message));
  // The wall becomes a clone of the floor, which has no table, so reloading its code fails.
  ASSERT_TRUE(bean().customDj2({{"gc", wall_}, {"ck", floor_}}, message));
  EXPECT_FALSE(bean().insertPL({{"tableName", definitionCode("DJ", wall_)}, {"EFile_Path", "uploads/more.csv"}},
                               dir(), message))
      << "a clone has no table of its own";
}

// --- clone and rate definitions ------------------------------------------

TEST_F(DeCustomTest, CloneKeepsEveryFilledWorkloadRowAroundABlankOne) {
  std::string message;
  // zt2 is a single space, so that workload row counts as blank and is dropped even though gzl2 is
  // filled. Rows 1 and 3 stay, keeping default_v3 of 2, and sum_fields becomes '长度|宽度|'.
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
  // base_type sum_gzl makes the clone sum its workloads, seen below as a node of type get_sum in
  // the document.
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
  // A clone of the floor for the wall is stored first, so there is a row and a document to keep.
  ASSERT_TRUE(bean().customDj2({{"gc", wall_}, {"ck", floor_}, {"debz", "旧"}}, message));
  std::string code = definitionCode("DJ", wall_);
  std::string before = row(code);
  std::string document = quota().getXml("b_xml", code);

  // The table of cases cannot know the fixture's codes: "WALL" and "AREA"
  // stand for them.
  FieldMap form = GetParam().form;
  // The placeholders are swapped for the fixture codes before the call.
  if (form["gc"] == "WALL") form["gc"] = wall_;
  if (form["gc"] == "AREA") form["gc"] = area_;
  // A form with FList is a rate definition and goes to customDj3; the others go to customDj2.
  bool rate = form.count("FList") > 0;
  bool done = rate ? bean().customDj3(form, message) : bean().customDj2(form, message);
  EXPECT_FALSE(done);
  EXPECT_EQ(message, GetParam().message);
  EXPECT_EQ(row(code), before);
  EXPECT_EQ(quota().getXml("b_xml", code), document);
}

// The bars, @ and carets refused here are the separators of the stored rate row checked in the
// numbering test below. A condition written as SQL is refused with kRateConditionFaulty. A rate on
// the area item answers kNoItemChosen.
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

TEST_F(DeCustomTest, RateFeesAreNumberedByTheirLeafUnderTheTopItem) {
  std::string message;
  // A rate on the tile over the floor and wall fees, limited to the top item 装饰工程, with one rate
  // workload 费率 defaulting to 0.5.
  ASSERT_TRUE(bean().customDj3({{"gc", tile_}, {"FList", floor_ + "," + wall_}, {"debz", "管理费"},
                                {"SQL_WHERE", "工程一级等于[装饰工程]"}, {"zt1", "费率"}, {"gzl1", "rate"},
                                {"jsff1", "乘法"}, {"default_v1", "0.5"}},
                               message))
      << message;
  std::string tileCode = definitionCode("DJ", tile_);
  // sum_fields holds the fee list, the condition and the workload columns, each part led by ^ and
  // joined by @ and |. menu_type 0003 is the fee's number.
  EXPECT_EQ(row(tileCode), tileCode + "|1.装饰工程|2.瓷砖||管理费|^" + floor_ + "," + wall_ +
                               "@^工程一级等于[装饰工程]@^费率|^乘法|^rate|^0.5|" + tile_ + "|rate|0003");
  // A second rate fee renumbers both; an earlier leaf comes first.
  ASSERT_TRUE(bean().customDj3({{"gc", wall_}, {"FList", floor_}}, message)) << message;
  // The tile keeps 0003 while the wall fee takes 0002.
  EXPECT_EQ(quota().getValue("select menu_type from b_xml where filename='" + tileCode + "'"), "0003");
  EXPECT_EQ(quota().getValue("select menu_type from b_xml where filename='" + definitionCode("DJ", wall_) + "'"),
            "0002");
}

// --- browsing --------------------------------------------------------------

TEST_F(DeCustomTest, RuleSummaryOfABaseDefinition) {
  // The base summary lists the description, menu type, fields with their types and input kinds,
  // conditions, results and workloads.
  std::string html = bean().selectDe({{"tableName", floorCode()}});
  for (const char* part :
       {"<td nowrap>定额描述</td>\n<td align='left'>&nbsp;&nbsp;地面铺装</td>", "<td nowrap>菜单类型</td>\n<td align='left'>&nbsp;&nbsp;单行</td>",
        "<td>材质</td><td>文本</td>", "<td>面积</td><td>数字</td>", "材质 (下拉菜单) 面积 (输入文本) ",
        "<td>1</td><td>材质</td><td>等于</td>", "<td>2</td><td>面积</td><td>区间取值</td>", "1 返回参数值",
        "<td>1</td><td>单价</td><td>查询</td>", "<td>房间数</td><td>输入</td><td>乘法</td><td>1</td><td>1</td><td>Yes</td>"})
    EXPECT_NE(html.find(part), std::string::npos) << part << "\n" << html;
  // A base definition references no fee, so the 引用费用 row is absent. An unknown table gives an
  // empty page.
  EXPECT_EQ(html.find("引用费用"), std::string::npos);
  EXPECT_EQ(bean().selectDe({{"tableName", "DJNOSUCH"}}), "");
}

TEST_F(DeCustomTest, RuleSummaryOfRateAndCloneEscapesTheirTexts) {
  std::string message;
  // The description and the condition carry markup that the summary must escape.
  ASSERT_TRUE(bean().customDj3({{"gc", tile_}, {"FList", floor_}, {"debz", "<b>费</b>"},
                                {"SQL_WHERE", "工程一级等于[<i>]"}},
                               message))
      << message;
  std::string html = bean().selectDe({{"tableName", definitionCode("DJ", tile_)}});
  EXPECT_NE(html.find("&lt;b&gt;费&lt;/b&gt;"), std::string::npos) << html;
  EXPECT_NE(html.find("工程一级等于[&lt;i&gt;]"), std::string::npos) << html;
  // The referenced floor fee is shown by its path, followed by <br>.
  EXPECT_NE(html.find("1.装饰工程|2.地面|<br>"), std::string::npos) << "the added fee by its path: " << html;
  // A rate summary has no 数据定义 section.
  EXPECT_EQ(html.find("数据定义"), std::string::npos);

  ASSERT_TRUE(bean().customDj2({{"gc", wall_}, {"ck", floor_}}, message)) << message;
  html = bean().selectDe({{"tableName", definitionCode("DJ", wall_)}});
  // A clone summary names its reference by path under 引用费用.
  EXPECT_NE(html.find("<td nowrap>引用费用</td>\n<td align='left'>&nbsp;&nbsp;1.装饰工程|2.地面|</td>"),
            std::string::npos)
      << html;
}

TEST_F(DeCustomTest, QueryFormListsTheValuesOfListFields) {
  std::string message;
  // Tables without a definition, and rate definitions, get a one-row notice instead of query
  // fields.
  EXPECT_EQ(bean().getWhere({{"tableName", "DJNOSUCH"}}),
            "<tr><td height='25' align='center' bgcolor=#f8f7e2>无定额，需要手工录入数据！</td></tr>");
  ASSERT_TRUE(bean().customDj3({{"gc", tile_}, {"FList", floor_}}, message)) << message;
  EXPECT_EQ(bean().getWhere({{"tableName", definitionCode("DJ", tile_)}}),
            "<tr><td height='25' align='center' bgcolor=#f8f7e2>无定额，自动计算比率费用！</td></tr>");

  // The query form lists 材质 as select IN1 with an empty option and the table's values 木 and 石,
  // plus hidden HD1 naming the field. No other field gets a query input.
  std::string expected = "<input type='hidden' name='tableName' value='" + floorCode() +
                         "'><tr height='25'><td width='50%' bgcolor=#eff3ff>材质</td><td bgcolor=#f8f7e2>"
                         "<select size='1' name='IN1'><option></option><option value='木'>木</option>"
                         "<option value='石'>石</option></select><input type='hidden' name='HD1' value='材质'></td></tr>";
  EXPECT_EQ(bean().getWhere({{"tableName", floorCode()}}), expected);
  // A clone queries the table of its reference.
  ASSERT_TRUE(bean().customDj2({{"gc", wall_}, {"ck", floor_}}, message)) << message;
  EXPECT_EQ(bean().getWhere({{"tableName", definitionCode("DJ", wall_)}}), expected);
}

TEST_F(DeCustomTest, QueryResultQuotesTheChosenValues) {
  // An empty IN1 adds no condition: the whole table, ordered by all seven columns.
  QuotaSelection all = bean().deSelect({{"tableName", floorCode()}, {"HD1", "材质"}, {"IN1", ""}});
  std::string order = " order by " + quotaColumn("材质") + "," + quotaColumn("面积") + "," + quotaColumn("单价") + "," +
                      quotaColumn("定额编号") + "," + quotaColumn("定额单位") + "," + quotaColumn("冬季施工") + "," +
                      quotaColumn("说明");
  EXPECT_EQ(all.sql, "select * from " + floorCode() + order);
  EXPECT_NE(all.html.find("B-30"), std::string::npos);

  // HD2 names no column, so its value is ignored and only 材质='木' filters.
  QuotaSelection wood = bean().deSelect({{"tableName", floorCode()}, {"HD1", "材质"}, {"IN1", "木"}, {"HD2", "不是字段"},
                                         {"IN2", "x"}});
  EXPECT_EQ(wood.sql, "select * from " + floorCode() + " where " + quotaColumn("材质") + "='木'" + order);
  EXPECT_NE(wood.html.find("A-30"), std::string::npos);
  EXPECT_EQ(wood.html.find("B-30"), std::string::npos);

  // The quotes in IN1 are doubled, so the condition compares against the whole text and matches no
  // row.
  QuotaSelection hostile =
      bean().deSelect({{"tableName", floorCode()}, {"HD1", "材质"}, {"IN1", "x' or '1'='1"}});
  EXPECT_NE(hostile.sql.find("='x'' or ''1''=''1'"), std::string::npos) << hostile.sql;
  EXPECT_EQ(hostile.html.find("A-10"), std::string::npos);

  // Without a definition the result is a notice, not a table.
  EXPECT_EQ(bean().deSelect({{"tableName", "DJNOSUCH"}}).html, "无定额，这个费用是手工录入费用。");
}

// --- editing by key --------------------------------------------------------

TEST_F(DeCustomTest, EditGridOnlyForQuotaTables) {
  // Only quota tables get a grid. The b_xml table in capitals, another system table, an unknown
  // code, a name carrying a statement and an empty name all give an empty page.
  EXPECT_NE(bean().deEdit({{"tableName", floorCode()}}).find("name=V0_1"), std::string::npos);
  for (const char* table : {"B_XML", "b_de_dic", "DJNOSUCH", "DJ1; drop table b_xml", ""})
    EXPECT_EQ(bean().deEdit({{"tableName", table}}), "") << table;
}

TEST_F(DeCustomTest, UpdateReplacesExactlyTheRowOfItsKey) {
  // The row identified by the read values 木/10 is replaced: 530 − 100 + 111 = 541 over six rows.
  TextList entered = {"木", "10", "111", "A-10", "平方米", "1.1", "新说明"};
  ASSERT_TRUE(bean().update(gridRow(floorCode(), "4", entered, woodTen()), "4"));
  EXPECT_EQ(floorRows(), "6|541.000000");
  EXPECT_EQ(quota().getValue("select " + quotaColumn("说明") + " from " + floorCode() + " where " + quotaColumn("单价") +
                             "=111"),
            "新说明");
  // The grid still shows the old values: the row is gone, nothing changes.
  EXPECT_FALSE(bean().update(gridRow(floorCode(), "4", entered, woodTen()), "4"));
  EXPECT_EQ(floorRows(), "6|541.000000");
}

TEST_F(DeCustomTest, UpdateThatWouldBreakTheKeyKeepsTheOldRow) {
  // 木/20/150 already exists: the insert fails and the delete is undone.
  TextList entered = {"木", "20", "150", "A-10", "平方米", "1.1", ""};
  // Six rows summing 530 show that the deleted 木/10 row is back.
  EXPECT_FALSE(bean().update(gridRow(floorCode(), "1", entered, woodTen()), "1"));
  EXPECT_EQ(floorRows(), "6|530.000000");
}

TEST_F(DeCustomTest, NewRowIsInsertedAndEmptyKeyValuesMatchAsEmpty) {
  TextList entered = {"", "40", "5", "", "", "1", ""};
  // Row 7 has no read values, so the update inserts: 7 rows, 530 + 5 = 535.
  ASSERT_TRUE(bean().update(gridRow(floorCode(), "7", entered, {}), "7"));
  EXPECT_EQ(floorRows(), "7|535.000000");
  // The new row's empty 材质 finds it again.
  TextList read = {"", "40.000000", "5.000000", "", "", "1.000000", ""};
  // Read values in six-decimal form, with empty text columns as empty strings, must match the
  // inserted row.
  ASSERT_TRUE(bean().del(gridRow(floorCode(), "7", {}, read), "7"));
  EXPECT_EQ(floorRows(), "6|530.000000");
}

TEST_F(DeCustomTest, DeleteNeedsExactlyOneRowOfAQuotaTable) {
  // Deleting 木/10 leaves 5 rows, 530 − 100 = 430.
  ASSERT_TRUE(bean().del(gridRow(floorCode(), "1", {}, woodTen()), "1"));
  EXPECT_EQ(floorRows(), "5|430.000000");
  EXPECT_FALSE(bean().del(gridRow(floorCode(), "1", {}, woodTen()), "1")) << "already gone";
  // Each refusal leaves count and sum unchanged: the row already gone, no read values, a row
  // argument that isn't a plain number, a table that isn't a quota table, and a quoted value
  // matching no row.
  EXPECT_FALSE(bean().del(gridRow(floorCode(), "2", {}, {}), "2")) << "a row without read values";
  EXPECT_FALSE(bean().del(gridRow(floorCode(), "1", {}, woodTen()), "1 or 1=1"));
  EXPECT_FALSE(bean().del(gridRow("B_XML", "1", {}, {"x"}), "1"));
  TextList hostile = {"x' or '1'='1", "20.000000", "150.000000"};
  EXPECT_FALSE(bean().del(gridRow(floorCode(), "1", {}, hostile), "1"));
  EXPECT_EQ(floorRows(), "5|430.000000");
}

// --- removal ----------------------------------------------------------------

TEST_F(DeCustomTest, DropRemovesDefinitionTableAndDictionary) {
  // Dropping removes the b_xml row, the B_DATA_DIC2 entries and the table itself.
  ASSERT_TRUE(bean().deDrop(floorCode()));
  EXPECT_EQ(quota().getValue("select count(*) from b_xml where filename='" + floorCode() + "'"), "0");
  EXPECT_EQ(quota().getValue("select count(*) from B_DATA_DIC2 where TABLE_NAME='" + floorCode() + "'"), "0");
  EXPECT_EQ(quota().query("select * from " + floorCode()).size(), 0u) << "the table is gone";
  EXPECT_FALSE(bean().deDrop(floorCode())) << "nothing left to remove";
  // System tables and names carrying statements are refused.
  EXPECT_FALSE(bean().deDrop("B_XML"));
  EXPECT_FALSE(bean().deDrop("DJ1; drop table b_xml"));
  EXPECT_FALSE(bean().tmp());
}

TEST_F(DeCustomTest, DropOfATableWithoutDefinition) {
  std::string code = definitionCode("DJ", package_);
  // A quota table created directly, with no b_xml row behind it.
  ASSERT_TRUE(createQuotaTable(quota(), code, floorColumns(), {{"木", "1", "1", "", "", "1", ""}}));
  ASSERT_TRUE(bean().deDrop(code));
  EXPECT_EQ(quota().getValue("select count(*) from B_DATA_DIC2 where TABLE_NAME='" + code + "'"), "0");
  // Only the named table's entries go; the floor definition stays.
  EXPECT_EQ(quota().getValue("select count(*) from b_xml where filename='" + floorCode() + "'"), "1");
}

}  // namespace
}  // namespace qw::test
