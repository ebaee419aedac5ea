/*
 * Drives the bean bridge through the shared fixture. Each call carries a page title, bean, method,
 * params and frame snapshots, and each answer is a result flag plus a list of page operations.
 * Tests check both the ops and the effects left in the bridge's form and session maps and in the
 * two databases. Small helpers build frame snapshots and count substrings in the returned HTML.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bridge/Routes.h"
#include "store/TextTools.h"
#include "tests/bridge/BridgeFixture.h"
#include "tests/support/Documents.h"

namespace qw::test {
namespace {

// Counts overlapping matches, because the search restarts one character after each hit. For
// example, count("aaa", "aa") is 2. An empty piece matches at every position up to the end, so
// count("ab", "") is 3.
int count(const std::string& text, const std::string& piece) {
  int found = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++found;
  return found;
}

// Leaves the path empty; workArea then places the page in frame 3 of the work area.
FrameSnapshot page(const std::string& title, std::vector<std::pair<std::optional<std::string>, std::string>> forms,
                   std::map<std::string, ElementInfo> elements = {}) {
  return {{}, title, std::move(forms), std::move(elements)};
}

// Every bean answers only after a login, so these tests start logged in.
class BeanBridgeTest : public BridgeFixture {
 protected:
  // The ASSERT_NO_FATAL_FAILURE wrappers stop the test here if the databases cannot open or the
  // login fails.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(BridgeFixture::SetUp());
    ASSERT_NO_FATAL_FAILURE(logIn());
  }
};

// Lookups are case-sensitive, so near-miss names such as "LB"/"Option2" and "lb"/"option2" are
// refused just like unknown ones. A refused call must neither produce ops nor touch the stored
// form or session maps.
TEST_F(BeanBridgeTest, UnknownBeanOrMethodGivesFalseAndChangesNothing) {
  bridge().formFields() = {{"YSNF", "2024"}};
  bridge().sessionFields() = {{"LIST", "a"}};
  auto frames = workArea(page("djjc.htm", {{"YSNF", "2025"}}, {{"listDiv", {"DIV", ""}}, {"lb1Div", {"DIV", ""}}}));
  struct Case {
    const char* bean;
    const char* method;
  };
  const Case cases[] = {{"Nothing", "option2"}, {"djjc", "getList"}, {"lb", "option2"},
                        {"LB", "Option2"},      {"LB", "nothing"},   {"", ""}};
  for (const Case& c : cases) {
    BridgeAnswer answer = call("djjc.htm", c.bean, c.method, "1", frames);
    EXPECT_FALSE(answer.result) << c.bean << "." << c.method;
    EXPECT_TRUE(answer.ops.empty()) << c.bean << "." << c.method;
  }
  EXPECT_EQ(bridge().formFields(), (FieldMap{{"YSNF", "2024"}}));
  EXPECT_EQ(bridge().sessionFields(), (FieldMap{{"LIST", "a"}}));
}

// Registering a bean name that the table does not accept throws logic_error. Once a bean is
// registered, its methods are found only by the exact bean and method names; a lowercased bean
// name finds nothing.
TEST(RouteTable, BeansOutsideTheRoutingOrderAreRefused) {
  RouteTable table;
  EXPECT_THROW(table.bean("Djjc", {}), std::logic_error);
  table.bean("ReportYS", {{"rpA", [](RouteContext&) { return true; }}});
  EXPECT_NE(table.find("ReportYS", "rpA"), nullptr);
  EXPECT_EQ(table.find("ReportYS", "rp2"), nullptr);
  EXPECT_EQ(table.find("reportys", "rpA"), nullptr);
}

TEST_F(BeanBridgeTest, CategorySelectForForms) {
  run("insert into b_lb3 values('甲')");
  run("insert into b_lb3 values('O''Neil <b>')");
  auto frames = workArea(page("djjc.htm", {}, {{"lb3Div", {"DIV", ""}}}));
  // option2 renders the select for list 3 into lb3Div but still answers false. The select starts
  // with an empty option. The <b> inside the stored name must come out escaped, so the raw tag
  // never appears.
  BridgeAnswer answer = call("djjc.htm", "LB", "option2", "3", frames);
  EXPECT_FALSE(answer.result);
  ASSERT_EQ(answer.ops.size(), 1u);
  EXPECT_EQ(answer.ops[0].id, "lb3Div");
  EXPECT_EQ(answer.ops[0].op, "html");
  const std::string& html = answer.ops[0].text;
  EXPECT_TRUE(startsWith(html, "<div id='lb3Div'><select name=LB3 size=1 ><option></option>")) << html;
  EXPECT_NE(html.find(">甲</option>"), std::string::npos) << html;
  EXPECT_EQ(html.find("<b>"), std::string::npos) << html;
  // "</select>" is 9 characters and "</div>" is 6, so the last 15 characters close both elements.
  EXPECT_EQ(html.substr(html.size() - 15), "</select></div>");
}

TEST_F(BeanBridgeTest, CategoryListNumberMustBeOneToFive) {
  auto frames = workArea(page("lb1.htm", {{"LB2", "x"}, {"LB", "x"}}, {{"divLB", {"DIV", ""}}, {"lb6Div", {"DIV", ""}}}));
  // Only the digits 1 to 5 name a list. Zero, six, empty, two-digit and SQL-like text are all
  // refused by option, option2 and add. Any of them may neither answer true nor emit ops.
  for (const char* n : {"0", "6", "", "1 or 1=1", "12", "1;"}) {
    EXPECT_FALSE(call("", "LB", "option", n, frames).result);
    EXPECT_TRUE(call("", "LB", "option", n, frames).ops.empty()) << n;
    EXPECT_TRUE(call("", "LB", "option2", n, frames).ops.empty()) << n;
    EXPECT_FALSE(call("", "LB", "add", n, frames).result) << n;
  }
  // List 5 renders into divLB as a select named LB with size 16.
  BridgeAnswer answer = call("", "LB", "option", "5", frames);
  ASSERT_EQ(answer.ops.size(), 1u);
  EXPECT_TRUE(startsWith(answer.ops[0].text, "<div id='divLB'><select name=LB size=16 >"));
}

TEST_F(BeanBridgeTest, CategoryAddAndDeleteReadTheWorkPage) {
  auto frames = workArea(page("lb2.htm", {{"LB2", "It's new"}, {"LB", "It's new"}}));
  bridge().formFields() = {{"old", "gone"}};
  // add first replaces the stored form with the work page's fields, so "old" disappears. It then
  // inserts LB2, and the apostrophe reaches the table intact.
  EXPECT_TRUE(call("", "LB", "add", "2", frames).result);
  EXPECT_EQ(bridge().formFields(), (FieldMap{{"LB", "It's new"}, {"LB2", "It's new"}}));
  EXPECT_EQ(budget().getValue("select count(*) from b_lb2 where lb='It''s new'"), "1");
  // del reads the entry to remove from the LB field of the same page.
  EXPECT_TRUE(call("", "LB", "del", "2", frames).result);
  EXPECT_EQ(budget().getValue("select count(*) from b_lb2"), "0");
  EXPECT_FALSE(call("", "LB", "add", "2", workArea(page("lb2.htm", {{"LB2", ""}}))).result)
      << "an empty entry would be a category nobody can choose";
  EXPECT_EQ(budget().getValue("select count(*) from b_lb2"), "0");
}

// Each case runs against the table as left by the earlier cases. So " 住宅 " is stored trimmed, and
// every later variant of it counts as a repeat. The escaped entry is refused with the same message
// as the blank one. Every case answers with exactly one message op, whether it succeeds or not.
TEST_F(BeanBridgeTest, CategoryEntriesAreTrimmedAndRefuseBarsAndRepeats) {
  struct Case {
    const char* entry;
    bool added;
    const char* message;
  };
  const Case cases[] = {
      {"a|b", false, "类别一名称中不能含有“|”，请重新输入..."},
      {"   ", false, "请输入类别一名称！"},
      {"\xE3\x80\x80", false, "请输入类别一名称！"},
      {" 住宅 ", true, "增加成功！"},
      {"住宅", false, "“住宅”已经在列表中！"},
      {"住宅 ", false, "“住宅”已经在列表中！"},
      {"\xE3\x80\x80住宅", false, "“住宅”已经在列表中！"},
      {"O'Neil", true, "增加成功！"},
  };
  for (const Case& c : cases) {
    auto frames = workArea(page("lb1.htm", {{"LB2", c.entry}, {"message", ""}}, {{"message", {"INPUT", "hidden"}}}));
    BridgeAnswer answer = call("", "LB", "add", "1", frames);
    EXPECT_EQ(answer.result, c.added) << c.entry;
    ASSERT_EQ(answer.ops.size(), 1u) << c.entry;
    EXPECT_EQ(answer.ops[0].id, "message");
    EXPECT_EQ(answer.ops[0].text, c.message) << c.entry;
  }
  // An existing row yields an empty value ahead of the two entries added above. The brackets show
  // that no surrounding blanks were stored.
  EXPECT_EQ(budget().getColumnAll("select '[' || lb || ']' from b_lb1 order by lb"), (TextList{"", "[O'Neil]", "[住宅]"}));
  // Each list number has its own empty-entry message, so list 5 reports differently from list 1.
  EXPECT_EQ(call("", "LB", "add", "5", workArea(page("cllb.htm", {{"LB2", ""}}, {{"message", {"INPUT", "hidden"}}})))
                .ops.at(0)
                .text,
            "请输入材料类别名称！");
  // Deleting the entry leaves no twin with a trailing blank behind.
  EXPECT_TRUE(call("", "LB", "del", "1", workArea(page("lb1.htm", {{"LB", "住宅"}}))).result);
  // The row kept from before the test is still there next to O'Neil.
  EXPECT_EQ(budget().getColumnAll("select lb from b_lb1"), (TextList{"", "O'Neil"}));
}

// capture with the page's title sets the stored form to the page's fields. Then session.set copies
// that form over the session. B changes from 9 to 2, A is added, C keeps 5, and the call itself
// answers false.
TEST_F(BeanBridgeTest, SessionSetMergesTheCurrentFormOverTheStore) {
  bridge().sessionFields() = {{"B", "9"}, {"C", "5"}};
  auto frames = workArea(page("ys_input.htm", {{"A", "1"}, {"B", "2"}}));
  ASSERT_TRUE(bridge().capture("title=ys_input.htm", PageDocument(frames)));
  EXPECT_FALSE(call("", "session", "set", "", frames).result);
  EXPECT_EQ(bridge().sessionFields(), (FieldMap{{"A", "1"}, {"B", "2"}, {"C", "5"}}));
}

TEST_F(BeanBridgeTest, SessionMessageShowsTheChosenBudgetEscaped) {
  bridge().sessionFields() = {{"LIST", "A&B"}};
  std::vector<FrameSnapshot> frames = {{{3, 0}, "ys_left.htm", {}, {{"msgDiv", {"DIV", ""}}}},
                                       {{3, 1}, "ys_head.htm", {}, {}}};
  // The op targets the ys_left.htm frame at path {3, 0}, and the session's LIST value is
  // HTML-escaped into msgDiv.
  BridgeAnswer answer = call("ys_left.htm", "session", "ysMsg", "", frames);
  ASSERT_EQ(answer.ops.size(), 1u);
  EXPECT_EQ(answer.ops[0].path, (std::vector<int>{3, 0}));
  EXPECT_EQ(answer.ops[0].text, "<div id=msgDiv>A&amp;B</div>");
  // A lookup of a missing key adds it empty, and set copies it like any other.
  bridge().sessionFields().clear();
  // With the session empty, reading LIST creates it with an empty value.
  call("ys_left.htm", "session", "ysMsg", "", frames);
  EXPECT_EQ(bridge().sessionFields(), (FieldMap{{"LIST", ""}}));
}

TEST(LoadQueryFields, KeepsOnlyPiecesWithANameAndAnEqualsSign) {
  FieldMap fields = {{"old", "1"}};
  // Loading replaces the whole map, so "old" is dropped. "nothing" has no equals sign and
  // "=skipped" has no name, so neither is kept.
  loadQueryFields(fields, "?leaf=01&ysmc=x&nothing&=skipped");
  EXPECT_EQ(fields, (FieldMap{{"leaf", "01"}, {"ysmc", "x"}}));
  // An empty query leaves the map as it was rather than clearing it.
  loadQueryFields(fields, "");
  EXPECT_EQ(fields, (FieldMap{{"leaf", "01"}, {"ysmc", "x"}}));
  loadQueryFields(fields, "?a=b=c&name=%41");  // the first "=" splits
  EXPECT_EQ(fields, (FieldMap{{"a", "b=c"}, {"name", "A"}}));
  // Encoded values are decoded after the split: "&", "=" and UTF-8 text survive.
  loadQueryFields(fields, "?ysmc=%E5%BC%A0%20A%26B%3D1&le%61f=DM2%25&bad=%G1");
  // le%61f decodes to leaf and DM2%25 decodes to DM2%. %G1 is not a valid escape, so that value is
  // kept exactly as written.
  EXPECT_EQ(fields, (FieldMap{{"bad", "%G1"}, {"leaf", "DM2%"}, {"ysmc", "张 A&B=1"}}));
}

TEST(LoadQueryFields, DecodesEncodedNamesAndValuesAfterSplitting) {
  FieldMap fields;
  const std::string name = "李家 新居&一期=二";
  loadQueryFields(fields, "?ysmc=" + urlEncode(name) + "&%E7%BC%96%E5%8F%B7=0101&bad=%E4%BD&yslb=%E9%A2%84%E7%AE%97");
  // Names are decoded too. The value %E4%BD is an incomplete UTF-8 sequence, so it stays in its
  // encoded form.
  EXPECT_EQ(fields, (FieldMap{{"bad", "%E4%BD"}, {"yslb", "预算"}, {"ysmc", name}, {"编号", "0101"}}));
}

TEST_F(BeanBridgeTest, BudgetRunSelectorListsTheRunsOfOneItem) {
  for (const char* run_ : {"2", "1"}) {
    run(std::string("insert into b_ys_fyb (ysnf,yslb,ysmc,gcdm,yscs) values ('2024','预算','O''Hare','0101',") + run_ + ")");
  }
  run("insert into b_ys_fyb (ysnf,yslb,ysmc,gcdm,yscs) values ('2024','预算','other','0101',7)");
  bridge().sessionFields() = {{"YSNF", "2024"}};
  auto frames = workArea(page("ys_update.htm", {}, {{"YscsDiv", {"DIV", ""}}}));
  // Two runs (2 and 1) belong to O'Hare. The row named "other" with run 7 must not appear.
  BridgeAnswer answer =
      call("ys_update.htm", "YsFy", "getYscs", "?ysmc=O'Hare&leaf=0101&yslb=预算&scrollB=40&LnB=3", frames);
  EXPECT_FALSE(answer.result);
  ASSERT_EQ(answer.ops.size(), 1u);
  const std::string& html = answer.ops[0].text;
  EXPECT_TRUE(startsWith(html, "<div id=YscsDiv style='height:25px;width:80%;BORDER: black 1px solid #909090;'>"
                               "选择预算次数：&nbsp;&nbsp;<select name=YSCS2 size=1 onchange=getMenu()><option></option>"))
      << html;
  // Three options: the leading empty one plus runs 1 and 2, listed in ascending order even though
  // 2 was inserted first.
  EXPECT_EQ(count(html, "<option"), 3);
  EXPECT_LT(html.find(">1</option>"), html.find(">2</option>"));
  EXPECT_EQ(bridge().sessionFields().at("scrollB"), "40");
  EXPECT_EQ(bridge().sessionFields().at("LnB"), "3");
  // The five query pieces (ysmc, leaf, yslb, scrollB, LnB) also become the stored form.
  EXPECT_EQ(bridge().formFields().size(), 5u);
  // The workload twin reads its own table.
  EXPECT_EQ(count(call("ys_update.htm", "YsGzl", "getYscs", "?ysmc=O'Hare&leaf=0101&yslb=预算", frames).ops.at(0).text,
                  "<option"),
            1);
}

TEST_F(BeanBridgeTest, CaptureReplacesTheCurrentFormWithThePostingPage) {
  auto frames = workArea(page("djjc_select.htm", {{"YSNF", "2024"}, {"title", "djjc_select.htm"}}));
  bridge().formFields() = {{"old", "1"}};
  // Capture succeeds only when the posted data carries the page's title. Without it the stored
  // form keeps its old contents.
  EXPECT_FALSE(bridge().capture("YSNF=2024&LIST=a", PageDocument(frames)));
  EXPECT_EQ(bridge().formFields(), (FieldMap{{"old", "1"}}));
  EXPECT_TRUE(bridge().capture("YSNF=2024&title=djjc_select.htm&LIST=a", PageDocument(frames)));
  EXPECT_EQ(bridge().formFields(), (FieldMap{{"YSNF", "2024"}, {"title", "djjc_select.htm"}}));
}

TEST_F(BeanBridgeTest, BackupSlotListsShowWhichSlotsAreUsed) {
  std::filesystem::create_directories(dir() + "/db");
  std::ofstream(dir() + "/db/ys_bak2.fdb") << "backup";
  std::ofstream(dir() + "/db/de_bak10.fdb") << "backup";
  auto frames = workArea(page("dbbak.htm", {}, {{"bfYsDiv", {"DIV", ""}}, {"reYsDiv", {"DIV", ""}},
                                                 {"bfDeDiv", {"DIV", ""}}, {"reDeDiv", {"DIV", ""}}}));
  // Slot 2 has a file, so it shows its backup time; the other nine show the unused marker. Both
  // the backup list and the restore list are rendered, each in its own div.
  BridgeAnswer ys = call("", "SQLTools", "getYsFiles", "", frames);
  EXPECT_FALSE(ys.result);
  ASSERT_EQ(ys.ops.size(), 2u);
  EXPECT_EQ(ys.ops[0].id, "bfYsDiv");
  EXPECT_EQ(ys.ops[1].id, "reYsDiv");
  EXPECT_TRUE(startsWith(ys.ops[0].text, "<div id=bfYsDiv><select size=10 id=bfYsList><option value='ys_bak1.fdb'>备份一 (未使用)</option><option value='ys_bak2.fdb'>备份二 (备份时间：20"));
  EXPECT_TRUE(startsWith(ys.ops[1].text, "<div id=reYsDiv><select size=10 id=reYsList>"));
  for (const PageOp& op : ys.ops) {
    EXPECT_EQ(count(op.text, "<option"), 10);
    EXPECT_EQ(count(op.text, "(未使用)"), 9);
    EXPECT_NE(op.text.find("<option value='ys_bak10.fdb'>备份十 (未使用)</option></select></div>"), std::string::npos);
  }
  BridgeAnswer de = call("", "SQLTools", "getDeFiles", "", frames);
  ASSERT_EQ(de.ops.size(), 2u);
  EXPECT_EQ(de.ops[0].id, "bfDeDiv");
  // The de_ list picks up slot 10 from its own file prefix and ignores the ys_ file.
  EXPECT_NE(de.ops[1].text.find("<option value='de_bak10.fdb'>备份十 (备份时间："), std::string::npos);
}

// Each maintenance method answers what happened; the database it works on
// is the one its name says, and slot names come only from its own ten.
TEST_F(BeanBridgeTest, MaintenanceMethodsAnswerWhatHappened) {
  auto frames = workArea(page("dbbak.htm", {}));
  run("insert into b_lb1 values ('kept')");
  // A ys method refuses a de_ slot name, a de method refuses a path outside its slot list, and
  // restoring an unused slot fails. None of these may create a file.
  EXPECT_FALSE(call("", "SQLTools", "backupYs", "de_bak1.fdb", frames).result);
  EXPECT_FALSE(call("", "SQLTools", "backupDe", "../DE.FDB", frames).result);
  EXPECT_FALSE(call("", "SQLTools", "RestoreYs", "ys_bak1.fdb", frames).result) << "an unused slot";
  EXPECT_TRUE(call("", "SQLTools", "backupYs", "ys_bak1.fdb", frames).result);
  EXPECT_TRUE(call("", "SQLTools", "backupDe", "de_bak2.fdb", frames).result);
  EXPECT_TRUE(std::filesystem::exists(dir() + "/db/ys_bak1.fdb"));
  EXPECT_TRUE(std::filesystem::exists(dir() + "/db/de_bak2.fdb"));

  run("delete from b_lb1");
  // The row is deleted so that a real restore can be seen. RestoreDe refuses a ys_ slot, while
  // RestoreYs brings back 'kept'.
  EXPECT_FALSE(call("", "SQLTools", "RestoreDe", "ys_bak1.fdb", frames).result);
  EXPECT_TRUE(call("", "SQLTools", "RestoreYs", "ys_bak1.fdb", frames).result);
  EXPECT_EQ(budget().getValue("select lb from b_lb1"), "kept");

  // A path straight into the db directory is not accepted as an upload to switch to.
  EXPECT_FALSE(call("", "SQLTools", "changeDB", dir() + "/db/de_bak2.fdb", frames).result) << "not an upload";
  EXPECT_TRUE(call("", "SQLTools", "clearDB", "", frames).result);
  EXPECT_EQ(budget().getValue("select count(*) from b_lb1"), "0");
}

TEST_F(BeanBridgeTest, XmlTextIsSavedWithoutLineBreaksAndShownInTheEditor) {
  auto frames = workArea(page("edit_xml.htm", {{"XML_TEXT", "<tree>\r\n\t<node name='1.a' dm='DM1A'></node>\n</tree>"}},
                              {{"XML_TEXT2", {"INPUT", "hidden"}}}));
  // Carriage returns, newlines and tabs are removed before saving, as the exact stored text below
  // shows.
  EXPECT_TRUE(call("", "SQLTools", "saveXMLys", "zt", frames).result);
  EXPECT_EQ(budget().getXml("B_XML2", "zt"), "<tree><node name='1.a' dm='DM1A'></node></tree>");
  // showXMLys writes the stored text as a value op and answers false.
  BridgeAnswer shown = call("", "SQLTools", "showXMLys", "zt", frames);
  EXPECT_FALSE(shown.result);
  ASSERT_EQ(shown.ops.size(), 1u);
  EXPECT_EQ(shown.ops[0].op, "value");
  EXPECT_EQ(shown.ops[0].text, "<tree><node name='1.a' dm='DM1A'></node></tree>");
  // A row name with a quote is only a name that no row has.
  EXPECT_EQ(call("", "SQLTools", "showXMLde", "x' or '1'='1", frames).ops.at(0).text, "");
}

// Only documents their readers can use are stored: trees (and their undo
// copies) that the tree pages can show, definitions the engine can compute.
TEST_F(BeanBridgeTest, TheXmlEditorStoresOnlyDocumentsTheProgramCanRead) {
  // DJ1 is seeded as a clone definition, so the refused saveXMLde cases can be checked against it
  // afterwards.
  ASSERT_TRUE(quota().execute("insert into b_xml (filename,tree_type) values ('DJ1','clone')"));
  std::string clone = "<tree tree-type=\"clone\" clone=\"DM1X\"></tree>";
  ASSERT_TRUE(quota().setXml("b_xml", "DJ1", clone));
  std::string tree = budget().getXml("b_xml2", "gc");
  struct Case {
    const char* method;
    const char* row;
    std::string text;
    bool saved;
    const char* message;
  };
  // Every row is refused: wrong root or element names, nodes missing name or dm, too deep a tree
  // (ten levels or far more), an unknown row, or a quota definition that is not computable. A
  // failed save must leave the stored document unchanged, and the checks after the loop confirm
  // it.
  const Case cases[] = {
      {"saveXMLys", "gc", "<foo><bar/></foo>", false, "根元素须为 tree"},
      {"saveXMLys", "gc", "<tree><item name=\"1.a\" dm=\"DM1A\"/></tree>", false, "根元素须为 tree"},
      {"saveXMLys", "gc", "<tree><node name=\"1.a\"></node></tree>", false, "根元素须为 tree"},
      {"saveXMLys", "gc_re", "<tree><node dm=\"DM1A\"></node></tree>", false, "根元素须为 tree"},
      {"saveXMLys", "gc", nestedTree(10), false, "最多九级"},
      {"saveXMLys", "gc", nestedTree(100000), false, "最多九级"},
      {"saveXMLys", "no_such_row", nestedTree(2), false, "没有这个文档"},
      {"saveXMLde", "DJ1", "<tree><node type=\"input\"></node></tree>", false, "不是可以计算的定额定义"},
      {"saveXMLde", "DJ1", "<tree tree-type=\"clone\"></tree>", false, "不是可以计算的定额定义"},
      {"saveXMLde", "DJ1", "<tree tree-type=\"base\"><node type=\"input\"></node></tree>", false,
       "不是可以计算的定额定义"},
      {"saveXMLde", "DJ2", clone, false, "没有这个文档"},
  };
  for (const Case& c : cases) {
    auto frames = workArea(page("edit_xml.htm", {{"XML_TEXT", c.text}}, {{"message", {"INPUT", "hidden"}}}));
    BridgeAnswer answer = call("edit_xml.htm", "SQLTools", c.method, c.row, frames);
    EXPECT_EQ(answer.result, c.saved) << c.text.substr(0, 80);
    ASSERT_EQ(answer.ops.size(), 1u);
    EXPECT_NE(answer.ops[0].text.find(c.message), std::string::npos) << answer.ops[0].text;
  }
  // gc_re is checked against gc's text; after the failed saves it still holds that same text.
  EXPECT_EQ(budget().getXml("b_xml2", "gc"), tree);
  EXPECT_EQ(budget().getXml("b_xml2", "gc_re"), tree);
  EXPECT_EQ(quota().getXml("b_xml", "DJ1"), clone);

  auto nine = workArea(page("edit_xml.htm", {{"XML_TEXT", nestedTree(9)}}, {{"message", {"INPUT", "hidden"}}}));
  // nestedTree(9) is accepted, so nine levels is the largest depth allowed.
  BridgeAnswer saved = call("edit_xml.htm", "SQLTools", "saveXMLys", "gc_re", nine);
  EXPECT_TRUE(saved.result);
  EXPECT_EQ(saved.ops.at(0).text, "保存成功！");
  EXPECT_EQ(budget().getXml("b_xml2", "gc_re"), nestedTree(9));
  std::string rate = "<tree tree-type=\"rate\" gcdms=\"DM1\"></tree>";
  auto definition = workArea(page("edit_xml.htm", {{"XML_TEXT", rate}}, {{"message", {"INPUT", "hidden"}}}));
  // A rate definition is computable and replaces the clone in DJ1.
  EXPECT_TRUE(call("edit_xml.htm", "SQLTools", "saveXMLde", "DJ1", definition).result);
  EXPECT_EQ(quota().getXml("b_xml", "DJ1"), rate);
}

}  // namespace
}  // namespace qw::test
