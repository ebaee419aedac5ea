/*
 * Tests of `init --sample`: each test runs the command line against a temporary directory, then
 * reads the quota and budget databases through SQLTools to check what was or was not written. The
 * fixture's contents() folds definitions, dictionary size, four trees and the counts and sums of
 * the fee, workload and register tables into one string. Tests snapshot that string before a
 * refused load and compare it after. kFees and kWorkloads hold the amounts the loaded budget must
 * carry. The tests also cover the library built from the workbooks, refusal beside any data of the
 * user's, an uploads path that cannot be used, a link planted in uploads, and --sample outside
 * init.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/SampleLibrary.h"
#include "store/SQLTools.h"
#include "store/Schema.h"
#include "tests/support/CommandLine.h"
#include "tests/support/TestDir.h"

namespace qw::test {
namespace {

// The sample as `quillwork init --sample` loads it into a fresh directory.
class SampleTest : public ::testing::Test {
 protected:
  // Returns the command's exit status: tests expect 0 when the sample loads and 1 when it is
  // refused, and print errors_ when an assertion fails.
  int initSample() { return runCommandLine({"init", "--sample", "--dir", dir_.path()}, "", errors_); }

  // Everything the sample writes, as one text: definitions, quota table
  // rows, trees, register and items.
  std::string contents() {
    // One connection per database: definitions and the data dictionary live in the quota file,
    // trees, items and the register in the budget file.
    SQLTools quota(dir_.path(), kQuotaFile);
    SQLTools budget(dir_.path(), kBudgetFile);
    // Count plus a comma-joined list of filename, tree type and menu type per definition, so an
    // added, removed or retyped definition changes the text.
    std::string text = quota.getFirstRowText("select count(*), list(filename||tree_type||menu_type, ',') from b_xml") +
                       quota.getValue("select count(*) from b_data_dic2");
    // The four trees are appended whole, so any node written into one of them shows up in the
    // snapshot.
    for (const char* tree : {"gc", "zt", "jfdw", "yfdw"}) text += budget.getXml("b_xml2", tree);
    // Each count or sum is preceded by a bar, so adjacent numbers cannot run together and hide a
    // change.
    for (const char* sql : {"select count(*), sum(ys_fy) from b_ys_fyb", "select count(*), sum(ys_gzl) from b_ys_gzlb",
                            "select count(*) from b_djb"})
      text += "|" + budget.getFirstRowText(sql);
    return text;
  }

  // A fresh directory per test, so each starts with no databases and no uploads folder.
  TestDir dir_;
  std::string errors_;
};

// One expected stored row, matched on its last class level and revision; amount is the text the
// database returns, with six decimals.
struct StoredItem {
  const char* item;  // the last level of its class path
  int revision;
  const char* amount;
};

// Worked out by hand from the tables in sample/.
const StoredItem kFees[] = {
    {"地面铺贴", 1, "2340.000000"},    // 瓷砖 30 m², band 20–50: 78 × 30
    {"地面铺贴", 2, "2700.000000"},    // 木地板 18 m², band 0–20: 150 × 18
    {"地面铺贴", 3, "13440.000000"},   // 石材 60 m², past 50: (225 − 0.1 × 10) × 60
    {"墙面涂刷", 1, "1530.000000"},    // 乳胶漆 2 coats: 18 × 85
    {"墙面涂刷", 2, "960.000000"},     // 乳胶漆 3 coats: 24 × 40
    {"墙面涂刷", 3, "816.000000"},     // 艺术涂料 2 coats: 68 × 12
    {"顶面涂刷", 1, "864.000000"},     // the clone prices like wall painting: 18 × 48
    {"吊顶安装", 1, "2200.000000"},    // 石膏板 20 m² between 10 (120) and 30 (100): 110 × 20
    {"吊顶安装", 2, "960.000000"},     // 铝扣板 6 m², below the first area: 160 × 6
    {"室内门安装", 1, "4050.000000"},  // 实木门 850 mm in the 800 band: 1350 × 3
    {"室内门安装", 2, "2460.000000"},  // 防火门 1050 mm: 2300 + 80 × 2 started steps
    {"垃圾清运", 1, "600.000000"},     // typed
    // Direct costs 32920.00: management fee 0.08 × 32920, tax 0.09 × (32920 + 2633.60).
    {"管理费", 1, "2633.600000"},
    {"税金", 1, "3199.820000"},
};

// Looked up by gzl2 and yscs; the array size is also the expected row count of the whole b_ys_gzlb
// table, so any extra workload row fails.
const StoredItem kWorkloads[] = {
    {"墙面面积", 1, "70.000000"},  // 客厅 25 m² of floor × 2.8
    {"墙面面积", 2, "39.000000"},  // 卧室 15 m² of floor × 2.6
};

// The sample budget must hold exactly the hand-worked fees and workloads and a register row with
// its four party names.
TEST_F(SampleTest, InitLoadsAPricedBudgetWithItsRateFees) {
  ASSERT_EQ(initSample(), 0) << errors_;
  SQLTools budget(dir_.path(), kBudgetFile);
  // Shared tail of every fee query, restricting rows to the sample's year, category and name;
  // later conditions are appended with "and".
  std::string budgetRows = " from b_ys_fyb where ysnf='2026' and yslb='预算' and ysmc='样板间装修预算'";
  // kFees has fourteen entries, so a missing or extra fee row fails here before any single amount
  // is compared.
  EXPECT_EQ(budget.getValue("select count(*)" + budgetRows), std::to_string(std::size(kFees)));
  for (const StoredItem& fee : kFees)
    EXPECT_EQ(budget.getValue("select ys_fy" + budgetRows + " and gc3='" + fee.item + "' and yscs=" +
                              std::to_string(fee.revision)),
              fee.amount)
        << fee.item << " " << fee.revision;
  EXPECT_EQ(budget.getValue("select count(*) from b_ys_gzlb"), std::to_string(std::size(kWorkloads)));
  for (const StoredItem& workload : kWorkloads)
    EXPECT_EQ(budget.getValue("select ys_gzl from b_ys_gzlb where ysmc='样板间装修预算' and gzl2='" +
                              std::string(workload.item) + "' and yscs=" + std::to_string(workload.revision)),
              workload.amount)
        << workload.item << " " << workload.revision;
  // getFirstRowText joins the row's columns with "|", which is why the expected text is one
  // bar-separated string.
  EXPECT_EQ(budget.getFirstRowText("select jfdw1, jfdw2, jfdw3, yfdw3 from b_djb where ysmc='样板间装修预算'"),
            "样板业主|物业管理处|三号楼二单元|第一项目组");
}

TEST_F(SampleTest, TheLibraryIsMadeByTheCustomisationFromTheWorkbooks) {
  ASSERT_EQ(initSample(), 0) << errors_;
  SQLTools quota(dir_.path(), kQuotaFile);
  // Four fee tables and the wall area factors, each priced by a formula of
  // its own; a clone and two rate fees ordered management fee first.
  EXPECT_EQ(quota.getValue("select count(*) from b_xml where tree_type='base' and filename starting with 'DJ'"), "4");
  EXPECT_EQ(quota.getValue("select count(*) from b_xml where tree_type='base' and filename starting with 'GZ'"), "1");
  EXPECT_EQ(quota.getValue("select count(*) from b_xml where tree_type='clone'"), "1");
  // Row 0 of a ResultTable is the header, so three rows mean two rate definitions; ordering by
  // menu_type puts the management fee before tax.
  ResultTable rates = quota.query("select bz from b_xml where tree_type='rate' order by menu_type");
  ASSERT_EQ(rates.size(), 3u);
  EXPECT_EQ(rates[1][0], "管理费，直接费的8%");
  EXPECT_EQ(rates[2][0], "税金，直接费与管理费之和的9%");
  ResultTable tables = quota.query("select filename from b_xml where tree_type='base' order by filename");
  std::size_t rows = 0;
  // Starts at 1 to skip the header; each base table's own row count is added to the total.
  for (std::size_t r = 1; r < tables.size(); ++r)
    rows += std::stoul(quota.getValue("select count(*) from " + tables[r][0]));
  // Five base tables, four DJ and one GZ, whose rows sum to 9 + 4 + 7 + 5 + 4 = 29.
  EXPECT_EQ(rows, 9u + 4u + 7u + 5u + 4u) << "every row of the five workbooks";
  // directory_iterator throws when uploads is missing, which fails the test; when it exists, each
  // entry left in it is reported.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path() + "/uploads"))
    ADD_FAILURE() << "an upload of the sample is left behind: " << entry.path();
}

// A second load must exit with 1, say nothing was changed, and leave the snapshot identical.
TEST_F(SampleTest, ASecondLoadIsRefusedAndChangesNothing) {
  ASSERT_EQ(initSample(), 0) << errors_;
  std::string before = contents();
  EXPECT_EQ(initSample(), 1);
  EXPECT_NE(errors_.find("nothing was changed"), std::string::npos) << errors_;
  EXPECT_EQ(contents(), before);
}

// Any library or budget of the user's own keeps the sample out.
TEST_F(SampleTest, RefusedBesideAnythingTheUserHasEntered) {
  // One user-made row per case: which database it goes into and the SQL that adds it.
  struct Held {
    const char* what;
    bool quotaDatabase;
    const char* sql;
  } cases[] = {
      {"a definition", true, "insert into b_xml (filename,tree_type) values ('DJ1x','base')"},
      {"a quota table's dictionary", true,
       "insert into B_DATA_DIC2 (table_name,field_name,field_china,field_type) values ('DJ1x','F1','面积','num')"},
      {"a registered budget", false, "insert into b_djb (ysnf,ysmc) values ('2025','自己的预算')"},
      {"a fee item", false, "insert into b_ys_fyb (ysnf,yslb,ysmc,gcdm,yscs,fy,ys_fy) values ('2025','预算','x','DM1x',1,1,1)"},
      {"a workload item", false, "insert into b_ys_gzlb (ysnf,yslb,ysmc,gcdm,yscs,ys_gzl) values ('2025','预算','x','DM1x',1,1)"},
  };
  // Each case gets its own directory, set up by a plain init, so only the one inserted row differs
  // from an empty install.
  for (const Held& held : cases) {
    TestDir dir;
    ASSERT_EQ(runCommandLine({"init", "--dir", dir.path()}, "", errors_), 0) << errors_;
    {
      // The block ends this connection before the command line runs against the same database
      // file.
      SQLTools db(dir.path(), held.quotaDatabase ? kQuotaFile : kBudgetFile);
      ASSERT_TRUE(db.execute(held.sql)) << held.what;
    }
    EXPECT_EQ(runCommandLine({"init", "--sample", "--dir", dir.path()}, "", errors_), 1) << held.what;
    SQLTools quota(dir.path(), kQuotaFile);
    SQLTools budget(dir.path(), kBudgetFile);
    // An empty gc tree and no rate definitions show the refused load wrote neither database.
    EXPECT_EQ(budget.getXml("b_xml2", "gc"), "<tree></tree>") << held.what;
    EXPECT_EQ(quota.getValue("select count(*) from b_xml where tree_type='rate'"), "0") << held.what;
  }
}

// A class tree alone, with no items or definitions, is enough to refuse the sample.
TEST_F(SampleTest, AClassificationOfTheUsersOwnKeepsTheSampleOut) {
  ASSERT_EQ(runCommandLine({"init", "--dir", dir_.path()}, "", errors_), 0) << errors_;
  std::string tree = "<tree><node name=\"1.自己的工程\" dm=\"DM1abc\"/></tree>";
  {
    SQLTools budget(dir_.path(), kBudgetFile);
    // Scoped like the cases above, so the write is done and the connection gone before init runs.
    ASSERT_TRUE(budget.setXml("b_xml2", "gc", tree));
  }
  EXPECT_EQ(initSample(), 1);
  SQLTools budget(dir_.path(), kBudgetFile);
  // The user's tree comes back unchanged and no register row was added.
  EXPECT_EQ(budget.getXml("b_xml2", "gc"), tree);
  EXPECT_EQ(budget.getValue("select count(*) from b_djb"), "0");
}

// Only a plain init runs first, so the snapshot is of an empty install that a failed sample load
// must leave as it was.
TEST_F(SampleTest, WorkbooksThatCannotBeCopiedStopItBeforeAnyChange) {
  ASSERT_EQ(runCommandLine({"init", "--dir", dir_.path()}, "", errors_), 0) << errors_;
  std::string before = contents();
  // A regular file where the uploads folder belongs keeps the sample's workbooks from being
  // copied.
  std::ofstream(dir_.path() + "/uploads") << "a file where the uploads folder belongs";
  EXPECT_EQ(initSample(), 1);
  // Both messages are required: the cause, and that nothing was written.
  EXPECT_NE(errors_.find("copy of the sample's workbooks"), std::string::npos) << errors_;
  EXPECT_NE(errors_.find("nothing was changed"), std::string::npos) << errors_;
  EXPECT_EQ(contents(), before);
}

// No init runs first; the uploads folder is made by hand to hold the link.
TEST_F(SampleTest, AnUploadNameHeldByALinkIsReplacedNotWrittenThrough) {
  std::filesystem::create_directories(dir_.path() + "/uploads");
  std::string outside = dir_.path() + "/outside.txt";
  std::ofstream(outside) << "keep";
  // Plants a link under one of the names the sample copies a workbook to; writing through it would
  // change outside.txt.
  std::filesystem::create_symlink(outside, dir_.path() + "/uploads/sample-floor_tiling.csv");
  ASSERT_EQ(initSample(), 0) << errors_;
  std::ifstream in(outside);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // outside.txt still reads "keep", so the link was replaced rather than followed.
  EXPECT_EQ(text, "keep");
}

// --sample with no command or with adduser must exit with 2, distinct from the 1 of a refused
// load.
TEST_F(SampleTest, SampleBelongsToInitOnly) {
  EXPECT_EQ(runCommandLine({"--sample", "--dir", dir_.path()}, "", errors_), 2);
  EXPECT_EQ(runCommandLine({"adduser", "x", "--sample", "--dir", dir_.path()}, "", errors_), 2);
  // Rejected before any work: no database file appears in the directory.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/DE.FDB"));
}

}  // namespace
}  // namespace qw::test
