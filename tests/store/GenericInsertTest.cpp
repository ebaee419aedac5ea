/*
 * Tests sqlNumber and buildInsert. buildInsert turns a field map into an insert statement, keeping
 * only the keys that the table's column dictionary lists, in ascending order. sqlNumber writes
 * plain decimals bare and quotes everything else, so text that is not a number reaches the engine
 * as a string literal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/GenericInsert.h"
#include "store/TextTools.h"
#include "tests/store/StoreFixture.h"

namespace qw::test {
namespace {

// Commas and surrounding spaces are dropped from a plain decimal, while ".5" stays as typed.
// Anything else becomes a literal with doubled apostrophes.
TEST(SqlNumber, OnlyPlainDecimalsAreWrittenBare) {
  struct Case {
    std::string value, literal;
  };
  const std::vector<Case> cases = {
      {"12", "12"},           {" 1,234.5 ", "1234.5"}, {"-3.5", "-3.5"},     {".5", ".5"},
      {"5-3", "'5-3'"},       {"--", "'--'"},          {"-", "'-'"},         {"", "''"},
      {"1.2.3", "'1.2.3'"},   {"1)", "'1)'"},          {"O'Brien", "'O''Brien'"},
      {"1); delete from b_djb; --", "'1); delete from b_djb; --'"},
  };
  for (const auto& c : cases) EXPECT_EQ(sqlNumber(c.value), c.literal) << "'" << c.value << "'";
}

class GenericInsertTest : public StoreFixture {
 protected:
  void SetUp() override { openBudget(); }
};

// NOT_A_COLUMN is dropped, and so is DJ with its empty value. The dictionary decides the quoting:
// YSNF is quoted although it is all digits, while FY and YSCS go through sqlNumber.
TEST_F(GenericInsertTest, DictionaryColumnsWithValuesInAscendingOrder) {
  FieldMap values = {{"YSNF", "2024"},  {"YSMC", "O'Brien"}, {"YSCS", "1"},  {"FY", "1,234.5"},
                     {"DJ", ""},        {"BZ", "note"},      {"GC1", "工程"}, {"NOT_A_COLUMN", "x"}};
  std::string sql = buildInsert(db(), "B_YS_FYB", values);
  EXPECT_EQ(sql, "insert into B_YS_FYB (BZ,FY,GC1,YSCS,YSMC,YSNF) values ('note',1234.5,'工程',1,'O''Brien','2024')");
  ASSERT_TRUE(db().execute(sql));
  EXPECT_EQ(db().getFirstRowText("select ysmc, fy, dj, yscs, gc1 from b_ys_fyb"), "O'Brien|1234.500000|0.000000|1|工程")
      << "a column without a value keeps NULL";
}

// The bad numbers are quoted into the numeric GZL column, so the engine refuses the statement and
// the embedded delete never runs. b_djb keeps its one row.
TEST_F(GenericInsertTest, NumberThatIsNoNumberIsRejectedByTheEngine) {
  run("insert into b_djb (ysnf, ysmc) values ('2024', 'kept')");
  for (const std::string bad : {"1); delete from b_djb; --", "5-3", "12a"}) {
    std::string sql = buildInsert(db(), "B_GZL", {{"YSMC", "m"}, {"GZL", bad}});
    EXPECT_FALSE(db().execute(sql)) << sql;
  }
  EXPECT_EQ(db().getValue("select count(*) from b_gzl"), "0");
  EXPECT_EQ(db().getValue("select count(*) from b_djb"), "1");
}

TEST_F(GenericInsertTest, ParameterRowsOfABudgetCanBeCopied) {
  run("insert into b_ys_pb (ysnf, yslb, ysmc, gc1, p_mc, pv) values ('2024', '预算', 'M', 'G', '面积', '12.5')");
  // The first result row is the header, so two rows means one data row. The header gives the field
  // names for the copy.
  ResultTable rows = db().query("select * from b_ys_pb");
  ASSERT_EQ(rows.size(), 2u);
  FieldMap copy;
  for (std::size_t c = 0; c < rows[0].size(); ++c) copy[rows[0][c]] = rows[1][c];
  copy["YSMC"] = "N";
  ASSERT_TRUE(db().execute(buildInsert(db(), "B_YS_PB", copy)));
  EXPECT_EQ(db().getFirstRowText("select ysnf, yslb, gc1, p_mc, pv from b_ys_pb where ysmc='N'"), "2024|预算|G|面积|12.5");
}

TEST_F(GenericInsertTest, OnlyPlainIdentifiersAreTables) {
  // A table name that is not a plain identifier gives an empty statement. An unknown table gives
  // empty column and value lists.
  EXPECT_EQ(buildInsert(db(), "b_djb (ysnf) values ('x'); --", {{"YSNF", "2024"}}), "");
  EXPECT_EQ(buildInsert(db(), "NO_SUCH_TABLE", {{"YSNF", "2024"}}), "insert into NO_SUCH_TABLE () values ()")
      << "no dictionary rows: nothing to write, and the engine rejects the statement";
  EXPECT_FALSE(db().execute(buildInsert(db(), "NO_SUCH_TABLE", {{"YSNF", "2024"}})));
}

}  // namespace
}  // namespace qw::test
