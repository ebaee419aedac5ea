/*
 * Tests the ReportYS summary and category reports against the budget that BudgetTest provides.
 * ReportTest adds a four-level ceiling branch and prices its items. Its tests then check how
 * summary rows are numbered, how totals change with the chosen fee column and supply filter, which
 * request fields are accepted, and how the HTML page and workbook are written. outlineLabel is
 * tested on its own. CategoryReportTest inserts raw fee rows instead and checks each value that
 * fills an <xx-n> marker of the category page.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "reports/ReportRender.h"
#include "reports/ReportYS.h"
#include "tests/budget/BudgetTest.h"

namespace qw::test {

namespace {

// The shared budget with a deeper branch 2.吊顶 > 3.龙骨 > 4.主龙骨, 4.次龙骨,
// 4.面板<i>, and priced items for the summary report:
//   铺贴 100.50 (面积=12.50,高度=3), 找平 0, 拼花 30 (长度米=100,宽度=2),
//   墙面 0, 管理费 5 (乙供), 其他费(甲供) 7 (甲供),
//   主龙骨 40 (米=7), 次龙骨 0, 面板<i> 10.
// ys_fy2 holds twice every ys_fy.
class ReportTest : public BudgetTest {
 protected:
  // The branch codes are added and saved before the batch that prices them. The ASSERTs stop
  // SetUp, so a later test never runs on a half-built budget.
  void SetUp() override {
    BudgetTest::SetUp();
    BudgetWorld& w = world();
    ceiling = w.gc.add(w.top, "吊顶");
    frame = w.gc.add(ceiling, "龙骨");
    mainFrame = w.gc.add(frame, "主龙骨");
    sideFrame = w.gc.add(frame, "次龙骨");
    panel = w.gc.add(frame, "面板<i>");
    ASSERT_TRUE(w.gc.save(budget(), "gc"));
    // The 找平, 墙面 and 次龙骨 items are priced 0 so that the summary has zero items to drop. The inlay
    // parameters carry surrounding spaces, and the summary still reads 长度米 as 100. The ys_fy2
    // update comes last, so it doubles amounts that are already set.
    TextList rows = {w.itemRow(w.tiling, 1, "100.50"),        w.itemRow(w.levelling, 1, "0"),
                     w.itemRow(w.inlay, 1, "30"),             w.itemRow(w.wall, 1, "0"),
                     w.itemRow(w.management, 1, "5", "乙供"), w.itemRow(w.otherFee, 1, "7", "甲供"),
                     w.itemRow(mainFrame, 1, "40"),           w.itemRow(sideFrame, 1, "0"),
                     w.itemRow(panel, 1, "10"),
                     params(w.tiling, "面积=12.50,高度=3"),   params(w.inlay, " 长度米=100,宽度=2 "),
                     params(mainFrame, "米=7"),               "update b_ys_fyb set ys_fy2=2*ys_fy"};
    ASSERT_TRUE(budget().executeBatch(rows));
  }

  // Sets the parameter text gzlcs on every fee row with this code. Both the text and the code go
  // through sqlQuote.
  static std::string params(const std::string& code, const std::string& text) {
    return "update b_ys_fyb set gzlcs=" + sqlQuote(text) + " where gcdm=" + sqlQuote(code);
  }

  // The fields are positional: year, budget, category, class, fee column and supply filter. An
  // empty supply filter selects every item, which is why the first case below totals 192.50.
  static ReportRequest request(const std::string& fymc = "ys_fy", const std::string& gylb = "") {
    return {BudgetWorld::kYear, BudgetWorld::kBudget, BudgetWorld::kCategory, BudgetWorld::kClass, fymc, gylb};
  }

  // The same request as form fields, keyed by the upper-case names that ReportRequest::fromForm
  // reads. GYLB is left empty.
  static FieldMap form(const std::string& fymc = "ys_fy") {
    return {{"YSNF", BudgetWorld::kYear}, {"LIST", BudgetWorld::kBudget}, {"YSLB", BudgetWorld::kCategory},
            {"GC1", BudgetWorld::kClass}, {"FYMC", fymc},                  {"GYLB", ""}};
  }

  ReportYS reports() { return ReportYS(budget()); }

  // "label text amount basis quantity" per row.
  static std::vector<std::string> lines(const SummaryReport& report) {
    std::vector<std::string> out;
    for (const SummaryRow& row : report.rows)
      out.push_back(row.label + " " + row.text + " " + format2(row.amount) + " " + row.basis + " " + row.quantity);
    return out;
  }

  std::string ceiling, frame, mainFrame, sideFrame, panel;
};

}  // namespace

// 找平, 墙面 and 次龙骨 are zero, so they drop out and the next sibling takes the next number: 面板<i> is
// 2, not 3. The group sums are 130.50 = 100.50 + 30, 12 = 5 + 7 and 50 = 40 + 10, and the total is
// 130.50 + 12 + 50 = 192.50. The quantities 12.5, 100 and 7 come from the 面积, 长度米 and 米
// parameters.
TEST_F(ReportTest, SummarySkipsZeroItemsAndNumbersEachLevelWithoutGaps) {
  SummaryReport report = reports().summary(request());
  std::vector<std::string> expected = {
      "一 地面 130.50  ",          "(一) 铺贴 100.50 元/m2 12.5", "(二) 拼花 30.00 元/m 100",
      "二 费率 12.00  ",           "(一) 管理费 5.00  ",          "(二) 其他费(甲供) 7.00  ",
      "三 吊顶 50.00  ",           "(一) 龙骨 50.00  ",           "1 主龙骨 40.00  7",
      "2 面板<i> 10.00  ",
  };
  EXPECT_EQ(lines(report), expected);
  EXPECT_EQ(format2(report.total), "192.50");
  EXPECT_EQ(report.rows[0].level, 2);
  EXPECT_EQ(report.rows[8].level, 4);
}

// ys_fy2 doubles 192.50 to 385.00. 乙方 leaves out the 7 of the 甲供 item, giving 185.50 and nine
// rows. A supply that no item has gives no rows, and format2 prints that zero total as "0".
TEST_F(ReportTest, SummaryAddsUpTheChosenColumnUnderTheSupplyFilter) {
  struct Case {
    const char* fymc;
    const char* gylb;
    const char* total;
    std::size_t rows;
  };
  const Case cases[] = {
      {"ys_fy", "", "192.50", 10},   {"ys_fy2", "", "385.00", 10}, {"ys_fy", "乙方", "185.50", 9},
      {"ys_fy", "甲供", "7.00", 2},  {"ys_fy", "乙供", "5.00", 2}, {"ys_fy", "无此类", "0", 0},
  };
  for (const Case& c : cases) {
    SummaryReport report = reports().summary(request(c.fymc, c.gylb));
    EXPECT_EQ(format2(report.total), c.total) << c.fymc << " " << c.gylb;
    EXPECT_EQ(report.rows.size(), c.rows) << c.fymc << " " << c.gylb;
  }
  // With only one group left, 费率 is renumbered 一 and its single item is (一).
  SummaryReport client = reports().summary(request("ys_fy", "甲供"));
  ASSERT_EQ(client.rows.size(), 2u);
  EXPECT_EQ(client.rows[0].label + client.rows[0].text, "一费率");
  EXPECT_EQ(client.rows[1].label + client.rows[1].text, "(一)其他费(甲供)");
}

// The second argument of check selects the summary (true) or category (false) rules. Only the
// exact lower-case names ys_fy and ys_fy2 pass as a summary fee column. The category check ignores
// FYMC, but both checks refuse an empty YSNF, LIST or GC1.
TEST_F(ReportTest, OnlyTheTwoFeeColumnsAndFilledFieldsAreAccepted) {
  struct Case {
    const char* field;
    const char* value;
    ReportStatus summary;
    ReportStatus categories;
  };
  const Case cases[] = {
      {"FYMC", "ys_fy", ReportStatus::Done, ReportStatus::Done},
      {"FYMC", "ys_fy2", ReportStatus::Done, ReportStatus::Done},
      {"FYMC", "fy", ReportStatus::BadFeeColumn, ReportStatus::Done},
      {"FYMC", "YS_FY", ReportStatus::BadFeeColumn, ReportStatus::Done},
      {"FYMC", "ys_fy) from b_ys_fyb union select sum(yscs", ReportStatus::BadFeeColumn, ReportStatus::Done},
      {"FYMC", "", ReportStatus::BadFeeColumn, ReportStatus::Done},
      {"YSNF", "", ReportStatus::EmptyField, ReportStatus::EmptyField},
      {"LIST", "", ReportStatus::EmptyField, ReportStatus::EmptyField},
      {"GC1", "", ReportStatus::EmptyField, ReportStatus::EmptyField},
  };
  for (const Case& c : cases) {
    FieldMap fields = form();
    fields[c.field] = c.value;
    ReportRequest asked = ReportRequest::fromForm(fields);
    EXPECT_EQ(ReportYS::check(asked, true), c.summary) << c.field << "=" << c.value;
    EXPECT_EQ(ReportYS::check(asked, false), c.categories) << c.field << "=" << c.value;
  }
  EXPECT_EQ(reportMessage(ReportStatus::EmptyField), "不能有空值，请重新输入或选择...");
  // A refused fee column yields no rows, rather than a query on that column.
  EXPECT_TRUE(reports().summary(request("fy")).rows.empty());
}

// A fee column carrying a statement is refused before 1.htm is written. An accepted request writes
// 1.htm, with the 面板<i> text escaped and the <rpA> marker replaced, and 1.xlsx, whose "PK" start
// is the zip signature of an xlsx workbook. Without a template in the directory, the page carries
// print styles.
TEST_F(ReportTest, SummaryIsWrittenEscapedWithItsWorkbookAndRefusedWithoutFiles) {
  const std::string dir = dir_.path();
  ReportOutcome refused = reports().rpA(form("ys_fy;drop table b_djb"), dir);
  EXPECT_EQ(refused.status, ReportStatus::BadFeeColumn);
  EXPECT_FALSE(std::filesystem::exists(dir + "/1.htm"));

  ReportOutcome done = reports().rpA(form(), dir);
  ASSERT_EQ(done.status, ReportStatus::Done);
  EXPECT_EQ(done.page, "1.htm");
  std::string html = readTextFile(dir + "/1.htm");
  EXPECT_NE(html.find("面板&lt;i&gt;"), std::string::npos);
  EXPECT_EQ(html.find("面板<i>"), std::string::npos);
  EXPECT_NE(html.find("<b>合  计</b>"), std::string::npos);
  EXPECT_NE(html.find("<b>一</b></td><td class=xl53 style='border-top:none;border-left:none'><b>地面</b>"),
            std::string::npos);
  EXPECT_NE(html.find("<p align=center>元/m2</p>"), std::string::npos);
  EXPECT_NE(html.find("样板预算"), std::string::npos);
  EXPECT_EQ(html.find("<rpA>"), std::string::npos);
  EXPECT_NE(html.find("@media print"), std::string::npos);
  std::string workbook = readTextFile(dir + "/1.xlsx");
  EXPECT_EQ(workbook.substr(0, 2), "PK");
}

// A ys_rpAA.htm in the working directory replaces the default page. Every <ysmc> is filled, not
// only the first, and the rows go where <rpA> stood. rfind(…, 0) == 0 tests that the page starts
// with the text.
TEST_F(ReportTest, ATemplateInTheWorkingDirectoryWins) {
  const std::string dir = dir_.path();
  writeTextFile(dir + "/ys_rpAA.htm", "<p><ysnf>|<yslb>|<ysmc>|<ysmc></p><table><rpA></table>");
  ASSERT_EQ(reports().rpA(form(), dir).status, ReportStatus::Done);
  std::string html = readTextFile(dir + "/1.htm");
  EXPECT_EQ(html.rfind("<p>2026|预算|样板预算|样板预算</p><table><tr height=29", 0), 0u) << html;
  EXPECT_EQ(html.find("@media print"), std::string::npos);
}

// Levels 2 and 3 use Chinese numerals, with and without parentheses, up to 五十 (index 49). Levels 4
// and 5 use digits, and levels 6 and 7 use letters that continue as two letters (26 → aa, 52 → ba)
// up to index 55. Past each list, the label is the plain number index + 1, so index 50 gives "51".
TEST(OutlineLabel, EachLevelHasItsListAndContinuesWithPlainNumbers) {
  struct Case {
    int level;
    int index;
    const char* label;
  };
  const Case cases[] = {
      {2, 0, "一"},   {2, 9, "十"},     {2, 10, "十一"}, {2, 19, "二十"}, {2, 20, "二十一"}, {2, 49, "五十"},
      {2, 50, "51"},  {3, 0, "(一)"},   {3, 49, "(五十)"}, {3, 50, "51"}, {4, 0, "1"},       {4, 49, "50"},
      {4, 50, "51"},  {5, 0, "(1)"},    {5, 50, "51"},   {6, 0, "a"},     {6, 25, "z"},      {6, 26, "aa"},
      {6, 51, "az"},  {6, 52, "ba"},    {6, 55, "bd"},   {6, 56, "57"},   {7, 27, "(ab)"},   {7, 56, "57"},
  };
  for (const Case& c : cases) EXPECT_EQ(outlineLabel(c.level, c.index), c.label) << c.level << "/" << c.index;
}

// Fee items of the category report, with the levels 4 … 9 each sum selects on.
class CategoryReportTest : public BudgetTest {
 protected:
  // levels fills gc4 to gc9 in that order. A single space marks a level that the item does not
  // have.
  struct Item {
    const char* code;
    const char* amount;
    const char* supply;
    const char* levels[6];  // gc4 … gc9
  };

  // Every row gets year 2026, category 预算 and revision 1. yfdw3 always contains angle brackets, so
  // marker 2 shows the escaping. The amount is written unquoted, as a number.
  std::string itemSql(const Item& item, const std::string& ysmc = BudgetWorld::kBudget,
                      const std::string& gc1 = BudgetWorld::kClass) {
    std::string sql = "insert into b_ys_fyb (ysnf,yslb,ysmc,gcdm,yscs,gc1,gc4,gc5,gc6,gc7,gc8,gc9,gylb,yfdw3,ys_fy) "
                      "values ('2026','预算'," + sqlQuote(ysmc) + "," + sqlQuote(item.code) + ",1," + sqlQuote(gc1);
    for (const char* level : item.levels) sql += "," + sqlQuote(level);
    return sql + "," + sqlQuote(item.supply) + ",'乙三<单位>'," + item.amount + ")";
  }

  // The fee column is left empty, which the category check accepts. The texts come back indexed by
  // marker number.
  std::vector<std::string> texts() {
    ReportRequest asked{"2026", BudgetWorld::kBudget, "预算", BudgetWorld::kClass, "", "乙方"};
    return categoryTexts(ReportYS(budget()).categories(asked));
  }
};

// A copy of A under another budget and a row under another class are added, and neither reaches
// the sums. A counts once, as the 100 at markers 9 and 11 shows. Amounts print with two decimals,
// but a sum with no rows prints "0", as markers 6 and 34 show.
TEST_F(CategoryReportTest, EachSumAndDerivedValueFillsItsMarker) {
  const Item items[] = {
      {"A", "100", " ", {"直接费", " ", " ", " ", "人工费", "技工"}},
      {"B", "50", "乙供", {"材料费", " ", " ", "辅助材料费", "材料", " "}},
      {"C", "30", "甲供", {"直接费", " ", " ", " ", "机械", " "}},
      {"D", "20", " ", {"直接费", "措施费", "夜间施工增加费", " ", " ", " "}},
      {"E", "10", " ", {"直接费", " ", " ", " ", "仪表", " "}},
      {"F", "15", " ", {"间接费", "规费", "社会保障费", " ", " ", " "}},
      {"G", "8", " ", {"利润", " ", " ", " ", " ", " "}},
      {"H", "5.55", " ", {"税金", " ", " ", " ", " ", " "}},
      {"I", "2", " ", {"直接费", " ", "工程车俩使用费", " ", " ", " "}},
      {"J", "1", " ", {"直接费", " ", " ", " ", " ", "普工"}},
  };
  TextList rows;
  for (const Item& item : items) rows.push_back(itemSql(item));
  rows.push_back(itemSql(items[0], "别的预算"));
  Item otherClass = items[0];
  otherClass.code = "Z";
  rows.push_back(itemSql(otherClass, BudgetWorld::kBudget, "别的工程"));
  ASSERT_TRUE(budget().executeBatch(rows));

  std::vector<std::string> values = texts();
  ASSERT_EQ(values.size(), kCategoryValues);
  // DIRECT = A + B (乙供) + D + E + I + J; C is client-supplied.
  struct Case {
    std::size_t marker;
    const char* text;
  };
  const Case cases[] = {
      {0, "样板预算"}, {1, "装饰工程"}, {2, "乙三&lt;单位&gt;"},
      {3, "211.55"},   // TOTAL = 183 + 15 + 8 + 5.55
      {4, "20.00"},    {5, "183.00"},  {7, "163.00"},  // WORKS = DIRECT - MEASURES
      {9, "100.00"},   {11, "100.00"}, {13, "1.00"},
      {15, "23.00"},   // MATERIALS = 163 - 100 - 30 - 10
      {17, "-27.00"},  // MAIN_MATERIALS = MATERIALS - AUXILIARY, with its sign
      {19, "50.00"},   {21, "30.00"},  {22, "15.00"},  {23, "10.00"}, {24, "15.00"}, {25, "20.00"},
      {28, "15.00"},   {36, "8.00"},   {38, "5.55"},   {39, "2.00"},  {6, "0"},      {34, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(values[c.marker], c.text) << "<xx-" << c.marker << ">";
}

// In an empty budget, marker 2 is blank and every amount marker prints "0".
TEST_F(CategoryReportTest, AnEmptyBudgetPrintsZerosAndMarkersNeverMatchInsideLongerOnes) {
  std::vector<std::string> values = texts();
  EXPECT_EQ(values[2], "");
  for (std::size_t i = kFirstAmount; i < kCategoryValues; ++i) EXPECT_EQ(values[i], "0") << i;

  ASSERT_TRUE(budget().executeBatch({itemSql({"A", "12", " ", {"直接费", " ", " ", " ", "人工费", " "}})}));
  const std::string dir = dir_.path();
  // The template holds <xx-1> next to <xx-10>. The output 装饰工程|0 shows that <xx-10> gets its own
  // value and is not read as <xx-1> followed by "0". <xx-40> has no value, so it stays in the page
  // unchanged.
  writeTextFile(dir + "/ys_rp2.htm", "<xx-1>|<xx-10>|<xx-9>|<xx-5>|<xx-40>");
  // rp2 is given no FYMC or GYLB field at all and still succeeds.
  FieldMap fields{{"YSNF", "2026"}, {"LIST", BudgetWorld::kBudget}, {"YSLB", "预算"}, {"GC1", BudgetWorld::kClass}};
  ReportOutcome done = ReportYS(budget()).rp2(fields, dir);
  ASSERT_EQ(done.status, ReportStatus::Done);
  EXPECT_EQ(done.page, "2.htm");
  std::string html = readTextFile(dir + "/2.htm");
  EXPECT_EQ(html.rfind("装饰工程|0|12.00|12.00|<xx-40>", 0), 0u) << html;
  EXPECT_EQ(readTextFile(dir + "/2.xlsx").substr(0, 2), "PK");
}

}  // namespace qw::test
