/*
 * Tests the workbook readers: the line rule that trims and drops cells, the printing of numbers,
 * error messages naming row and column, and reading .xlsx, .csv and .xls files into rows of text.
 * readWorkbook hands each row to a callback and reports a failure as a status with its row and
 * column. readWorkbookRows collects the rows into a table and returns none when the workbook is
 * refused. WorkbookFileTest gives each test a fresh directory, and its rows helper fails the test
 * on any reader error.
 */
#include <gtest/gtest.h>

#include <string>

#include "store/Workbook.h"
#include "tests/support/TestDir.h"
#include "tests/support/WorkbookFixture.h"

namespace qw::test {
namespace {

TEST(WorkbookLineRules, TrimBlankRowsAndTheTabOfAnEmptyLastCell) {
  struct Case {
    TextList cells;
    bool kept;
    TextList expected;
  };
  // kept says whether the line survives: a line whose cells are all blank, even one holding a tab,
  // is dropped. Leading spaces go from every cell and trailing spaces from the last. An empty or
  // blank last cell becomes a tab, while an empty middle cell stays empty.
  const Case cases[] = {
      {{"a", "b", ""}, true, {"a", "b", "\t"}},
      {{" a", "b  "}, true, {"a", "b"}},
      {{"a", "   "}, true, {"a", "\t"}},
      {{"  ", "x"}, true, {"", "x"}},
      {{"x"}, true, {"x"}},
      {{"a", "", "c"}, true, {"a", "", "c"}},
      {{" mid dle ", "b c"}, true, {"mid dle ", "b c"}},
      {{"", "", ""}, false, {}},
      {{"  "}, false, {}},
      {{"", "\t", " "}, false, {}},
  };
  for (const Case& test : cases) {
    // lineCells edits its argument in place, so each case works on a copy.
    TextList cells = test.cells;
    EXPECT_EQ(lineCells(cells), test.kept) << ::testing::PrintToString(test.cells);
    if (test.kept) {
      EXPECT_EQ(cells, test.expected) << ::testing::PrintToString(test.cells);
    }
  }
}

// sheetNumber prints a double with no exponent and no digit grouping, in its shortest form: 0.1 +
// 0.2 prints 0.3, and 1234567890123456789 is rounded to fifteen significant digits,
// 1234567890123460000.
TEST(WorkbookNumbers, ShownAsASheetShowsThemWithoutGrouping) {
  const std::pair<double, const char*> cases[] = {
      {1250.5, "1250.5"},      {3.0, "3"},          {-2.0, "-2"},
      {0.000012, "0.000012"},  {0.1 + 0.2, "0.3"},  {1e20, "100000000000000000000"},
      {123456789.125, "123456789.125"}, {0.0, "0"}, {-0.5, "-0.5"},
      {1234567890123456789.0, "1234567890123460000"},
  };
  for (const auto& [value, shown] : cases) EXPECT_EQ(sheetNumber(value), shown) << value;
}

TEST(WorkbookMessages, NameRowAndColumn) {
  EXPECT_EQ(columnLetters(1), "A");
  EXPECT_EQ(columnLetters(26), "Z");
  // Column letters count from 1 in base 26 with no zero digit: 28 is one full alphabet plus 2, so
  // AB.
  EXPECT_EQ(columnLetters(28), "AB");
  // The result holds status, row and column; the message shows row 3, column 2 and that column's
  // letter B.
  std::string message = workbookMessage({WorkbookStatus::CommaInCell, 3, 2});
  EXPECT_NE(message.find("第 3 行第 2 列（B 列）"), std::string::npos) << message;
  EXPECT_NE(message.find("逗号"), std::string::npos);
}

class WorkbookFileTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) { return dir_.path() + "/" + name; }
  // rows expects success, so tests of refused files call readWorkbook or readWorkbookRows
  // directly.
  ResultTable rows(const std::string& file) {
    WorkbookResult result;
    ResultTable table = readWorkbookRows(file, result);
    EXPECT_TRUE(result.ok()) << workbookMessage(result);
    return table;
  }

  TestDir dir_;
};

TEST_F(WorkbookFileTest, XlsxCellsOfEveryKind) {
  SheetRows sheet = {
      {text("名称"), text("单位"), text("价格"), text("日期"), text("有效")},
      {text("水泥砂浆"), SheetEmpty{}, 1250.5, SheetDate{2024, 3, 5}, SheetBool{true}},
      {},
      {text(" 石膏板"), text("m2"), 3.0, SheetDate{1999, 12, 31}, SheetBool{false}},
      {text("吊顶"), text("项"), 0.000012},
  };
  // Text stored inline and text in the shared table must read the same; the second sheet is
  // written both times and must never appear.
  for (bool inlineStrings : {false, true}) {
    std::string file = path(inlineStrings ? "inline.xlsx" : "shared.xlsx");
    ASSERT_TRUE(writeXlsx(file, sheet, inlineStrings, true));
    ResultTable table = rows(file);
    ASSERT_EQ(table.size(), 4u) << "the blank row is skipped; the second sheet is not read";
    EXPECT_EQ(table[0], (TextList{"名称", "单位", "价格", "日期", "有效"}));
    EXPECT_EQ(table[1], (TextList{"水泥砂浆", "", "1250.5", "2024-03-05", "TRUE"}));
    EXPECT_EQ(table[2], (TextList{"石膏板", "m2", "3", "1999-12-31", "FALSE"}));
    // The last row has only three cells, so columns 4 and 5 are padded by the line rule: an empty
    // middle cell, then a tab last.
    EXPECT_EQ(table[3], (TextList{"吊顶", "项", "0.000012", "", "\t"}))
        << "a short row is as wide as the sheet, its empty last cell a tab";
  }
}

TEST_F(WorkbookFileTest, XlsxCellWithACommaIsRefusedByRowAndColumn) {
  std::string file = path("comma.xlsx");
  ASSERT_TRUE(writeXlsx(file, {{text("a"), text("b")}, {}, {text("x"), text("1,5")}}));
  int seen = 0;
  // The callback counts rows and keeps going; only the failure position is checked.
  WorkbookResult result = readWorkbook(file, [&](long, TextList&) { return ++seen, true; });
  EXPECT_EQ(result.status, WorkbookStatus::CommaInCell);
  // Row 3 counts the empty sheet row between, so positions are sheet rows, not kept rows.
  EXPECT_EQ(result.row, 3);
  EXPECT_EQ(result.column, 2);
  WorkbookResult again;
  // A refused workbook yields no rows at all, not even the rows before the comma.
  EXPECT_TRUE(readWorkbookRows(file, again).empty()) << "no rows of a refused workbook";
}

TEST_F(WorkbookFileTest, XlsxTitlesOnlyReadTheFirstRow) {
  std::string file = path("titles.xlsx");
  ASSERT_TRUE(writeXlsx(file, {{text("名称"), text("单位"), text("价格")}, {text("x"), text("1,5")}}));
  WorkbookResult result;
  EXPECT_EQ(readWorkbookTitles(file, result), (TextList{"名称", "单位", "价格"}));
  // The second row holds a comma that a full read would refuse, so ok shows that reading stopped
  // after the titles.
  EXPECT_TRUE(result.ok()) << "a later row is never read";
}

TEST_F(WorkbookFileTest, CsvInUtf8WithAndWithoutByteOrderMark) {
  std::string body =
      "名称,单位,价格\r\n"
      "水泥砂浆,m2,1250.5\r\n"
      "\r\n"
      "   \r\n"
      ",,\r\n"
      "a,b,\r\n"
      "\"引号\"\"内\",\"多\n行\",3\n"
      "  last,x,y  ";
  // The blank, spaces-only and commas-only lines are dropped. A doubled quote inside quotes
  // becomes one and a quoted line break stays. The last line, with no line ending, is still read
  // and trimmed.
  ResultTable expected = {{"名称", "单位", "价格"},
                          {"水泥砂浆", "m2", "1250.5"},
                          {"a", "b", "\t"},
                          {"引号\"内", "多\n行", "3"},
                          {"last", "x", "y"}};
  writeBytes(path("plain.csv"), body);
  writeBytes(path("bom.csv"), "\xEF\xBB\xBF" + body);
  EXPECT_EQ(rows(path("plain.csv")), expected);
  EXPECT_EQ(rows(path("bom.csv")), expected);
}

TEST_F(WorkbookFileTest, CsvInGb18030IsConverted) {
  // 名称,单价 / 砂浆,12 in GB18030.
  writeBytes(path("gb.csv"), "\xC3\xFB\xB3\xC6,\xB5\xA5\xBC\xDB\r\n\xC9\xB0\xBD\xAC,12\r\n");
  EXPECT_EQ(rows(path("gb.csv")), (ResultTable{{"名称", "单价"}, {"砂浆", "12"}}));
}

TEST_F(WorkbookFileTest, CsvQuotedCommaIsRefusedByRowAndColumn) {
  writeBytes(path("comma.csv"), "a,b,c\r\n\r\nx,y,\"1,250\"\r\n");
  WorkbookResult result = readWorkbook(path("comma.csv"), [](long, TextList&) { return true; });
  EXPECT_EQ(result.status, WorkbookStatus::CommaInCell);
  // The quoted 1,250 stays one field and is refused at column 3 for its comma.
  EXPECT_EQ(result.row, 3) << "blank lines count as sheet rows";
  EXPECT_EQ(result.column, 3);
}

// tiny.xls was written by tests/store/data/make_tiny_xls.py (python3-xlwt).
TEST_F(WorkbookFileTest, XlsFirstSheetThroughFreexl) {
  ResultTable table = rows(std::string(QW_TEST_DATA) + "/store/data/tiny.xls");
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table[0], (TextList{"名称", "单位", "价格", "数量", "备注"}));
  EXPECT_EQ(table[1], (TextList{"水泥砂浆", "m2", "1250.5", "3", "甲供"}));
  EXPECT_EQ(table[2], (TextList{"石膏板", "", "0.000012", "-2", "\t"}));
  EXPECT_EQ(table[3], (TextList{"吊顶", "项", "12345678", "2024-03-05", "末行"}));
}

TEST_F(WorkbookFileTest, MissingDamagedAndUnknownFiles) {
  WorkbookResult result;
  EXPECT_TRUE(readWorkbookRows(path("none.xlsx"), result).empty());
  EXPECT_EQ(result.status, WorkbookStatus::Missing);
  EXPECT_TRUE(readWorkbookRows("", result).empty());
  EXPECT_EQ(result.status, WorkbookStatus::Missing);
  // A file whose name says workbook but whose bytes are CSV is Unreadable rather than read as CSV,
  // and so is the unknown .ods; a missing or empty path is Missing.
  writeBytes(path("fake.xlsx"), "a,b\r\n");
  writeBytes(path("fake.xls"), "a,b\r\n");
  writeBytes(path("sheet.ods"), "a,b\r\n");
  for (const char* name : {"fake.xlsx", "fake.xls", "sheet.ods"}) {
    EXPECT_TRUE(readWorkbookRows(path(name), result).empty()) << name;
    EXPECT_EQ(result.status, WorkbookStatus::Unreadable) << name;
  }
}

}  // namespace
}  // namespace qw::test
