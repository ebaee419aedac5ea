/*
 * Checks QuotaTables, which loads a sheet (xlsx or CSV) into a quota table of the quota database.
 * createQuotaTable makes or replaces the table, with column names derived from the titles through
 * columnName, and records the titles and kinds in b_data_dic2. importRows replaces only the rows
 * of a table made that way. The titles and kinds passed in must match the sheet's header row and,
 * for importRows, the stored table. Every refusal reports a status, a 1-based sheet row and
 * column, and a message, and leaves the previous table, rows and dictionary entries untouched.
 */
#include <gtest/gtest.h>

#include <string>

#include "store/QuotaTables.h"
#include "store/TextTools.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/WorkbookFixture.h"

namespace qw::test {
namespace {

// Seven titles make a key of the first three columns, since the key is every column but the last
// four (7 - 4 = 3).
const TextList kTitles = {"材质", "等级", "面积", "单价", "人工", "单位", "说明"};
const TextList kKinds = {"char", "char", "num", "num", "num", "char", "char"};

std::vector<SheetCell> titleRow() {
  std::vector<SheetCell> row;
  // Each title string converts into a text SheetCell, giving the header row the sheet must start
  // with.
  for (const std::string& title : kTitles) row.push_back(title);
  return row;
}

class QuotaTablesTest : public StoreFixture {
 protected:
  void SetUp() override { openQuota(); }

  // EXPECT rather than ASSERT lets a failed write still return the path, so the import under test
  // reports the missing file.
  std::string workbook(const std::string& name, const SheetRows& rows) {
    std::string path = dir() + "/" + name;
    EXPECT_TRUE(writeXlsx(path, rows));
    return path;
  }
  // The second data row stops one cell short, so its last column is read as NULL, and the third
  // has an empty key cell, a six-decimal price and quotes inside a text.
  std::string goodWorkbook() {
    return workbook("good.xlsx", {titleRow(),
                                  {text("瓷砖"), text("一级"), 10.0, 1250.5, 30.0, text("m2"), text("甲供")},
                                  {text("瓷砖"), text("二级"), 10.0, 99.0, 20.0, text("m2")},
                                  {text("木材"), SheetEmpty{}, 20.25, 0.000001, 1.0, text("m3"), text("含 '引号'")}});
  }
  std::string column(const std::string& title) { return QuotaTables::columnName(title); }
  ResultTable rows(const std::string& table) {
    // Ordering by the first two columns fixes the row order. The result's element 0 holds the
    // column header, which is why three imported rows give four elements.
    return db().query("select " + column("材质") + "," + column("等级") + "," + column("面积") + "," + column("单价") +
                      "," + column("说明") + " from " + table + " order by 1, 2");
  }
  ResultTable dictionary(const std::string& table) {
    // The dictionary rows of one table, ordered by title, let a test compare them before and after
    // a refused import.
    return db().query("select field_name, field_china, field_type from b_data_dic2 where table_name='" + table +
                      "' order by field_china");
  }

  QuotaTables tables() { return QuotaTables(db()); }
};

TEST_F(QuotaTablesTest, CreateMakesTableDictionaryAndRows) {
  QuotaImportResult result = tables().createQuotaTable("DJ0101", kTitles, kKinds, goodWorkbook());
  ASSERT_TRUE(result.ok()) << quotaImportMessage(result);
  EXPECT_EQ(result.rows, 3);
  // The derived name is compared as a fixed text, so any change to columnName breaks existing
  // tables and this line together.
  EXPECT_EQ(column("abc"), "F3cd24fb0d6963f7d") << "lower-case digits, as the dictionary stores them";
  ResultTable stored = rows("DJ0101");
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(stored[1], (TextList{"木材", "", "20.250000", "0.000001", "含 '引号'"})) << "an empty key text stays empty";
  EXPECT_EQ(stored[2], (TextList{"瓷砖", "一级", "10.000000", "1250.500000", "甲供"}));
  EXPECT_EQ(stored[3], (TextList{"瓷砖", "二级", "10.000000", "99.000000", ""})) << "an empty last cell is NULL";
  EXPECT_EQ(db().getFieldTitles("DJ0101").size(), 7u);
  // getFieldTypes is keyed by the upper-cased column name, matching how the engine reports
  // unquoted identifiers.
  EXPECT_EQ(db().getFieldTypes("DJ0101")[toUpper(column("面积"))], "num");
  // isQuotaTable is expected to accept the lower-case form of a created name.
  EXPECT_TRUE(tables().isQuotaTable("dj0101"));
  // This insert repeats the key ('瓷砖', '一级', 10) of an imported row, so the unique key must refuse
  // it.
  EXPECT_FALSE(db().execute("insert into DJ0101 (" + column("材质") + "," + column("等级") + "," + column("面积") + "," +
                            column("单价") + "," + column("人工") + "," + column("单位") + ") values ('瓷砖','一级',10,1,1,'x')"))
      << "the key is every column but the last four";
}

TEST_F(QuotaTablesTest, CreateAgainReplacesTableAndDictionary) {
  ASSERT_TRUE(tables().createQuotaTable("DJ0101", kTitles, kKinds, goodWorkbook()).ok());
  TextList titles = {"类别", "面积", "厚度", "单价", "人工", "编号"};
  TextList kinds = {"char", "num", "num", "num", "char", "char"};
  std::string path = dir() + "/other.csv";
  // A CSV with CRLF line ends is accepted like a workbook, and its six columns replace the earlier
  // seven.
  writeBytes(path, "类别,面积,厚度,单价,人工,编号\r\n墙面,1,2,3,4,A\r\n");
  QuotaImportResult result = tables().createQuotaTable("DJ0101", titles, kinds, path);
  ASSERT_TRUE(result.ok()) << quotaImportMessage(result);
  // One row and six titles show both the rows and the dictionary entries of the first import were
  // replaced, not merged.
  EXPECT_EQ(db().getValue("select count(*) from DJ0101"), "1");
  EXPECT_EQ(db().getFieldTitles("DJ0101").size(), 6u);
  EXPECT_EQ(db().getFieldTitles("DJ0101")[toUpper(column("类别"))], "类别");
}

// Every refusal leaves the table that was there, its rows and its dictionary.
TEST_F(QuotaTablesTest, RefusedWorkbookLeavesTheOldTable) {
  ASSERT_TRUE(tables().createQuotaTable("DJ0101", kTitles, kKinds, goodWorkbook()).ok());
  ResultTable before = rows("DJ0101");
  ResultTable dictionaryBefore = dictionary("DJ0101");
  auto good = [](const char* material) {
    return std::vector<SheetCell>{text(material), text("一级"), 10.0, 1.0, 1.0, text("m2"), text("x")};
  };
  struct Case {
    const char* name;
    SheetRows sheet;
    TextList titles, kinds;
    QuotaImportStatus status;
    // Row and column are 1-based positions in the sheet, the header being row 1; 0 means the case
    // does not check that position.
    long row;
    int column;
  };
  std::vector<SheetCell> duplicateTitles = titleRow();
  // The fifth title repeats the third, so the refusal points at column 5.
  duplicateTitles[4] = text("面积");
  std::vector<SheetCell> emptyTitle = titleRow();
  emptyTitle[1] = SheetEmpty{};
  std::vector<SheetCell> barTitle = titleRow();
  // The titles passed in carry the same bar, so the sheet and the titles agree and only the
  // separator check can fail.
  barTitle[0] = text("材|质");
  TextList barTitles = kTitles;
  barTitles[0] = "材|质";
  // Four columns leave no key column once the last four are taken out.
  TextList fewTitles(kTitles.begin(), kTitles.begin() + 4), fewKinds(kKinds.begin(), kKinds.begin() + 4);
  TextList dateKinds = kKinds;
  dateKinds[2] = "date";
  const Case cases[] = {
      {"comma", {titleRow(), good("a"), {text("b"), text("1,5"), 1.0, 1.0, 1.0, text("m"), text("x")}},
       kTitles, kKinds, QuotaImportStatus::WorkbookFailed, 0, 0},
      {"text in a number column", {titleRow(), good("a"), {}, {text("b"), text("一级"), text("十"), 1.0, 1.0, text("m")}},
       kTitles, kKinds, QuotaImportStatus::NotANumber, 4, 3},
      {"empty number in a key column", {titleRow(), {text("b"), text("一级"), SheetEmpty{}, 1.0, 1.0, text("m")}},
       kTitles, kKinds, QuotaImportStatus::NotANumber, 2, 3},
      {"eleven integer digits", {titleRow(), {text("b"), text("一级"), 12345678901.0, 1.0, 1.0, text("m")}},
       kTitles, kKinds, QuotaImportStatus::NotANumber, 2, 3},
      {"same key twice", {titleRow(), good("a"), good("b"), good("a")}, kTitles, kKinds,
       QuotaImportStatus::DuplicateKey, 4, 1},
      {"key differs only by trailing blanks", {titleRow(), good("a"), good("a  ")}, kTitles, kKinds,
       QuotaImportStatus::DuplicateKey, 3, 1},
      {"text too long", {titleRow(), good(std::string(101, 'x').c_str())}, kTitles, kKinds,
       QuotaImportStatus::TooLong, 2, 1},
      {"value without a title", {titleRow(), {text("a"), text("b"), 1.0, 1.0, 1.0, text("m"), text("x"), text("y")}},
       kTitles, kKinds, QuotaImportStatus::OutsideTitles, 2, 8},
      {"repeated title", {duplicateTitles, good("a")}, kTitles, kKinds, QuotaImportStatus::DuplicateTitle, 1, 5},
      {"empty title", {emptyTitle, good("a")}, kTitles, kKinds, QuotaImportStatus::EmptyTitle, 1, 2},
      {"separator in a title", {barTitle, good("a")}, barTitles, kKinds, QuotaImportStatus::BadTitle, 1, 1},
      {"titles not the sheet's", {titleRow(), good("a")}, TextList{"a", "b", "c", "d", "e", "f", "g"}, kKinds,
       QuotaImportStatus::TitlesDiffer, 1, 1},
      {"four columns", {titleRow(), good("a")}, fewTitles, fewKinds, QuotaImportStatus::TooFewColumns, 0, 0},
      {"unknown kind", {titleRow(), good("a")}, kTitles, dateKinds, QuotaImportStatus::BadKind, 0, 3},
      {"nothing in the sheet", {}, kTitles, kKinds, QuotaImportStatus::NoTitleRow, 0, 0},
  };
  for (const Case& test : cases) {
    // Each sheet is named after its case index, so the comma case is bad-0.xlsx, reused below to
    // read its workbook details.
    std::string path = workbook(std::string("bad-") + std::to_string(&test - cases) + ".xlsx", test.sheet);
    // Both entry points must refuse each sheet in the same way and leave the same table behind.
    for (bool replaceTable : {true, false}) {
      QuotaImportResult result = replaceTable ? tables().createQuotaTable("DJ0101", test.titles, test.kinds, path)
                                              : tables().importRows("DJ0101", test.titles, test.kinds, path);
      EXPECT_EQ(result.status, test.status) << test.name << ": " << quotaImportMessage(result);
      // Position checks are skipped for cases whose expected row or column is 0.
      if (test.row) {
        EXPECT_EQ(result.row, test.row) << test.name;
      }
      if (test.column) {
        EXPECT_EQ(result.column, test.column) << test.name;
      }
      EXPECT_FALSE(quotaImportMessage(result).empty()) << test.name;
      EXPECT_EQ(rows("DJ0101"), before) << test.name;
      EXPECT_EQ(dictionary("DJ0101"), dictionaryBefore) << test.name;
    }
  }
  // The comma case fails as WorkbookFailed. The reader's own status carries the cell: "1,5" sits
  // in the third sheet row, second column.
  QuotaImportResult comma = tables().createQuotaTable("DJ0101", kTitles, kKinds, dir() + "/bad-0.xlsx");
  EXPECT_EQ(comma.workbook.status, WorkbookStatus::CommaInCell);
  EXPECT_EQ(comma.workbook.row, 3);
  EXPECT_EQ(comma.workbook.column, 2);
  // The message is expected to name that same row and column.
  EXPECT_NE(quotaImportMessage(comma).find("第 3 行第 2 列"), std::string::npos) << quotaImportMessage(comma);
}

TEST_F(QuotaTablesTest, LayoutTheEngineRefusesLeavesTheOldTable) {
  ASSERT_TRUE(tables().createQuotaTable("DJ0101", kTitles, kKinds, goodWorkbook()).ok());
  ResultTable before = rows("DJ0101");
  // Nine text key columns make a key longer than the engine's index allows.
  TextList titles, kinds;
  std::vector<SheetCell> header, row;
  for (int i = 0; i < 13; ++i) {
    titles.push_back("T" + std::to_string(i));
    kinds.push_back("char");
    header.push_back(titles.back());
    row.push_back(text("v"));
  }
  QuotaImportResult result =
      tables().createQuotaTable("DJ0101", titles, kinds, workbook("wide.xlsx", {header, row}));
  EXPECT_EQ(result.status, QuotaImportStatus::DatabaseFailed);
  EXPECT_EQ(rows("DJ0101"), before);
  // Seven titles remain, so the dictionary of the old table was kept along with its rows.
  EXPECT_EQ(db().getFieldTitles("DJ0101").size(), 7u);
}

TEST_F(QuotaTablesTest, TableNamesMustBeQuotaTables) {
  run("create table plain_t (a varchar(10))");
  struct Case {
    std::string name;
    QuotaImportStatus status;
  };
  // Refused names include application tables, an engine system table, SQL text, the empty name and
  // a 29-character name. The existing plain_t is refused only because it is not a quota table.
  const Case cases[] = {
      {"b_xml", QuotaImportStatus::BadTableName},
      {"B_DATA_DIC2", QuotaImportStatus::BadTableName},
      {"RDB$RELATIONS", QuotaImportStatus::BadTableName},
      {"DJ01; drop table b_xml", QuotaImportStatus::BadTableName},
      {"", QuotaImportStatus::BadTableName},
      {std::string(29, 'D'), QuotaImportStatus::BadTableName},
      {"plain_t", QuotaImportStatus::NotAQuotaTable},
  };
  std::string path = goodWorkbook();
  for (const Case& test : cases) {
    EXPECT_EQ(tables().createQuotaTable(test.name, kTitles, kKinds, path).status, test.status) << test.name;
    EXPECT_EQ(tables().importRows(test.name, kTitles, kKinds, path).status, test.status) << test.name;
  }
  // A well-formed name that was never created is not a quota table for importRows.
  EXPECT_EQ(tables().importRows("DJ9999", kTitles, kKinds, path).status, QuotaImportStatus::NotAQuotaTable)
      << "rows go only into a table that was imported";
  // b_xml must stay empty after every refused call.
  EXPECT_EQ(db().getValue("select count(*) from b_xml"), "0");
}

TEST_F(QuotaTablesTest, ImportRowsReplacesEveryRowInOneTransaction) {
  ASSERT_TRUE(tables().createQuotaTable("DJ0101", kTitles, kKinds, goodWorkbook()).ok());
  std::string path = dir() + "/again.csv";
  // The empty cell after the last comma is stored as NULL and read back as an empty text.
  writeBytes(path, "材质,等级,面积,单价,人工,单位,说明\r\n石材,特级,5,7.5,1,m2,\r\n");
  QuotaImportResult result = tables().importRows("DJ0101", kTitles, kKinds, path);
  ASSERT_TRUE(result.ok()) << quotaImportMessage(result);
  // Element 0 is the header row; the three earlier rows are gone and only the CSV row remains.
  EXPECT_EQ(rows("DJ0101"), (ResultTable{rows("DJ0101")[0], {"石材", "特级", "5.000000", "7.500000", ""}}));

  TextList otherKinds = kKinds;
  // Changing the kind of the sixth column alone must fail as TitlesDiffer, so importRows compares
  // kinds with the stored table as well as titles.
  otherKinds[5] = "num";
  EXPECT_EQ(tables().importRows("DJ0101", kTitles, otherKinds, path).status, QuotaImportStatus::TitlesDiffer)
      << "the kinds must be the table's";
}

}  // namespace
}  // namespace qw::test
