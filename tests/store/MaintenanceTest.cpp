/*
 * Checks the maintenance operations on the two databases of one working directory: backing up to
 * and restoring from numbered slot files under db/, clearing all data, and replacing the quota
 * database from an uploaded file. Each test starts from the fixture's two open connections, each
 * holding one known row. It reads both connections back through SQL, so a change that reaches the
 * wrong database shows up. Failure cases also check that the live rows are unchanged and the
 * connection still works. They check that no swap leftovers remain and that the log file holds the
 * matching error text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "store/Log.h"
#include "store/Maintenance.h"
#include "store/TextTools.h"
#include "store/UploadedFile.h"
#include "tests/store/StoreFixture.h"

namespace qw::test {
namespace {

namespace fs = std::filesystem;

// db() is the budget database, other() the quota database of one working
// directory, each with one row of its own to follow through the operations.
class MaintenanceTest : public StoreFixture {
 protected:
  void SetUp() override {
    // Both connections must be open before the marker rows go in; the 'before' category and the
    // one dictionary name are the values later tests compare against to see what a restore or
    // clear changed.
    openBoth();
    run("insert into b_lb1 values ('before')");
    // A fatal assertion here ends SetUp, and the test body is then not run, so no test works on a
    // half-filled database.
    ASSERT_TRUE(quota().execute("insert into b_de_dic (name, field_type, list) values ('材质', 'char', '')"));
  }

  SQLTools& budget() { return db(); }
  SQLTools& quota() { return other(); }

  // list() joins every row's value with commas, so the single marker row reads "before"; the tests
  // expect an empty string once the table has no rows.
  std::string categories() { return budget().getValue("select list(lb, ',') from b_lb1"); }
  std::string quotaNames() { return quota().getValue("select list(name, ',') from b_de_dic"); }
  // Slot files always sit in the db subdirectory of the working directory, which is also where
  // backupSlotPath is expected to point.
  std::string slot(const std::string& name) { return dir() + "/db/" + name; }

  // Files a swap may leave beside the live ones.
  bool leftovers() {
    // Names containing ".restoring" or ".previous" in the working directory, or ending in ".part"
    // in db/, count as leftovers of an interrupted swap.
    for (const auto& entry : fs::directory_iterator(dir())) {
      std::string name = entry.path().filename().string();
      if (name.find(".restoring") != std::string::npos || name.find(".previous") != std::string::npos) return true;
    }
    // std::filesystem throws here if db/ does not exist, so only tests that have already written a
    // slot call leftovers().
    for (const auto& entry : fs::directory_iterator(dir() + "/db"))
      if (entry.path().extension() == ".part") return true;
    return false;
  }
};

TEST_F(MaintenanceTest, RestoreBringsBackTheContentOfTheBackup) {
  ASSERT_TRUE(backupToSlot(budget(), DatabaseKind::Budget, "ys_bak3.fdb"));
  // A non-empty slot file shows the backup actually wrote data rather than only creating the name.
  EXPECT_GT(fs::file_size(slot("ys_bak3.fdb")), 0u);
  run("update b_lb1 set lb = 'changed'");
  run("insert into b_lb1 values ('added')");

  ASSERT_TRUE(restoreFromSlot(budget(), DatabaseKind::Budget, "ys_bak3.fdb"));
  EXPECT_EQ(categories(), "before") << "changes made after the backup are gone";
  // A successful insert after the restore shows the object was reconnected to the restored file,
  // not left holding the replaced one.
  EXPECT_TRUE(budget().execute("insert into b_lb1 values ('after')")) << "the object works on the restored file";
  EXPECT_EQ(quotaNames(), "材质") << "the other database is untouched";
  EXPECT_FALSE(leftovers());
}

// A backup of a budget file made before the fee sums existed comes back
// with its sums filled and kept.
TEST_F(MaintenanceTest, ARestoredOlderBudgetGetsItsFeeSums) {
  // The fee row written before the sums existed must be counted once the restore rebuilds the sum
  // table.
  run("insert into b_ys_fyb (ysnf,yslb,ysmc,gcdm,yscs,ys_fy) values ('2026','预算','甲','DM1',1,10)");
  // Dropping the trigger and the sum table makes the live file look like an older layout before it
  // is backed up.
  ASSERT_TRUE(budget().executeBatch({"drop trigger b_ys_fyb_sums", "drop table b_ys_fysum"}));
  ASSERT_TRUE(backupToSlot(budget(), DatabaseKind::Budget, "ys_bak4.fdb"));
  ASSERT_TRUE(restoreFromSlot(budget(), DatabaseKind::Budget, "ys_bak4.fdb"));
  run("insert into b_ys_fyb (ysnf,yslb,ysmc,gcdm,yscs,ys_fy) values ('2026','预算','甲','DM1',2,2.5)");
  // Trace: 10 from the row written before the backup plus 2.5 inserted after the restore give 12.5
  // over 2 rows. So the restore both filled the rebuilt sum table and reinstated the trigger.
  EXPECT_EQ(budget().getValue("select ys_fy||'/'||item_rows from b_ys_fysum"), "12.500000/2");
}

// The first backup holds the dictionary row and the second, to the same slot, holds none.
// Restoring yields an empty list, which shows the slot holds the later backup and also that the
// row added after it is gone.
TEST_F(MaintenanceTest, BackupOverwritesItsSlotAndKeepsItWhenItFails) {
  ASSERT_TRUE(backupToSlot(quota(), DatabaseKind::Quota, "de_bak10.fdb"));
  ASSERT_TRUE(quota().execute("delete from b_de_dic"));
  ASSERT_TRUE(backupToSlot(quota(), DatabaseKind::Quota, "de_bak10.fdb"));
  ASSERT_TRUE(quota().execute("insert into b_de_dic (name) values ('later')"));
  ASSERT_TRUE(restoreFromSlot(quota(), DatabaseKind::Quota, "de_bak10.fdb"));
  EXPECT_EQ(quotaNames(), "") << "the second backup replaced the first";

  // A database the engine cannot read gives no backup and leaves the slot.
  auto before = fs::file_size(slot("de_bak10.fdb"));
  // A plain text file with a database name gives the engine something it cannot open, so the
  // backup must fail before touching the slot.
  std::ofstream(dir() + "/broken.fdb") << "not a database";
  SQLTools broken(dir(), "broken.fdb");
  EXPECT_FALSE(broken.backupDatabase(slot("de_bak10.fdb")));
  // An unchanged size shows the failed backup did not truncate or replace the existing slot file.
  EXPECT_EQ(fs::file_size(slot("de_bak10.fdb")), before);
  EXPECT_FALSE(leftovers());
  // The log file in the working directory must record the backup error text.
  EXPECT_NE(readTextFile(dir() + "/" + Log::fileName()).find("数据库备份错误"), std::string::npos);
}

TEST_F(MaintenanceTest, ABadSlotLeavesTheLiveDatabaseAsItWas) {
  ASSERT_TRUE(backupToSlot(budget(), DatabaseKind::Budget, "ys_bak1.fdb"));
  ASSERT_TRUE(backupToSlot(quota(), DatabaseKind::Quota, "de_bak1.fdb"));
  // The budget backup's size is kept so a copy can be cut to half of it to make a truncated slot.
  auto whole = fs::file_size(slot("ys_bak1.fdb"));
  fs::copy_file(slot("ys_bak1.fdb"), slot("ys_bak2.fdb"));
  fs::resize_file(slot("ys_bak2.fdb"), whole / 2);
  // 4096 bytes of 'x' make a file of plausible size that is no backup; the next line makes a
  // zero-byte slot.
  std::ofstream(slot("ys_bak3.fdb")) << std::string(4096, 'x');
  std::ofstream(slot("ys_bak4.fdb"));
  // A valid quota backup under a budget slot name must be refused by kind, not by format.
  fs::copy_file(slot("de_bak1.fdb"), slot("ys_bak5.fdb"));
  // The 'live' marker differs from the backed-up 'before', so any restore that went through would
  // be visible.
  run("update b_lb1 set lb = 'live'");

  const struct {
    const char* slot;
    const char* what;
  } cases[] = {{"ys_bak2.fdb", "truncated"},
               {"ys_bak3.fdb", "not a backup"},
               {"ys_bak4.fdb", "empty"},
               {"ys_bak5.fdb", "a backup of the quota database"},
               {"ys_bak6.fdb", "missing"}};
  // Every bad slot, including ys_bak6 which was never written, must fail while keeping the live
  // row, a working connection and no swap files.
  for (const auto& c : cases) {
    EXPECT_FALSE(restoreFromSlot(budget(), DatabaseKind::Budget, c.slot)) << c.what;
    EXPECT_EQ(categories(), "live") << c.what;
    // Rewriting the same value proves the connection still accepts writes after the refused
    // restore.
    EXPECT_TRUE(budget().execute("update b_lb1 set lb = 'live'")) << c.what << ": still connected";
    EXPECT_FALSE(leftovers()) << c.what;
  }
  // At least one refused restore must have written the restore error text to the log.
  EXPECT_NE(readTextFile(dir() + "/" + Log::fileName()).find("数据库恢复错误"), std::string::npos);
}

TEST_F(MaintenanceTest, OnlyTheTwentySlotFilesAreAccepted) {
  // Each slot number from 1 to kBackupSlots maps to ys_bakN.fdb for the budget and de_bakN.fdb for
  // the quota database, both under db/.
  for (int n = 1; n <= kBackupSlots; ++n) {
    EXPECT_EQ(backupSlotPath(dir(), DatabaseKind::Budget, "ys_bak" + std::to_string(n) + ".fdb"),
              dir() + "/db/ys_bak" + std::to_string(n) + ".fdb");
    EXPECT_EQ(backupSlotPath(dir(), DatabaseKind::Quota, "de_bak" + std::to_string(n) + ".fdb"),
              dir() + "/db/de_bak" + std::to_string(n) + ".fdb");
  }
  // Refused names cover the empty name, numbers outside the range, a leading zero, another case,
  // surrounding blanks, the other kind's prefix, path parts and traversal, a trailing newline and
  // a sign.
  const char* refused[] = {"",           "ys_bak0.fdb",  "ys_bak11.fdb",      "ys_bak01.fdb", "YS_BAK1.FDB",
                           " ys_bak1.fdb", "ys_bak1.fdb ", "de_bak1.fdb",       "../YS.FDB",    "/tmp/ys_bak1.fdb",
                           "ys_bak1.fdb/../../YS.FDB", "db/ys_bak1.fdb", "ys_bak1.fdb\n", "ys_bak-1.fdb"};
  for (const char* name : refused) {
    // Each refused name must give an empty path and make both backup and restore fail.
    EXPECT_EQ(backupSlotPath(dir(), DatabaseKind::Budget, name), "") << name;
    EXPECT_FALSE(backupToSlot(budget(), DatabaseKind::Budget, name)) << name;
    EXPECT_FALSE(restoreFromSlot(budget(), DatabaseKind::Budget, name)) << name;
  }
  // db/ must not even exist afterwards, so neither a refused backup nor backupSlotPath created it.
  EXPECT_FALSE(fs::exists(dir() + "/db")) << "no refused name made a file";
  EXPECT_EQ(categories(), "before");
}

// Rows in ACL, b_xml2 and B_DATA_DIC are expected to survive a clear, while the category,
// parameter, quota dictionary and b_xml rows go.
TEST_F(MaintenanceTest, ClearingEmptiesBothDatabasesAndKeepsUsersAndTrees) {
  run("insert into ACL (username, password) values ('admin', 'x')");
  run("insert into b_ys_pb (ysnf, ysmc, p_mc, pv) values ('2026', 'a', 'p', '1')");
  ASSERT_TRUE(quota().execute("insert into b_xml (filename) values ('DJ1')"));

  // The quota connection is passed first, matching the order in which the next test expects the
  // quota batch to run.
  ASSERT_TRUE(clearAllData(quota(), budget()));
  EXPECT_EQ(categories(), "");
  EXPECT_EQ(budget().getValue("select count(*) from b_ys_pb"), "0");
  EXPECT_EQ(quota().getValue("select count(*) from b_xml"), "0");
  EXPECT_EQ(quotaNames(), "");
  EXPECT_EQ(budget().getValue("select count(*) from ACL"), "1");
  // Eight b_xml2 rows are expected both before and after the clear, so none of them was deleted.
  EXPECT_EQ(budget().getValue("select count(*) from b_xml2"), "8");
  EXPECT_NE(budget().getValue("select count(*) from B_DATA_DIC"), "0");
}

// A trigger refuses the delete of one table: in the quota database (the
// first batch) or in the last table of the budget database.
TEST_F(MaintenanceTest, AFailedClearLeavesBothDatabasesUnchanged) {
  run("insert into b_ys_pb (ysnf, ysmc, p_mc, pv) values ('2026', 'a', 'p', '1')");
  const struct {
    bool inQuota;
    const char* table;
  } cases[] = {{true, "b_de_dic"}, {false, "b_ys_pb"}};
  for (const auto& c : cases) {
    // The refusing trigger goes into whichever database the case names, while the clear always
    // runs over both.
    SQLTools& refusing = c.inQuota ? quota() : budget();
    ASSERT_TRUE(refusing.execute("create exception e_refused 'refused'"));
    ASSERT_TRUE(refusing.execute(std::string("create trigger t_refuse for ") + c.table +
                                 " before delete as begin exception e_refused; end"));

    // False plus all three marker checks show that the deletes already done in either database
    // were undone when one delete failed.
    EXPECT_FALSE(clearAllData(quota(), budget())) << c.table;
    EXPECT_EQ(quotaNames(), "材质") << c.table;
    EXPECT_EQ(categories(), "before") << c.table;
    EXPECT_EQ(budget().getValue("select count(*) from b_ys_pb"), "1") << c.table;

    // The trigger uses the exception, so it is dropped first; both must go so the next case and
    // the final clear start clean.
    ASSERT_TRUE(refusing.execute("drop trigger t_refuse"));
    ASSERT_TRUE(refusing.execute("drop exception e_refused"));
  }
  // Once neither database refuses, the same clear succeeds, so the earlier failures came only from
  // the triggers.
  EXPECT_TRUE(clearAllData(quota(), budget())) << "both clear once nothing refuses";
}

TEST_F(MaintenanceTest, QuotaDatabaseIsReplacedFromAnUploadedBackup) {
  // The DJ1 row goes into the backup that becomes the upload, so its return later shows the
  // upload's content was installed.
  ASSERT_TRUE(quota().execute("insert into b_xml (filename) values ('DJ1')"));
  ASSERT_TRUE(backupToSlot(quota(), DatabaseKind::Quota, "de_bak1.fdb"));
  ASSERT_TRUE(backupToSlot(budget(), DatabaseKind::Budget, "ys_bak1.fdb"));
  fs::create_directories(dir() + "/uploads");
  // Uploads are named relative to the working directory, under uploads/.
  fs::copy_file(slot("de_bak1.fdb"), dir() + "/uploads/delivered.fdb");
  fs::copy_file(slot("ys_bak1.fdb"), dir() + "/uploads/budget.fdb");
  // A corrupt file inside uploads/ must be refused by content rather than by location.
  std::ofstream(dir() + "/uploads/broken.fdb") << "broken";
  ASSERT_TRUE(quota().execute("delete from b_xml"));
  ASSERT_TRUE(quota().execute("update b_de_dic set name = 'live'"));

  // Refused paths include a corrupt file and a budget backup. They also include a missing file, a
  // slot file outside uploads/, a parent-directory name and a traversal that starts under
  // uploads/.
  const char* refused[] = {"uploads/broken.fdb", "uploads/budget.fdb", "uploads/missing.fdb",
                           "db/de_bak1.fdb",     "../DE.FDB",          "uploads/../db/de_bak1.fdb"};
  for (const char* path : refused) {
    EXPECT_FALSE(changeQuotaDatabase(quota(), path)) << path;
    // After each refusal the quota database must still show the 'live' name set just before.
    EXPECT_EQ(quotaNames(), "live") << path;
  }
  // The absolute path names a valid quota backup, so only its form makes it fail.
  EXPECT_FALSE(changeQuotaDatabase(quota(), slot("de_bak1.fdb"))) << "an absolute path is no upload";

  // Success brings back both the dictionary name and the b_xml row from the uploaded backup, while
  // the budget connection keeps its own row.
  ASSERT_TRUE(changeQuotaDatabase(quota(), "uploads/delivered.fdb"));
  EXPECT_EQ(quotaNames(), "材质");
  EXPECT_EQ(quota().getValue("select filename from b_xml"), "DJ1");
  EXPECT_EQ(categories(), "before") << "the budget database is untouched";
}

}  // namespace
}  // namespace qw::test
