/*
 * Exercises the SQLTools workbook routes through a logged-in bridge. getExcelFields reads the
 * header row of a workbook under the uploads directory into Field_List. openExcel exports a
 * query's rows into the working directory and sets the answer's open target. basePage supplies the
 * hidden inputs these routes write.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "store/QuotaTables.h"
#include "tests/bridge/BridgeFixture.h"
#include "tests/support/WorkbookFixture.h"

namespace qw::test {
namespace {

// Bean calls are answered only after a login.
class WorkbookRoutesTest : public BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(logIn());
  }
  std::vector<FrameSnapshot> basePage() {
    FrameSnapshot page{{}, "de_base2.htm", {}, {}};
    // The three hidden inputs let the routes record value ops for EFile_Path, Field_List and
    // message.
    for (const char* field : {"EFile_Path", "Field_List", "message"}) page.elements[field] = {"INPUT", "hidden"};
    return workArea(page);
  }
  std::string valueOf(const BridgeAnswer& answer, const std::string& field) {
    for (const PageOp& op : answer.ops)
      if (op.op == "value" && op.id == field) return op.text;
    return "<none>";
  }
};

TEST_F(WorkbookRoutesTest, ExcelFieldsReadOnlyUploadedWorkbooks) {
  std::filesystem::create_directories(dir() + "/uploads");
  ASSERT_TRUE(writeXlsx(dir() + "/uploads/a1.xlsx", {{text("名称"), text("单位"), text("价格")}, {text("x")}}));
  // A readable file outside uploads; the cases below must not read it.
  writeBytes(dir() + "/outside.csv", "秘密,列\r\n");
  struct Case {
    std::string path;
    std::string fieldList;
    bool message;
  };
  // Only the workbook under uploads yields its headers joined by '|'. An empty path yields empty
  // fields with no message. Relative, absolute, '..' and missing paths outside that workbook yield
  // a message and no fields.
  const Case cases[] = {
      {"uploads/a1.xlsx", "名称|单位|价格", false},
      {"", "", false},
      {"outside.csv", "", true},
      {dir() + "/outside.csv", "", true},
      {"uploads/../outside.csv", "", true},
      {"uploads/none.xlsx", "", true},
  };
  for (const Case& test : cases) {
    bridge().formFields() = {{"EFile_Path", test.path}};
    BridgeAnswer answer = call("de_base2.htm", "SQLTools", "getExcelFields", "", basePage());
    EXPECT_FALSE(answer.result);
    EXPECT_EQ(valueOf(answer, "Field_List"), test.fieldList) << test.path;
    // Each case writes the path back into EFile_Path unchanged.
    EXPECT_EQ(valueOf(answer, "EFile_Path"), test.path);
    EXPECT_EQ(valueOf(answer, "message") != "<none>", test.message) << test.path;
  }
}

TEST_F(WorkbookRoutesTest, OpenExcelShowsTheExportOfTheDatabaseThatHoldsTheTable) {
  writeBytes(dir() + "/q.csv", "a,b,c,d,e\r\n1,2,3,4,5\r\n");
  TextList titles = {"a", "b", "c", "d", "e"}, kinds(5, "char");
  // DJ01 is created in the quota database from the CSV, which holds one data row after the header.
  ASSERT_TRUE(QuotaTables(quota()).createQuotaTable("DJ01", titles, kinds, dir() + "/q.csv").ok());
  run("insert into b_ys_fyb (ysnf, yslb, ysmc, gcdm, yscs, gc1) values ('2024', '预算', '样板房', 'DJ01', 1, '装饰')");
  struct Case {
    std::string sql;
    std::string shown;
  };
  // A quota table query and a budget query both export; a query on b_xml and a drop statement
  // export nothing.
  const Case cases[] = {
      {"select * from DJ01", "a"},
      {"select gc1, ysmc  from b_ys_fyb where ysnf='2024'", "样板房"},
      {"select * from b_xml", ""},
      {"drop table DJ01", ""},
  };
  for (const Case& test : cases) {
    // 1.htm is removed before each case, so the content check reads this case's export.
    std::filesystem::remove(dir() + "/1.htm");
    BridgeAnswer answer = call("de_data_select2.htm", "SQLTools", "openExcel", test.sql, basePage());
    EXPECT_FALSE(answer.result);
    EXPECT_EQ(answer.open, test.shown.empty() ? "" : "files/1.htm") << test.sql;
    if (!test.shown.empty()) {
      EXPECT_NE(readTextFile(dir() + "/1.htm").find(test.shown), std::string::npos) << test.sql;
      EXPECT_TRUE(std::filesystem::exists(dir() + "/1.xlsx"));
    }
  }
  // The drop case left DJ01 with its single row.
  EXPECT_EQ(quota().getValue("select count(*) from DJ01"), "1");
}

}  // namespace
}  // namespace qw::test
