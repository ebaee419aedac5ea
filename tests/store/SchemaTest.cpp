/*
 * Checks the files that ensureDatabase builds: which user tables exist, their shipped rows, and
 * the data dictionary. The dictionary is compared with the engine's system tables, where
 * rdb$relations lists tables and rdb$relation_fields joined to rdb$fields gives each column's
 * declared type. The last test shows that running ensureDatabase on an existing file keeps its
 * rows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/SQLTools.h"
#include "store/Schema.h"
#include "store/TextTools.h"
#include "tests/store/StoreFixture.h"

namespace qw::test {
namespace {

class SchemaTest : public StoreFixture {
 protected:
  // The system-flag and view-source filters keep only user tables, not views. getColumnAll's
  // leading empty entry is erased before sorting.
  TextList userTables() {
    TextList names = db().getColumnAll(
        "select trim(rdb$relation_name) from rdb$relations where rdb$system_flag = 0 and rdb$view_source is null");
    names.erase(names.begin());
    sortList(names);
    return names;
  }

  // Column name -> "num" or "char" by its declared type.
  TextMap declaredKinds(const std::string& table) {
    TextMap kinds;
    ResultTable rows = db().query(
        "select trim(rf.rdb$field_name), f.rdb$field_type, f.rdb$field_scale from rdb$relation_fields rf "
        "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source where rf.rdb$relation_name = '" +
        sqlEscape(table) + "'");
    // Row 0 is the header, so data starts at row 1.
    for (std::size_t r = 1; r < rows.size(); ++r) {
      // The test treats these two type codes as text; any other code, scaled numerics included,
      // counts as num.
      bool text = rows[r][1] == "37" || rows[r][1] == "14";
      kinds[rows[r][0]] = text ? "char" : "num";
    }
    return kinds;
  }
};

TEST_F(SchemaTest, BudgetDatabaseHasEveryTableAndItsShippedRows) {
  openBudget();
  EXPECT_EQ(userTables(), (TextList{"ACL", "B_DATA_DIC", "B_DJB", "B_GYLB", "B_GZL", "B_GZL_TMP", "B_LB1", "B_LB2",
                                    "B_LB3", "B_LB4", "B_LB5", "B_XML2", "B_YS_FYB", "B_YS_FYSUM", "B_YS_GZLB", "B_YS_PB"}));
  // Besides the leading empty entry, exactly two shipped rows exist, listed in descending order.
  EXPECT_EQ(db().getColumnAll("select gylb from b_gylb order by gylb desc"), (TextList{"", "甲供", "乙供"}));
  for (const char* tree : {"gc", "zt", "jfdw", "yfdw"})
    EXPECT_EQ(db().getXml("b_xml2", tree), "<tree></tree>") << tree;
  EXPECT_EQ(db().getValue("select count(*) from b_djb"), "0");
}

TEST_F(SchemaTest, BudgetDictionaryDescribesEveryColumnOfTheInsertedTables) {
  openBudget();
  for (const char* table : {"B_DJB", "B_YS_FYB", "B_YS_GZLB", "B_GZL", "B_YS_PB"}) {
    TextMap declared = declaredKinds(table);
    ASSERT_FALSE(declared.empty()) << table;
    // The dictionary's types must equal the declared kinds exactly, so a column missing from
    // either side fails the check.
    EXPECT_EQ(db().getFieldTypes(table), declared) << table;
    for (const auto& [column, title] : db().getFieldTitles(table)) EXPECT_FALSE(title.empty()) << table << column;
  }
  EXPECT_EQ(db().getFieldTitles("B_YS_FYB")["YSNF"], "预算年份");
  EXPECT_EQ(db().getFieldTitles("B_YS_GZLB")["GZL_DW"], "工作量单位");
}

TEST_F(SchemaTest, QuotaDatabaseHasItsTablesEmpty) {
  openQuota();
  // The quota file holds only these three tables, and the checks below find them empty.
  EXPECT_EQ(userTables(), (TextList{"B_DATA_DIC2", "B_DE_DIC", "B_XML"}));
  EXPECT_EQ(db().getValue("select count(*) from b_xml"), "0");
  EXPECT_EQ(db().getValue("select count(*) from b_data_dic2"), "0");
}

TEST_F(SchemaTest, AnExistingFileIsLeftAsItIs) {
  openBudget();
  run("insert into b_lb1 (lb) values ('kept')");
  std::string error;
  // The call succeeds on the existing file, and the row inserted before it is still there
  // afterwards.
  EXPECT_TRUE(ensureDatabase(dir(), kBudgetFile, DatabaseKind::Budget, error));
  EXPECT_EQ(db().getValue("select lb from b_lb1"), "kept");
}

}  // namespace
}  // namespace qw::test
