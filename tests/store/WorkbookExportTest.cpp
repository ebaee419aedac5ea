/*
 * Exercises exportToExcel, which runs a listing query against the quota database and writes an
 * HTML page and a workbook into the working directory. The fixture opens the quota database and
 * imports a small CSV as table DJ0101. The CSV has an upper-case and a lower-case grade and a
 * value holding markup characters. With it the tests check titles, cell classes, escaping,
 * filtering by the query and the refusal of other statements.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "store/QuotaTables.h"
#include "store/TextTools.h"
#include "store/Workbook.h"
#include "store/WorkbookExport.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/WorkbookFixture.h"

namespace qw::test {
namespace {

class WorkbookExportTest : public StoreFixture {
 protected:
  void SetUp() override {
    openQuota();
    std::string path = dir() + "/source.csv";
    writeBytes(path,
               "材质,等级,面积,单价,人工,单位,说明\r\n"
               "瓷砖,abc,10,1250.5,3,m2,<b>粗体</b> & '引号'\r\n"
               "木材,ABC,20,7,1,m3,\r\n");
    TextList titles = {"材质", "等级", "面积", "单价", "人工", "单位", "说明"};
    TextList kinds = {"char", "char", "num", "num", "num", "char", "char"};
    // Stored column names differ from the titles, which is why column() maps a title through
    // QuotaTables::columnName before it goes into a query.
    QuotaImportResult result = QuotaTables(db()).createQuotaTable("DJ0101", titles, kinds, path);
    ASSERT_TRUE(result.ok()) << quotaImportMessage(result);
  }
  std::string page() { return readTextFile(dir() + "/" + kExportPage); }
  std::string column(const std::string& title) { return QuotaTables::columnName(title); }
};

TEST_F(WorkbookExportTest, WorksheetWithTitlesClassesAndEscapedValues) {
  // Ordering by 面积 puts the row with area 10 first, so 瓷砖 is row 1 and carries the price 1250.5.
  ASSERT_TRUE(exportToExcel(db(), "select * from DJ0101 order by " + column("面积"), dir()));
  std::string html = page();
  for (const char* style : {".xl24", ".xl26", ".xl27", ".xl28"})
    EXPECT_NE(html.find(style), std::string::npos) << "the compiled-in head defines " << style;
  EXPECT_NE(html.find("<TD class=xl24>材质</TD><TD class=xl24>等级</TD>"), std::string::npos)
      << "engine column names shown as their titles";
  EXPECT_NE(html.find("height=31>序号</TD>"), std::string::npos);
  // A leading 序号 column numbers the rows from 1, before the table's own columns.
  EXPECT_NE(html.find("align=center height=31>1</TD><TD   class=xl26 align=left >瓷砖</TD>"), std::string::npos);
  // Number cells carry x:num and six decimals, so 1250.5 becomes 1250.500000, while the workbook
  // read below stores 1250.5.
  EXPECT_NE(html.find("<TD  class=xl28 align=right x:num >1250.500000</TD>"), std::string::npos);
  EXPECT_NE(html.find("&lt;b&gt;粗体&lt;/b&gt; &amp; &#39;引号&#39;"), std::string::npos) << "values are escaped";
  EXPECT_EQ(html.find("<b>粗体"), std::string::npos);
  EXPECT_NE(html.find("<TD class=xl26></TD></TR>"), std::string::npos) << "an empty value";
  // The last 30 characters must be the closing tags, so nothing follows the table.
  EXPECT_EQ(html.substr(html.size() - 30), "</TBODY></TABLE></BODY></HTML>");

  WorkbookResult read;
  ResultTable sheet = readWorkbookRows(dir() + "/" + kExportWorkbook, read);
  ASSERT_TRUE(read.ok()) << workbookMessage(read);
  ASSERT_EQ(sheet.size(), 3u);
  EXPECT_EQ(sheet[0], (TextList{"序号", "材质", "等级", "面积", "单价", "人工", "单位", "说明"}));
  EXPECT_EQ(sheet[1][0], "1");
  EXPECT_EQ(sheet[1][4], "1250.5") << "numbers stored as numbers";
  // Column 7 is 说明, empty in row 2; the reader reports an empty last cell as a tab.
  EXPECT_EQ(sheet[2][7], "\t") << "an empty last value stays an empty cell";
}

TEST_F(WorkbookExportTest, QueryRunsAsWrittenWithTheListedColumns) {
  ASSERT_TRUE(exportToExcel(db(), "select " + column("等级") + "," + column("单价") + " from DJ0101 where " +
                                      column("等级") + "='abc'",
                            dir()));
  std::string html = page();
  EXPECT_NE(html.find("<TD class=xl24>等级</TD><TD class=xl24>单价</TD></TR>"), std::string::npos);
  // The where clause compares with 'abc' as written, so only the 瓷砖 row is listed and the ABC row
  // is not.
  EXPECT_NE(html.find(">abc</TD>"), std::string::npos) << "the lower-case text still matches";
  EXPECT_EQ(html.find(">ABC</TD>"), std::string::npos);
}

TEST_F(WorkbookExportTest, TemplateOfTheWorkingDirectoryWins) {
  // A template file in the working directory supplies the page head; the expected prefix shows its
  // line breaks are dropped.
  writeBytes(dir() + "/" + kExportTemplate, "<html>\n<body><table>\n");
  ASSERT_TRUE(exportToExcel(db(), "select * from DJ0101", dir()));
  EXPECT_EQ(page().rfind("<html><body><table><TBODY>", 0), 0u);
}

TEST_F(WorkbookExportTest, OnlyListingsOfDescribedTablesAreExported) {
  const char* refused[] = {
      "delete from DJ0101",
      "update DJ0101 set " "x=1",
      "select * from rdb$relations",
      "select * from b_xml",
      "select * from DJ0101; delete from DJ0101",
      "select 1 from rdb$database",
      "",
  };
  for (const char* sql : refused) {
    EXPECT_FALSE(exportToExcel(db(), sql, dir())) << sql;
    // A refused statement must leave no page behind either.
    EXPECT_FALSE(std::filesystem::exists(dir() + "/" + kExportPage)) << sql;
  }
  // Neither delete statement ran: both rows remain.
  EXPECT_EQ(db().getValue("select count(*) from DJ0101"), "2");
  // exportTableName takes the word after from, whatever the case of the keywords and the spacing.
  EXPECT_EQ(exportTableName("SELECT a, b  FROM b_ys_fyb where x=1"), "b_ys_fyb");
  EXPECT_EQ(exportTableName("select * from DJ0101"), "DJ0101");
}

}  // namespace
}  // namespace qw::test
