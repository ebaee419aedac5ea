/*
 * Exercises the database object against a real budget file that the fixture creates afresh for
 * each test. SetUp adds a scratch table, t_values, with one column of each kind the readers
 * handle. The tests then check how engine values come back as text, and how execute and
 * executeBatch commit or roll back. They also check how XML texts are scrambled into b_xml2 and
 * read back. Rows are added with run, which asserts success, so a failed setup statement stops a
 * test before its checks. A second fixture covers the quota dictionary, and a plain test covers a
 * file that does not exist.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "store/Log.h"
#include "store/SQLTools.h"
#include "store/TextTools.h"
#include "tests/store/StoreFixture.h"

namespace qw::test {
namespace {

// Each test gets its own working directory and budget file, so rows inserted in one test never
// reach another.
class SQLToolsTest : public StoreFixture {
 protected:
  // Opening must come first because run and db() dereference the object that openBudget creates.
  // The columns cover varchar, scaled numeric, integer, smallint and bigint, one for each reader
  // path.
  void SetUp() override {
    openBudget();
    run("create table t_values (pos integer, txt varchar(100), amount numeric(16,6), cnt integer, "
        "small smallint, big bigint)");
  }

  // readTextFile drops line breaks, so the log comes back as one string and a search matches text
  // regardless of where the lines broke.
  std::string debugFile() { return readTextFile(dir() + "/" + Log::fileName()); }
};

TEST_F(SQLToolsTest, ValuesReadAsTextByColumnType) {
  run("insert into t_values values (1, 'a', 12.5, 7, 3, 123456789012)");
  run("insert into t_values (pos) values (2)");
  // query puts the header row first, so two inserted rows make a table of three.
  ResultTable table = db().query("select txt, amount, cnt, small, big from t_values order by pos");
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0], (TextList{"TXT", "AMOUNT", "CNT", "SMALL", "BIG"}));
  EXPECT_EQ(table[1], (TextList{"a", "12.500000", "7", "3", "123456789012"}));
  // Row 2 sets only pos, so every other column is NULL. The expectation shows NULL numeric and
  // integer reading as zero, while NULL text, smallint and bigint read as empty.
  EXPECT_EQ(table[2], (TextList{"", "0.000000", "0", "", ""})) << "NULL reads as the zero of its kind";

  // sum over no rows yields NULL, which reads as zero in the column's six-decimal form.
  EXPECT_EQ(db().getValue("select sum(amount) from t_values where pos > 5"), "0.000000");
  EXPECT_EQ(db().getValue("select count(*) from t_values"), "2");
  EXPECT_EQ(db().getValue("select txt from t_values where pos = 2"), "");
  EXPECT_EQ(db().getValue("select cnt from t_values where pos = 99"), "0") << "no row reads like NULL";
  EXPECT_EQ(db().getValue("select amount from t_values where pos = 99"), "0.000000");
  EXPECT_EQ(db().getValue("select txt from t_values order by pos"), "a") << "only the first row is read";
  EXPECT_EQ(db().getValue("select amount * -1 from t_values where pos = 1"), "-12.500000");
  // This value has 16 significant digits, one more than a double is sure to keep, so the exact
  // expected text shows the digits survive the read.
  run("insert into t_values (pos, amount) values (3, 7947711864.210595)");
  EXPECT_EQ(db().getValue("select amount from t_values where pos = 3"), "7947711864.210595")
      << "ten integer digits keep their last decimal";
  EXPECT_EQ(db().getValue("select -amount from t_values where pos = 3"), "-7947711864.210595");
  run("insert into t_values (pos, amount) values (4, 9999999999.999999)");
  EXPECT_EQ(db().getValue("select amount from t_values where pos = 4"), "9999999999.999999")
      << "the largest NUMERIC(16,6) value is read exactly";
  EXPECT_EQ(db().getValue("select -amount from t_values where pos = 4"), "-9999999999.999999");
  // The readers print six decimals, so a seventh decimal of 5 must round. Here 0.0000005 becomes
  // 0.000001, and the negative becomes -0.000001 rather than a negative zero.
  EXPECT_EQ(db().getValue("select cast(0.0000005 as numeric(18,7)) from rdb$database"), "0.000001")
      << "a seventh decimal rounds half away from zero";
  EXPECT_EQ(db().getValue("select cast(-0.0000005 as numeric(18,7)) from rdb$database"), "-0.000001");
}

TEST_F(SQLToolsTest, QueryHeaderNamesAreTrimmedUpperCasedAndSplit) {
  run("insert into t_values (pos, txt) values (1, 'a')");
  // The whole header text is trimmed and upper-cased before splitting at commas, not each piece.
  // That is why "a, b" keeps the blank in " B", while " x,y,z " loses only its outer blanks.
  EXPECT_EQ(db().query("select pos, txt from t_values", "a, b")[0], (TextList{"A", " B"}));
  EXPECT_EQ(db().query("select pos, txt from t_values", " x,y,z ")[0], (TextList{"X", "Y", "Z"}))
      << "the pieces are the header whatever the column count";
  // The alias p is ignored and the column keeps its field name.
  EXPECT_EQ(db().query("select pos as p, txt from t_values")[0], (TextList{"POS", "TXT"}))
      << "the underlying field name";
  ResultTable empty = db().query("select pos, txt from t_values where pos = 0");
  ASSERT_EQ(empty.size(), 1u) << "header row only";
  // An empty result still has its header row, while a failed statement has none, so the two cases
  // can be told apart.
  EXPECT_TRUE(db().query("select nothing from nowhere").empty()) << "a failed statement gives an empty table";
}

TEST_F(SQLToolsTest, FirstRowReaders) {
  // With no rows, getFirstRowText gives one '*' per column joined by '|', and getFirstRow gives
  // one empty string per column.
  EXPECT_EQ(db().getFirstRowText("select pos, txt, amount from t_values"), "*|*|*");
  EXPECT_EQ(db().getFirstRow("select pos, txt, amount from t_values"), (TextList{"", "", ""}));
  run("insert into t_values (pos, txt, amount) values (1, 'a', 2)");
  run("insert into t_values (pos, txt, amount) values (2, 'b', 3)");
  // Numeric 2 reads with its six decimals, as "2.000000".
  EXPECT_EQ(db().getFirstRowText("select pos, txt, amount from t_values order by pos"), "1|a|2.000000");
  EXPECT_EQ(db().getFirstRow("select txt from t_values order by pos desc"), (TextList{"b"}));
  // A failed statement gives an empty string and an empty list, unlike the no-row results above.
  EXPECT_EQ(db().getFirstRowText("select broken"), "");
  EXPECT_TRUE(db().getFirstRow("select broken").empty());
}

TEST_F(SQLToolsTest, ColumnReadersStartWithAnEmptyEntryAndSkipEmptyValues) {
  // Positions 0 to 4 get x, an empty text, x again, NULL and y.
  const char* values[] = {"'x'", "''", "'x'", "NULL", "'y'"};
  for (int i = 0; i < 5; ++i)
    run("insert into t_values (pos, txt) values (" + std::to_string(i) + ", " + values[i] + ")");
  // getColumnValues drops empty, NULL and repeated values, so the five rows give x and y after the
  // leading empty entry. getColumnAll keeps the repeated x.
  EXPECT_EQ(db().getColumnValues("select txt from t_values order by pos"), (TextList{"", "x", "y"}));
  EXPECT_EQ(db().getColumnAll("select txt from t_values order by pos"), (TextList{"", "x", "x", "y"}));
  // Even a failed statement keeps the leading empty entry.
  EXPECT_EQ(db().getColumnValues("select broken"), (TextList{""}));
}

TEST_F(SQLToolsTest, MapsTakeTheLastValueOfAKey) {
  run("insert into t_values (pos, txt) values (1, 'k1')");
  run("insert into t_values (pos, txt) values (2, 'k1')");
  run("insert into t_values (pos, txt) values (3, 'Ab')");
  // The first column is the key and the second the value; k1 appears at pos 1 and 2, and the value
  // from pos 2 remains.
  EXPECT_EQ(db().getMap("select txt, pos from t_values order by pos"), (TextMap{{"Ab", "3"}, {"k1", "2"}}));
  EXPECT_EQ(db().getUpperMap("select txt, pos from t_values order by pos"), (TextMap{{"AB", "3"}, {"K1", "2"}}));
  run("insert into t_values (pos, txt) values (4, 'AB')");
  run("insert into t_values (pos, txt) values (5, 'aB')");
  EXPECT_EQ(db().getUpperMap("select txt, pos from t_values order by pos"), (TextMap{{"AB", "5"}, {"K1", "2"}}))
      << "keys that differ only in case: the later row wins";
  // Read in descending order (5 aB, 4 AB, 3 Ab, 2 k1, 1 k1), the last rows read are pos 3 and pos
  // 1, so those values win.
  EXPECT_EQ(db().getUpperMap("select txt, pos from t_values order by pos desc"), (TextMap{{"AB", "3"}, {"K1", "1"}}));
}

TEST_F(SQLToolsTest, BatchIsAllOrNothingAndLogsTheEngineError) {
  // On an open file an empty list succeeds; the missing-file test shows it fails when nothing is
  // open.
  EXPECT_TRUE(db().executeBatch({})) << "an empty batch commits an empty transaction";
  // The second statement fails on a missing table. The count check below shows that the first
  // insert is rolled back and that no row from the third statement exists.
  EXPECT_FALSE(db().executeBatch({"insert into t_values (pos) values (1)", "insert into no_such_table values (1)",
                                  "insert into t_values (pos) values (3)"}));
  EXPECT_EQ(db().getValue("select count(*) from t_values"), "0") << "the first statement is undone";
  std::string log = debugFile();
  // The log line starts with a fixed phrase, and the engine's own message follows it. The engine
  // reports the missing table's name in upper case.
  EXPECT_NE(log.find("第 1 步：信息： 数据库批量操作错误输出内容： "), std::string::npos) << log;
  EXPECT_NE(log.find("NO_SUCH_TABLE"), std::string::npos) << "the engine's text is logged: " << log;

  // A failed batch leaves the object usable for the next one.
  EXPECT_TRUE(db().executeBatch({"insert into t_values (pos) values (1)", "insert into t_values (pos) values (2)"}));
  EXPECT_EQ(db().getValue("select count(*) from t_values"), "2");
}

TEST_F(SQLToolsTest, ExecuteReportsFailureAndCommitsSuccess) {
  // The statement parses but fails on conversion when run; the next one fails to parse; both give
  // false.
  EXPECT_FALSE(db().execute("insert into t_values (pos) values ('not a number')"));
  EXPECT_FALSE(db().execute("this is not sql"));
  EXPECT_TRUE(db().execute("insert into t_values (pos) values (5)"));
  EXPECT_TRUE(db().execute("select pos from t_values")) << "a select runs as any statement";
  EXPECT_TRUE(db().executeBatch({"select pos from t_values", "insert into t_values (pos) values (6)"}));
  // A second attachment to the same file sees the committed rows; ordered by pos, its first row is
  // 5.
  SQLTools second(dir(), kBudgetFile);
  EXPECT_EQ(second.getValue("select pos from t_values order by pos"), "5")
      << "committed, visible to another attachment";
}

TEST_F(SQLToolsTest, RepeatedQueriesFollowChangesOfDataAndSchema) {
  const std::string everything = "select * from t_values";
  const std::string count = "select count(*) from t_values";
  EXPECT_EQ(db().query(everything).front().front(), "POS");
  EXPECT_EQ(db().getValue(count), "0");
  run("insert into t_values (pos) values (1)");
  EXPECT_EQ(db().getValue(count), "1");
  // Dropping succeeds right after the queries above, so none of them leaves a statement or
  // transaction holding the table.
  EXPECT_TRUE(db().execute("drop table t_values")) << "a query that ran before never keeps its table in use";
  // With the table gone, the query fails and gives a table with no rows at all, not even a header.
  EXPECT_EQ(db().query(everything), ResultTable{});
  run("create table t_values (label varchar(10))");
  run("insert into t_values (label) values ('new')");
  // The new table reuses the old name with other columns, and the header follows the new layout,
  // so nothing from the earlier query text is reused.
  EXPECT_EQ(db().query(everything), (ResultTable{{"LABEL"}, {"new"}}));
}

TEST_F(SQLToolsTest, SingleQuotesInTextValuesAreStoredAsTyped) {
  const std::string name = "O'Brien";
  // sqlEscape doubles the quote, so the insert and the where clause both match the typed name.
  run("insert into t_values (pos, txt) values (1, '" + sqlEscape(name) + "')");
  EXPECT_EQ(db().getValue("select txt from t_values where txt='" + sqlEscape(name) + "'"), name);
  EXPECT_TRUE(db().executeBatch({"insert into t_values (pos, txt) values (2, '" + sqlEscape(name + "'s") + "')"}));
  // getColumnAll starts with its empty entry, then one value per row in pos order.
  EXPECT_EQ(db().getColumnAll("select txt from t_values order by pos"), (TextList{"", name, "O'Brien's"}));
}

TEST_F(SQLToolsTest, XmlIsStoredScrambledAndReadBackWhole) {
  std::string large = "<tree>";
  while (large.size() < 150 * 1024) large += "<node name='工程一级 O''Brien &amp;' dm='DJ001'></node>";
  large += "</tree>";
  ASSERT_TRUE(db().setXml("b_xml2", "gc", large));
  EXPECT_EQ(db().getXml("b_xml2", "gc"), large);
  // The raw column holds scrambleText of the document with kXmlKey, so getXml must unscramble it
  // with the same key.
  EXPECT_EQ(db().getValue("select xml_str from b_xml2 where filename='gc'"), scrambleText(large, kXmlKey));

  const std::string quoted = "O'Brien 的树";
  // setXml only updates an existing row, so the row for this name is inserted first.
  run("insert into b_xml2 (filename) values ('" + sqlEscape(quoted) + "')");
  ASSERT_TRUE(db().setXml("b_xml2", quoted, "<tree>甲</tree>"));
  EXPECT_EQ(db().getXml("b_xml2", quoted), "<tree>甲</tree>");
  EXPECT_EQ(db().getXml("b_xml2", "gc"), large) << "only the named row changes";

  EXPECT_FALSE(db().setXml("b_xml2", "no such row", "<tree/>")) << "a document for no row is not stored";
  EXPECT_EQ(db().getXml("b_xml2", "no such row"), "");
  // The second XML text targets a missing row. The whole batch is undone, including the plain
  // insert and the first XML text.
  EXPECT_FALSE(db().executeBatch({"insert into t_values (pos) values (7)"},
                                 {{"b_xml2", "gc", "<tree>new</tree>"}, {"b_xml2", "no such row", "<tree/>"}}));
  EXPECT_EQ(db().getXml("b_xml2", "gc"), large) << "nothing of the change is stored";
  EXPECT_EQ(db().getValue("select count(*) from t_values where pos=7"), "0");
  // A table argument carrying extra SQL is refused: the write fails and the read gives an empty
  // text.
  EXPECT_FALSE(db().setXml("b_xml2 where 1=1 --", "gc", "<x/>"));
  EXPECT_EQ(db().getXml("b_xml2 where 1=1 --", "gc"), "");
  EXPECT_FALSE(db().setXml("no_such_table", "gc", "<x/>"));
}

TEST_F(SQLToolsTest, StatementsAndXmlTextsAreStoredTogetherOrNotAtAll) {
  // Each triple is the table, the row's filename and the document text; all three changes commit
  // together.
  ASSERT_TRUE(db().executeBatch({"insert into t_values (pos) values (1)"},
                                {{"b_xml2", "gc", "<tree>new</tree>"}, {"b_xml2", "gc_re", "<tree>old</tree>"}}));
  EXPECT_EQ(db().getValue("select count(*) from t_values"), "1");
  EXPECT_EQ(db().getXml("b_xml2", "gc"), "<tree>new</tree>");
  EXPECT_EQ(db().getXml("b_xml2", "gc_re"), "<tree>old</tree>");

  // t_values has no document column, so the second text fails and the insert and first text roll
  // back with it.
  EXPECT_FALSE(db().executeBatch({"insert into t_values (pos) values (2)"},
                                 {{"b_xml2", "gc", "<tree>lost</tree>"}, {"t_values", "x", "<tree/>"}}))
      << "the second text goes to a table without a document column";
  EXPECT_EQ(db().getValue("select count(*) from t_values"), "1");
  EXPECT_EQ(db().getXml("b_xml2", "gc"), "<tree>new</tree>");
}

TEST_F(SQLToolsTest, DictionaryComesFromBudgetTableWhenPresent) {
  TextMap types = db().getFieldTypes("B_YS_FYB");
  EXPECT_EQ(types["FY"], "num");
  EXPECT_EQ(types["YSMC"], "char");
  EXPECT_EQ(db().getFieldTitles("B_YS_FYB")["DJ"], "单价");
  // A name containing a quote gives an empty map rather than a failed statement.
  EXPECT_TRUE(db().getFieldTypes("O'Brien").empty());
}

// There is no SetUp, so each test opens the file it needs.
class QuotaDictionaryTest : public StoreFixture {};

TEST_F(QuotaDictionaryTest, QuotaDatabaseReadsTheQuotaDictionary) {
  openQuota();
  // Quotes are doubled in the literal, so the stored table name and title each hold single quotes.
  run("insert into b_data_dic2 (table_name, field_name, field_china, field_type) values "
      "('O''Brien', 'f_a', 'O''Brien''s 标题', 'num')");
  // Field names come back upper-cased as map keys, while titles keep their case and quotes.
  EXPECT_EQ(db().getFieldTitles("O'Brien"), (TextMap{{"F_A", "O'Brien's 标题"}}));
  EXPECT_EQ(db().getFieldTypes("O'Brien"), (TextMap{{"F_A", "num"}}));
  EXPECT_TRUE(db().getFieldTypes("B_YS_FYB").empty()) << "the budget dictionary is not in this file";
}

TEST(SQLToolsMissingFile, EveryOperationFailsSafely) {
  TestDir dir;
  // The constructor reports failure through isOpen and openError instead of throwing.
  SQLTools db(dir.path(), "MISSING.FDB");
  EXPECT_FALSE(db.isOpen());
  EXPECT_FALSE(db.openError().empty());
  EXPECT_FALSE(db.execute("create table t (a integer)"));
  // The same empty batch that succeeds on an open file fails here.
  EXPECT_FALSE(db.executeBatch({}));
  EXPECT_EQ(db.getValue("select 1 from rdb$database"), "");
  EXPECT_TRUE(db.query("select 1 from rdb$database").empty());
  // Both column readers still return their leading empty entry.
  EXPECT_EQ(db.getColumnValues("select 1 from rdb$database"), (TextList{""}));
  EXPECT_EQ(db.getColumnAll("select 1 from rdb$database"), (TextList{""}));
  EXPECT_TRUE(db.getFirstRow("select 1 from rdb$database").empty());
  EXPECT_EQ(db.getFirstRowText("select 1 from rdb$database"), "");
  EXPECT_TRUE(db.getMap("select 1, 2 from rdb$database").empty());
  EXPECT_TRUE(db.getFieldTypes("B_YS_FYB").empty());
  EXPECT_EQ(db.getXml("b_xml2", "gc"), "");
  EXPECT_FALSE(db.setXml("b_xml2", "gc", "<tree/>"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/MISSING.FDB")) << "opening never creates a file";
}

}  // namespace
}  // namespace qw::test
